/*
 * Builds each view as a fresh shared Node tagged with a Kind, with its kind's data and its
 * children, and wraps it in a View. Most builders go through make, and some then set the node's
 * text or symbol to hold a title, placeholder or the words a test looks for. A label given as a
 * view lends its words to the node only when it is plain text. ScrollViewReader and the string
 * ShareLink find their host only when rendered or tapped. withAnimation tells every live host
 * before it runs its body.
 */
#include "ui/Views.h"

#include "ui/Host.h"
#include "ui/HostInternal.h"

namespace velmarin::ui {

namespace {
// Moves the data and children into a new node and leaves text and symbol at their defaults, so
// builders that need them set them afterwards.
std::shared_ptr<Node> make(Kind kind, KindData data = {}, std::vector<View> children = {}) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->data = std::move(data);
    node->children = std::move(children);
    return node;
}

// A label given as a view: a plain text's words are the node's text too, so a test finds it by them.
std::string wordsOf(const View& label) { return label.node().kind == Kind::text ? label.node().text : std::string(); }

// A component that calls its content with a proxy of the host rendering it.
struct ScrollReader {
    std::function<View(ScrollProxy)> content{};
    // The proxy is made from whichever host is rendering when body runs, so it always points at
    // the host drawing this pass rather than one captured when the view was built.
    View body() const { return content(ScrollProxy(detail::renderingHost())); }
};
}  // namespace

// The one-argument overloads use default options: centered alignment and NaN spacing.
View VStack(std::vector<View> children) { return VStack({}, std::move(children)); }
View VStack(VStackOptions options, std::vector<View> children) {
    // Only the horizontal part of the alignment comes from the options, and the vertical part
    // stays at its default; HStack below does the reverse.
    StackData stack{.spacing = options.spacing, .alignment = {}};
    stack.alignment.horizontal = options.alignment;
    return View(make(Kind::vstack, std::move(stack), std::move(children)));
}
View HStack(std::vector<View> children) { return HStack({}, std::move(children)); }
View HStack(HStackOptions options, std::vector<View> children) {
    StackData stack{.spacing = options.spacing, .alignment = {}};
    stack.alignment.vertical = options.alignment;
    return View(make(Kind::hstack, std::move(stack), std::move(children)));
}
View ZStack(std::vector<View> children) { return ZStack({}, std::move(children)); }
View ZStack(Alignment alignment, std::vector<View> children) {
    // A ZStack has no spacing between layers, so spacing is NaN, the same value the stack options
    // use when none is given.
    return View(make(Kind::zstack, StackData{.spacing = std::nan(""), .alignment = alignment}, std::move(children)));
}
View Spacer(double minLength) {
    return View(make(Kind::spacer, SpacerData{minLength}));
}
View Divider() { return View(make(Kind::divider)); }
View EmptyView() { return View(make(Kind::empty)); }
View Group(std::vector<View> children) { return View(make(Kind::group, {}, std::move(children))); }
// When the condition is false, an EmptyView fills the slot, so the siblings after it keep their
// positions either way.
View When(bool condition, View content) { return condition ? std::move(content) : EmptyView(); }
View Either(bool condition, View whenTrue, View whenFalse) {
    // Each branch gets a fixed id, "then" or "else", inside a Group, so flipping the condition
    // changes the child's identity and its state is replaced instead of carried over.
    return condition ? Group({std::move(whenTrue.id("then"))}) : Group({std::move(whenFalse.id("else"))});
}

View ScrollView(std::vector<View> children, Axes axes) {
    return View(make(Kind::scroll, ScrollData{axes}, std::move(children)));
}
// The content is not called here; ScrollReader::body calls it each time the view is rendered.
View ScrollViewReader(std::function<View(ScrollProxy)> content) { return ScrollReader{std::move(content)}; }
View List(std::vector<View> children) { return View(make(Kind::list, ListData{}, std::move(children))); }
View Section(std::string header, std::vector<View> children, std::string footer) {
    // A string header is kept as the node's text and the header view pointer stays null; the
    // overload below stores a header view and leaves the text empty.
    auto node = make(Kind::section, SectionData{.header = nullptr, .footer = std::move(footer)}, std::move(children));
    node->text = std::move(header);
    return View(node);
}
View Section(View header, std::vector<View> children, std::string footer) {
    return View(make(Kind::section,
                     SectionData{.header = std::make_shared<const View>(std::move(header)), .footer = std::move(footer)},
                     std::move(children)));
}
View LazyVGrid(std::vector<GridItem> columns, double spacing, std::vector<View> children) {
    return View(make(Kind::grid, GridData{.columns = std::move(columns), .spacing = spacing}, std::move(children)));
}
View Form(std::vector<View> children) { return View(make(Kind::form, {}, std::move(children))); }
View FlowStack(double spacing, double rowSpacing, std::vector<View> children) {
    return View(make(Kind::flow, FlowData{.spacing = spacing, .rowSpacing = rowSpacing}, std::move(children)));
}

View Text(std::string text) {
    auto node = make(Kind::text, TextData{});
    node->text = std::move(text);
    return View(node);
}
// The spans' texts are joined into the node's text, so spans "Hi " and "there" give "Hi there",
// which can be found as one string.
View Text(std::vector<TextSpan> spans) {
    std::string words;
    for (const auto& span : spans) words += span.text;
    auto node = make(Kind::text, TextData{std::move(spans)});
    node->text = std::move(words);
    return View(node);
}
View Label(std::string title, std::string systemImage) {
    auto node = make(Kind::label);
    node->text = std::move(title);
    node->symbol = std::move(systemImage);
    return View(node);
}
View Image(std::string systemName) {
    auto node = make(Kind::image, ImageData{});
    node->symbol = std::move(systemName);
    return View(node);
}
View ImageFile(std::string path) { return View(make(Kind::image, ImageData{std::move(path)})); }
View AsyncImage(std::string url, std::function<View(ImagePhase)> content) {
    return View(make(Kind::asyncImage, AsyncImageData{.url = std::move(url), .content = std::move(content)}));
}

View GeometryReader(std::function<View(Size)> content) {
    return View(make(Kind::geometryReader, GeometryReaderData{std::move(content)}));
}

View Button(std::string title, std::function<void()> action, ButtonRole role) {
    // The title is wrapped in Text so that wordsOf gives it back as the button node's text.
    return Button(Text(std::move(title)), std::move(action), role);
}
View Button(View label, std::function<void()> action, ButtonRole role) {
    // The words are read before the label is moved into the button's data.
    std::string words = wordsOf(label);
    auto node = make(Kind::button, ButtonData{.role = role, .action = std::move(action),
                                              .label = std::make_shared<const View>(std::move(label))});
    node->text = std::move(words);
    return View(node);
}
View Toggle(std::string title, Binding<bool> isOn) {
    auto node = make(Kind::toggle, ToggleData{std::move(isOn)});
    node->text = std::move(title);
    return View(node);
}
View Toggle(std::string title, std::string systemImage, Binding<bool> isOn) {
    auto node = make(Kind::toggle, ToggleData{std::move(isOn)});
    node->text = std::move(title);
    node->symbol = std::move(systemImage);
    return View(node);
}
View Stepper(std::string label, Binding<double> value, double minimum, double maximum, double step) {
    auto node = make(Kind::stepper, StepperData{.value = std::move(value), .minimum = minimum, .maximum = maximum, .step = step});
    node->text = std::move(label);
    return View(node);
}
// One line unless asked to grow.
static View field(Kind kind, std::string placeholder, Binding<std::string> text, Axes axis = Axes::horizontal) {
    auto node = make(kind, FieldData{.text = std::move(text), .axis = axis});
    node->text = std::move(placeholder);
    return View(node);
}
View TextField(std::string placeholder, Binding<std::string> text) {
    return field(Kind::textField, std::move(placeholder), std::move(text));
}
View TextField(std::string placeholder, Binding<std::string> text, Axes axis) {
    return field(Kind::textField, std::move(placeholder), std::move(text), axis);
}
View SecureField(std::string placeholder, Binding<std::string> text) {
    return field(Kind::secureField, std::move(placeholder), std::move(text));
}
View ProgressView() { return View(make(Kind::progress, ProgressData{})); }
View ProgressView(double value, double total) { return View(make(Kind::progress, ProgressData{.value = value, .total = total})); }
View ShareLink(std::string item, View label) {
    // The active host is looked up when the button is tapped, not when it is built; if there is
    // none, the tap does nothing.
    return Button(std::move(label), [item = std::move(item)] {
        if (Host* host = detail::activeHost()) host->share(item);
    });
}
View ShareLink(ShareFile file, View label) {
    std::string words = wordsOf(label);
    // The path is stored as a string, and the label's words become the node's text, as they do for
    // Button.
    auto node = make(Kind::shareFile, ShareFileData{.path = file.path.string(), .label = std::make_shared<const View>(std::move(label))});
    node->text = std::move(words);
    return View(node);
}
View ContentUnavailableView(std::string title, std::string systemImage, std::string description) {
    auto node = make(Kind::unavailable, UnavailableData{std::move(description)});
    node->text = std::move(title);
    node->symbol = std::move(systemImage);
    return View(node);
}
View ContentUnavailableView(std::string title, std::string systemImage, std::string description, std::vector<View> actions) {
    View view = ContentUnavailableView(std::move(title), std::move(systemImage), std::move(description));
    // The actions are added as children of the node the three-argument overload built, after it
    // exists.
    for (View& action : actions) view.mutableNode().children.push_back(std::move(action));
    return view;
}

View Fill(const Shape& shape, const Color& color) {
    // A fill leaves the stroke style and stroke color empty.
    return View(make(Kind::shape, ShapeData{.shape = shape, .fill = color, .stroke = {}, .strokeColor = {}, .strokeBorder = false}));
}
View Stroke(const Shape& shape, const Color& color, StrokeStyle style) {
    return View(make(Kind::shape, ShapeData{.shape = shape, .fill = {}, .stroke = std::move(style), .strokeColor = color, .strokeBorder = false}));
}
View StrokeBorder(const Shape& shape, const Color& color, double lineWidth) {
    // Only the line width is set in the stroke style, and strokeBorder is true, which is what
    // tells this view apart from a plain Stroke.
    return View(make(Kind::shape,
                     ShapeData{.shape = shape, .fill = {}, .stroke = StrokeStyle{lineWidth}, .strokeColor = color, .strokeBorder = true}));
}

View NavigationStack(View root) {
    return View(make(Kind::navigationStack, NavigationStackData{std::make_shared<const View>(std::move(root))}));
}
View NavigationLink(View label, View destination) {
    // The label is the node's only child, and the destination is held separately in shared data
    // rather than as a child.
    return View(make(Kind::navigationLink, NavigationLinkData{std::make_shared<const View>(std::move(destination))}, {std::move(label)}));
}
View Link(std::string title, std::string destination) { return Link(Text(std::move(title)), std::move(destination)); }
View Link(View label, std::string destination) {
    std::string words = wordsOf(label);
    auto node = make(Kind::link, LinkData{std::move(destination)}, {std::move(label)});
    node->text = std::move(words);
    return View(node);
}
View NavigationSplitView(View sidebar, View detail, double sidebarMin, double sidebarIdeal, double sidebarMax) {
    // The children are always sidebar first and detail second; the sidebar's width limits are kept
    // in the data.
    return View(make(Kind::splitView,
                     SplitViewData{.sidebarMin = sidebarMin, .sidebarIdeal = sidebarIdeal, .sidebarMax = sidebarMax},
                     {std::move(sidebar), std::move(detail)}));
}

void withAnimation(std::optional<Animation> animation, const std::function<void()>& body) {
    // Every live host records the animation before body runs, so any changes made inside body fall
    // under it; an empty optional is recorded the same way.
    for (Host* host : Host::live()) host->recordWithAnimation(animation);
    body();
}

}  // namespace velmarin::ui
