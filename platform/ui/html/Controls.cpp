// Controls: buttons and navigation links as <button>, web links as <a>, toggles as checkboxes, pickers
// as segments or a <select>, steppers as two buttons, text fields as inputs or a growing text area,
// progress as <progress> or a spinner. Each posts its events under the node's identity (data-k), but
// a web link, which the browser follows itself.
#include "ui/html/Page.h"

#include <filesystem>

#include "ui/FileChooser.h"
#include "ui/LocalFileAddress.h"

namespace velmarin::ui::html {

namespace {

// A label that draws its ground at a fixed size under the 44-point target (a bubble of an answer grid):
// growing the button's box would push the drawn shapes apart, so the button keeps that size in the
// layout, as the platform's does, and its target reaches 44 points around it.
bool labelDrawnSmall(const Node& button) {
    if (button.children.size() != 1) return false;
    bool framedSmall = false;
    for (const Modifier& m : button.children.front().node().modifiers) {
        if (const auto* frame = std::get_if<mod::Frame>(&m)) {
            framedSmall = frame->width && frame->height && (*frame->width < 44 || *frame->height < 44);
            if (!framedSmall) return false;
        } else if (framedSmall && std::holds_alternative<mod::Background>(m)) {
            return true;
        }
    }
    return false;
}

void drawButton(Draw& d) {
    const Node& n = d.node;
    Element& e = d.element;
    // Inside another button (a row that opens, holding its own save button) the browser would close
    // the outer one at this one and spill what follows out of it.
    const bool nested = d.out.inButton;
    e.tag = nested ? "span" : "button";
    // A link keeps the text's colour (a row's chevron says it leads on); a button takes the tint.
    e.cls = std::string("b ") +
            (n.kind == Kind::navigationLink && builtinStyle(n) == BuiltinButtonStyle::automatic ? "link" : styleClass(builtinStyle(n)));
    // A navigation link has no role.
    const ButtonRole role = n.kind == Kind::button ? n.as<ButtonData>().role : ButtonRole::none;
    if (role == ButtonRole::destructive) e.cls += " destructive";
    if (role == ButtonRole::cancel) e.cls += " cancel";
    if (labelDrawnSmall(n)) e.cls += " reach";
    // A style that draws the button's ground: a padding applied after it lies outside that ground.
    const BuiltinButtonStyle style = builtinStyle(n);
    e.decorated = style != BuiltinButtonStyle::automatic && style != BuiltinButtonStyle::plain;
    if (nested) {
        attr(e, "role", "button");
        if (d.enabled) attr(e, "tabindex", "0");
    } else {
        attr(e, "type", "button");
    }
    d.interactive();
    attr(e, "data-tap", "");
    if (d.out.page->host && d.out.page->host->isPressed(n.key)) e.cls += " pressed";
    if (!d.enabled) {
        if (nested) {
            e.cls += " off";
            attr(e, "aria-disabled", "true");
        } else {
            e.attrs += " disabled";
        }
    }
    d.childrenAlong('h');
}

// A link the browser follows itself: the file comes from the page server, saved under its own name.
void drawShareFile(Draw& d) {
    const Node& n = d.node;
    Element& e = d.element;
    e.tag = "a";
    e.cls = std::string("b ") + styleClass(builtinStyle(n));
    if (d.enabled) {
        const std::string& query = *d.out.page->localImageQuery;
        attr(e, "href", localFileAddress("file", query, n.key, n.as<ShareFileData>().path));
        attr(e, "download", std::filesystem::path(n.as<ShareFileData>().path).filename().string());
    } else {
        e.cls += " off";
        attr(e, "aria-disabled", "true");
    }
    d.childrenAlong('h');
}

// A link the browser follows itself, in a new tab, to a web address: no round trip to the host, and the
// opened page has no hold on this one (rel). It is a live link only for an http or https destination,
// enabled, where a link may stand; a disabled one keeps its look, dimmed, and takes no click; any other
// destination (a script, data or file address) is drawn as its label alone, plain, never clickable.
void drawLink(Draw& d) {
    const Node& n = d.node;
    Element& e = d.element;
    const std::string& destination = n.as<LinkData>().destination;
    d.childrenAlong('h');
    if (!TextSpan::isWebAddress(destination) || !linkMayStand(n, d.out.inButton)) {
        e.cls = "h";
        return;
    }
    const BuiltinButtonStyle style = builtinStyle(n);
    e.cls = std::string("lnk ") + styleClass(style);
    e.decorated = style != BuiltinButtonStyle::automatic && style != BuiltinButtonStyle::plain;
    if (!d.enabled) {
        e.tag = "span";
        attr(e, "aria-disabled", "true");
        return;
    }
    e.tag = "a";
    attr(e, "href", destination);
    attr(e, "target", "_blank");
    attr(e, "rel", "noopener noreferrer");
}

// The browser's own file input under a label drawn as the button: a click anywhere on the label opens
// the chooser, and the input, kept in the page though unseen, takes the keyboard's focus. The client
// posts the chosen file (or says why it could not) under the node's identity.
void drawFileChooser(Draw& d) {
    const Node& n = d.node;
    Element& e = d.element;
    e.tag = "label";
    e.cls = std::string("b fc ") + styleClass(builtinStyle(n));
    d.interactive();
    attr(e, "data-max", std::to_string(kMaxChosenFileBytes));
    if (!d.enabled) e.cls += " off";
    d.content = [&n, enabled = d.enabled](Out& o) {
        children(n, o, 'h');
        o.html += "<input type=\"file\" data-file accept=\"" + escapeHtml(n.as<FileChooserData>().accept) + "\"" + (enabled ? "" : " disabled") + ">";
    };
}

// The page's camera feeds every video marked data-camera; the outline is in the still's pixels, fitted
// into the frame as the video is.
void drawCameraPreview(Draw& d) {
    const auto& outline = d.node.as<CameraPreviewData>();
    d.element.cls = "cam";
    d.inner = "<video data-camera muted playsinline autoplay></video>";
    if (outline.viewBox.empty()) return;
    d.inner += "<svg class=\"cam-sheet\" viewBox=\"0 0 " + escapeHtml(outline.viewBox) +
               "\" preserveAspectRatio=\"xMidYMid meet\" aria-hidden=\"true\"><polygon points=\"" + escapeHtml(outline.points) + "\"/></svg>";
}

void drawToggle(Draw& d) {
    const Node& n = d.node;
    d.element.tag = "label";
    d.element.cls = "tg";
    // A toggle labelled with a symbol draws it before its title, as a label does.
    if (!n.symbol.empty()) d.inner = "<span class=\"ic\">" + icon(n.symbol, d.out) + "</span>";
    d.inner += "<span class=\"t\">" + escapeHtml(n.text) + "</span><input type=\"checkbox\" data-tap data-k=\"" + escapeHtml(n.key) + "\"" +
               (n.as<ToggleData>().isOn && n.as<ToggleData>().isOn.get() ? " checked" : "") + (d.enabled ? "" : " disabled") + ">";
}

void drawPicker(Draw& d) {
    const Node& n = d.node;
    Element& e = d.element;
    const PickerData& picker = n.as<PickerData>();
    const std::size_t selected = picker.selection.current();
    const auto* style = n.modifier<mod::PickerStyleMod>();
    if (style && style->style == PickerStyle::segmented) {
        e.cls = "seg";
        d.interactive();
        for (std::size_t i = 0; i < picker.options.size(); ++i)
            d.inner += "<button type=\"button\" aria-pressed=\"" + std::string(i == selected ? "true" : "false") + "\" data-sel=\"" +
                       std::to_string(i) + "\"" + (i == selected ? " class=\"on\"" : "") + ">" + escapeHtml(picker.options[i]) + "</button>";
        return;
    }
    e.tag = "label";
    e.cls = "menu";
    d.inner = "<span class=\"t\">" + escapeHtml(n.text) + "</span><select data-k=\"" + escapeHtml(n.key) + "\">";
    for (std::size_t i = 0; i < picker.options.size(); ++i)
        d.inner += "<option value=\"" + std::to_string(i) + "\"" + (i == selected ? " selected" : "") + ">" + escapeHtml(picker.options[i]) + "</option>";
    d.inner += "</select>";
}

void drawStepper(Draw& d) {
    d.element.cls = "stp";
    d.interactive();
    // A stepper without a title is its two buttons alone.
    if (!d.node.text.empty()) d.inner = "<span class=\"t\">" + escapeHtml(d.node.text) + "</span>";
    d.inner += "<button type=\"button\" data-step=\"-1\">−</button><button type=\"button\" data-step=\"1\">+</button>";
}

void drawTextField(Draw& d) {
    const Node& n = d.node;
    Element& e = d.element;
    const FieldData& field = n.as<FieldData>();
    const std::string value = field.text ? field.text.get() : std::string();
    if (n.kind == Kind::textField && field.axis == Axes::vertical) {
        // A field that grows: a text area, its line breaks kept; return adds a line.
        e.tag = "textarea";
        e.cls = "tf tf-v";
        d.interactive();
        attr(e, "data-text", "");
        attr(e, "rows", "3");
        attr(e, "placeholder", n.text);
        if (!d.enabled) e.attrs += " disabled";
        d.inner = escapeHtml(value);
        return;
    }
    e.tag = "input";
    e.cls = "tf";
    attr(e, "type", n.kind == Kind::secureField ? "password" : "text");
    d.interactive();
    attr(e, "data-text", "");
    attr(e, "placeholder", n.text);
    attr(e, "value", value);
    if (!d.enabled) e.attrs += " disabled";
}

void drawProgress(Draw& d) {
    const ProgressData& progress = d.node.as<ProgressData>();
    if (!progress.value) {
        d.element.cls = "spin";
        return;
    }
    d.element.tag = "progress";
    attr(d.element, "value", num(*progress.value));
    attr(d.element, "max", num(progress.total));
}

}  // namespace

bool drawControls(Draw& d) {
    switch (d.node.kind) {
        case Kind::button: case Kind::navigationLink: drawButton(d); return true;
        case Kind::shareFile: drawShareFile(d); return true;
        case Kind::fileChooser: drawFileChooser(d); return true;
        case Kind::link: drawLink(d); return true;
        case Kind::cameraPreview: drawCameraPreview(d); return true;
        case Kind::toggle: drawToggle(d); return true;
        case Kind::picker: drawPicker(d); return true;
        case Kind::stepper: drawStepper(d); return true;
        case Kind::textField: case Kind::secureField: drawTextField(d); return true;
        case Kind::progress: drawProgress(d); return true;
        default: return false;
    }
}

}  // namespace velmarin::ui::html
