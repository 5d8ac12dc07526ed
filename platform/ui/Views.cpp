#include "ui/Views.h"

#include "ui/Host.h"
#include "ui/HostInternal.h"

namespace velmarin::ui {

namespace {
std::shared_ptr<Node> make(Kind kind, std::vector<View> children = {}) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->children = std::move(children);
    return node;
}

// A component that calls its content with a proxy of the host rendering it.
struct ScrollReader {
    std::function<View(ScrollProxy)> content{};
    View body() const { return content(ScrollProxy(detail::renderingHost())); }
};
}  // namespace

View VStack(std::vector<View> children) { return VStack({}, std::move(children)); }
View VStack(VStackOptions options, std::vector<View> children) {
    auto node = make(Kind::vstack, std::move(children));
    node->alignment.horizontal = options.alignment;
    node->spacing = options.spacing;
    return View(node);
}
View HStack(std::vector<View> children) { return HStack({}, std::move(children)); }
View HStack(HStackOptions options, std::vector<View> children) {
    auto node = make(Kind::hstack, std::move(children));
    node->alignment.vertical = options.alignment;
    node->spacing = options.spacing;
    return View(node);
}
View ZStack(std::vector<View> children) { return ZStack({}, std::move(children)); }
View ZStack(Alignment alignment, std::vector<View> children) {
    auto node = make(Kind::zstack, std::move(children));
    node->alignment = alignment;
    return View(node);
}
View Spacer(double minLength) {
    auto node = make(Kind::spacer);
    node->minimum = minLength;
    return View(node);
}
View Divider() { return View(make(Kind::divider)); }
View EmptyView() { return View(make(Kind::empty)); }
View Group(std::vector<View> children) { return View(make(Kind::group, std::move(children))); }
View When(bool condition, View content) { return condition ? std::move(content) : EmptyView(); }
View Either(bool condition, View whenTrue, View whenFalse) {
    return condition ? Group({std::move(whenTrue.id("then"))}) : Group({std::move(whenFalse.id("else"))});
}

View ScrollView(std::vector<View> children, Axes axes) {
    auto node = make(Kind::scroll, std::move(children));
    node->axes = axes;
    return View(node);
}
View ScrollViewReader(std::function<View(ScrollProxy)> content) { return ScrollReader{std::move(content)}; }
View List(std::vector<View> children) { return View(make(Kind::list, std::move(children))); }
View Section(std::string header, std::vector<View> children, std::string footer) {
    auto node = make(Kind::section, std::move(children));
    node->text = std::move(header);
    node->detail = std::move(footer);
    return View(node);
}
View Section(View header, std::vector<View> children, std::string footer) {
    auto node = make(Kind::section, std::move(children));
    node->label = std::make_shared<const View>(std::move(header));
    node->detail = std::move(footer);
    return View(node);
}
View LazyVGrid(std::vector<GridItem> columns, double spacing, std::vector<View> children) {
    auto node = make(Kind::grid, std::move(children));
    node->columns = std::move(columns);
    node->spacing = spacing;
    return View(node);
}
View Form(std::vector<View> children) { return View(make(Kind::form, std::move(children))); }
View FlowStack(double spacing, double rowSpacing, std::vector<View> children) {
    auto node = make(Kind::flow, std::move(children));
    node->spacing = spacing;
    node->rowSpacing = rowSpacing;
    return View(node);
}

View Text(std::string text) {
    auto node = make(Kind::text);
    node->text = std::move(text);
    return View(node);
}
View Text(std::vector<TextSpan> spans) {
    auto node = make(Kind::text);
    for (const auto& span : spans) node->text += span.text;
    node->spans = std::move(spans);
    return View(node);
}
View Label(std::string title, std::string systemImage) {
    auto node = make(Kind::label);
    node->text = std::move(title);
    node->symbol = std::move(systemImage);
    return View(node);
}
View Image(std::string systemName) {
    auto node = make(Kind::image);
    node->symbol = std::move(systemName);
    return View(node);
}
View ImageFile(std::string path) {
    auto node = make(Kind::image);
    node->detail = std::move(path);
    return View(node);
}
View AsyncImage(std::string url, std::function<View(ImagePhase)> content) {
    auto node = make(Kind::asyncImage);
    node->detail = std::move(url);
    node->phaseContent = std::move(content);
    return View(node);
}

View GeometryReader(std::function<View(Size)> content) {
    auto node = make(Kind::geometryReader);
    node->geometryContent = std::move(content);
    return View(node);
}

View Button(std::string title, std::function<void()> action, ButtonRole role) {
    return Button(Text(std::move(title)), std::move(action), role);
}
View Button(View label, std::function<void()> action, ButtonRole role) {
    auto node = make(Kind::button);
    node->text = label.node().kind == Kind::text ? label.node().text : std::string();
    node->label = std::make_shared<const View>(std::move(label));
    node->action = std::move(action);
    node->role = role;
    return View(node);
}
View Toggle(std::string title, Binding<bool> isOn) {
    auto node = make(Kind::toggle);
    node->text = std::move(title);
    node->flag = std::move(isOn);
    return View(node);
}
View Toggle(std::string title, std::string systemImage, Binding<bool> isOn) {
    auto node = make(Kind::toggle);
    node->text = std::move(title);
    node->symbol = std::move(systemImage);
    node->flag = std::move(isOn);
    return View(node);
}
View Stepper(std::string label, Binding<double> value, double minimum, double maximum, double step) {
    auto node = make(Kind::stepper);
    node->text = std::move(label);
    node->number = std::move(value);
    node->minimum = minimum;
    node->maximum = maximum;
    node->step = step;
    return View(node);
}
static View field(Kind kind, std::string placeholder, Binding<std::string> text) {
    auto node = make(kind);
    node->text = std::move(placeholder);
    node->textValue = std::move(text);
    node->axes = Axes::horizontal;  // one line unless asked to grow
    return View(node);
}
View TextField(std::string placeholder, Binding<std::string> text) {
    return field(Kind::textField, std::move(placeholder), std::move(text));
}
View TextField(std::string placeholder, Binding<std::string> text, Axes axis) {
    View view = field(Kind::textField, std::move(placeholder), std::move(text));
    view.mutableNode().axes = axis;
    return view;
}
View SecureField(std::string placeholder, Binding<std::string> text) {
    return field(Kind::secureField, std::move(placeholder), std::move(text));
}
View ProgressView() { return View(make(Kind::progress)); }
View ProgressView(double value, double total) {
    auto node = make(Kind::progress);
    node->progressValue = value;
    node->progressTotal = total;
    return View(node);
}
View ShareLink(std::string item, View label) {
    return Button(std::move(label), [item = std::move(item)] {
        if (Host* host = detail::activeHost()) host->share(item);
    });
}
View ShareLink(ShareFile file, View label) {
    auto node = make(Kind::shareFile);
    node->detail = file.path.string();
    node->text = label.node().kind == Kind::text ? label.node().text : std::string();
    node->label = std::make_shared<const View>(std::move(label));
    return View(node);
}
View ContentUnavailableView(std::string title, std::string systemImage, std::string description) {
    auto node = make(Kind::unavailable);
    node->text = std::move(title);
    node->symbol = std::move(systemImage);
    node->detail = std::move(description);
    return View(node);
}
View ContentUnavailableView(std::string title, std::string systemImage, std::string description, std::vector<View> actions) {
    View view = ContentUnavailableView(std::move(title), std::move(systemImage), std::move(description));
    for (View& action : actions) view.mutableNode().children.push_back(std::move(action));
    return view;
}

View Fill(const Shape& shape, const Color& color) {
    auto node = make(Kind::shape);
    node->shape = shape;
    node->fill = color;
    return View(node);
}
View Stroke(const Shape& shape, const Color& color, StrokeStyle style) {
    auto node = make(Kind::shape);
    node->shape = shape;
    node->strokeColor = color;
    node->stroke = std::move(style);
    return View(node);
}
View StrokeBorder(const Shape& shape, const Color& color, double lineWidth) {
    auto node = make(Kind::shape);
    node->shape = shape;
    node->strokeColor = color;
    node->stroke = StrokeStyle{lineWidth};
    node->strokeBorder = true;
    return View(node);
}

// The root waits in `label`; the host puts the root and the pushed screens in children.
View NavigationStack(View root) {
    auto node = make(Kind::navigationStack);
    node->label = std::make_shared<const View>(std::move(root));
    return View(node);
}
// The destination waits in `label`; a tap pushes it on the nearest navigation stack.
View NavigationLink(View label, View destination) {
    auto node = make(Kind::navigationLink, {std::move(label)});
    node->label = std::make_shared<const View>(std::move(destination));
    return View(node);
}
View NavigationSplitView(View sidebar, View detail, double sidebarMin, double sidebarIdeal, double sidebarMax) {
    auto node = make(Kind::splitView, {std::move(sidebar), std::move(detail)});
    node->minimum = sidebarMin;
    node->step = sidebarIdeal;
    node->maximum = sidebarMax;
    return View(node);
}

void withAnimation(std::optional<Animation> animation, const std::function<void()>& body) {
    for (Host* host : Host::live()) host->recordWithAnimation(animation);
    body();
}

}  // namespace velmarin::ui
