#pragma once
// NodeData: the kinds of view a node can be, and each kind's own data (a struct per kind, or per kinds
// drawn alike: the three stacks, the two text fields). A node holds its kind and the one struct that
// kind reads (Node::data); a kind with nothing of its own holds std::monostate. A field here means one
// thing, to the kinds that hold its struct only.
// Thread safety: values built by a body() and read by the host and the renderer, on the main actor.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "system/Error.h"
#include "ui/Binding.h"
#include "ui/Style.h"

namespace velmarin::ui {

class View;

enum class Kind {
    empty, group, component, vstack, hstack, zstack, spacer, divider, scroll, list, section, grid, form, flow,
    text, label, image, asyncImage, button, toggle, picker, stepper, textField, secureField, progress,
    unavailable, shape, navigationStack, navigationLink, tabView, splitView,
    shareFile,     // a share link to a file: the page downloads it from the page server
    fileChooser,   // the system's file chooser behind a button: the page posts the chosen file (FileChooser.h)
    presentation,  // a sheet, alert or pushed screen placed by the host
    cameraPreview, // what the page's camera sees, with the outline of a sheet found (CameraPreview.h)
    geometryReader,
    link           // a web address the browser opens itself, in a new tab; its label is its child (Link)
};

enum class ButtonRole { none, cancel, destructive };
enum class ImagePhase { empty, success, failure };

struct TextSpan {
    std::string text;
    std::optional<Font> font{};
    std::optional<Color> color{};
    bool bold = false, italic = false, underline = false, strikethrough = false, monospaced = false;
    std::optional<Color> background{};
    // A web address the span opens; the page makes a link of http and https addresses only, so a
    // script or data address written into content never becomes clickable.
    std::optional<std::string> link{};
    friend bool operator==(const TextSpan&, const TextSpan&) = default;

    static bool isWebAddress(std::string_view address);
};

// The rows of a lazy list: how many, each row's explicit id, and the row at an index, built only when
// the list shows it.
struct LazyRows {
    std::size_t count = 0;
    std::function<std::string(std::size_t)> idAt;
    std::function<View(std::size_t)> rowAt;
};

struct GridItem {
    enum class Size { flexible, fixed, adaptive };
    Size size = Size::flexible;
    double minimum = 10, maximum = infinity;
};

class StateBox {
public:
    virtual ~StateBox() = default;
};
template <class S>
class StateBoxOf final : public StateBox {
public:
    S value{};
};

// What the host needs of a component: its type, a fresh state, and its body for a state.
class ComponentModel {
public:
    virtual ~ComponentModel() = default;
    virtual std::type_index type() const = 0;
    virtual std::unique_ptr<StateBox> makeState() const = 0;
    virtual View render(StateBox* state) const = 0;
};

// Which of several options is chosen, read and set by index (a picker's options, a tab view's tabs).
struct Selection {
    std::function<std::size_t()> index;
    std::function<void(std::size_t)> select;
    std::size_t current() const { return index ? index() : 0; }
};

// Stacks (vertical, horizontal, layered): the gap between children (NaN: the platform's default) and
// how they line up across the stack's axis (both ways in a layered one).
struct StackData {
    double spacing = std::nan("");
    Alignment alignment;
};
struct SpacerData {
    double minLength = std::nan("");
};
struct ScrollData {
    Axes axes = Axes::vertical;
};
// A list of views, or of rows built lazily: the host builds the window of them in view into children
// and records where that window starts.
struct ListData {
    std::shared_ptr<const LazyRows> lazyRows;
    std::size_t lazyFirst = 0;
};
// A section's header as a view of its own (a plain header is the node's text), and its footer.
struct SectionData {
    std::shared_ptr<const View> header;
    std::string footer;
};
struct GridData {
    std::vector<GridItem> columns;
    double spacing = std::nan("");
};
// Gaps between children in a row, and between rows (NaN: the same as in a row).
struct FlowData {
    double spacing = 0;
    double rowSpacing = std::nan("");
};
// A geometry reader's content for the size the page last measured.
struct GeometryReaderData {
    std::function<View(Size)> content;
};

// A text's styled spans (their words, run together, are the node's text).
struct TextData {
    std::vector<TextSpan> spans;
};
// A picture: a named symbol, or else the file at `path` (the page server serves it).
struct ImageData {
    std::string path;
};
// A picture from the web and the content shown for each phase of its loading.
struct AsyncImageData {
    std::string url;
    std::function<View(ImagePhase)> content;
};
struct UnavailableData {
    std::string description;
};

// A button: its role, its action, and its label before a button style draws it (the host puts the
// styled label in children).
struct ButtonData {
    ButtonRole role = ButtonRole::none;
    std::function<void()> action;
    std::shared_ptr<const View> label;
};
// A share link to a file: the file the page downloads, and the link's label.
// A camera preview's outline of the sheet found: the still's size as a view box ("width height") and the
// corners as polygon points ("x,y x,y …"), both in the still's pixels; empty while nothing is found.
struct CameraPreviewData {
    std::string viewBox;
    std::string points;
};

struct ShareFileData {
    std::string path;
    std::shared_ptr<const View> label;
};
// A file chooser: the file types it accepts (the input's accept list), what it does with a chosen
// file (its bytes, or why the page could not send it), and its label.
struct FileChooserData {
    std::string accept;
    std::function<void(Expected<std::vector<std::uint8_t>>)> choose;
    std::shared_ptr<const View> label;
};
struct ToggleData {
    Binding<bool> isOn;
};
struct PickerData {
    std::vector<std::string> options;
    Selection selection;
};
struct StepperData {
    Binding<double> value;
    double minimum = 0, maximum = 0, step = 1;
};
// A text or secure field: its text, and the axis it grows along (vertical: a field of several lines).
struct FieldData {
    Binding<std::string> text;
    Axes axis = Axes::horizontal;
};
struct ProgressData {
    std::optional<double> value;  // absent: a spinner
    double total = 1;
};

// A shape filled, stroked along its outline, or stroked inside it.
struct ShapeData {
    Shape shape;
    std::optional<Color> fill;
    std::optional<StrokeStyle> stroke;
    std::optional<Color> strokeColor;
    bool strokeBorder = false;
};

// A component, and the view state the host keeps for it (set when the host resolves it).
struct ComponentData {
    std::shared_ptr<const ComponentModel> model;
    StateBox* state = nullptr;
};
// A navigation stack's root screen; the host puts the root and the pushed screens in children.
struct NavigationStackData {
    std::shared_ptr<const View> root;
};
// A navigation link's destination, pushed on the nearest stack by a tap; its label is its child.
struct NavigationLinkData {
    std::shared_ptr<const View> destination;
};
// A link's web address; only an http or https one is drawn as a live link (TextSpan::isWebAddress).
struct LinkData {
    std::string destination;
};
// A tab view's selection, and whether the host shows its "more" list instead of the selected tab.
struct TabViewData {
    Selection selection;
    bool moreListShown = false;
};
// A split view's sidebar column widths, in points.
struct SplitViewData {
    double sidebarMin = 200, sidebarIdeal = 230, sidebarMax = 280;
};

using KindData = std::variant<std::monostate, StackData, SpacerData, ScrollData, ListData, SectionData, GridData, FlowData,
                              GeometryReaderData, TextData, ImageData, AsyncImageData, UnavailableData, ButtonData,
                              ShareFileData, FileChooserData, CameraPreviewData, ToggleData, PickerData, StepperData, FieldData, ProgressData,
                              ShapeData, ComponentData, NavigationStackData, NavigationLinkData, LinkData, TabViewData,
                              SplitViewData>;

}  // namespace velmarin::ui
