/*
 * Drives a hosted view tree in tests without a browser. The constructor installs a main actor on a
 * manual clock when none is present, then renders once so the tree exists. Lookups flatten the
 * shown tree into drawing order through walk, adding the host's presentations, and then filter
 * that list. Gestures send the host the same begin, move and end calls the page would send, using
 * node keys. Moving the clock or draining the loop renders again, so later lookups see the updated
 * tree.
 */
#include "ui/Inspector.h"

#include "runtime/MainActor.h"

namespace velmarin::ui {

namespace {
// Pre-order walk: each node comes before its section header, the header before the children, and
// children before the content of background, overlay, toolbar, sidebar and accessory modifiers. A
// covered node and its whole subtree are skipped.
void walk(const Node& node, std::vector<const Node*>& out) {
    if (node.covered) return;
    out.push_back(&node);
    if (node.kind == Kind::section)
        if (const auto& header = node.as<SectionData>().header) walk(header->node(), out);
    for (const auto& child : node.children) walk(child.node(), out);
    for (const auto& m : node.modifiers) {
        if (const auto* background = std::get_if<mod::Background>(&m)) walk(background->content->node(), out);
        if (const auto* overlay = std::get_if<mod::Overlay>(&m)) walk(overlay->content->node(), out);
        if (const auto* toolbar = std::get_if<mod::Toolbar>(&m))
            for (const auto& item : toolbar->items) walk(item.node(), out);
        // A sidebar or accessory counts only while shown, so hidden content cannot be found or
        // tapped.
        if (const auto* sidebar = std::get_if<mod::TabSidebar>(&m); sidebar && sidebar->shown) walk(sidebar->content->node(), out);
        if (const auto* accessory = std::get_if<mod::TabAccessory>(&m); accessory && accessory->shown) walk(accessory->content->node(), out);
    }
}

// Kinds whose text field is what they display; findText matches only these, so text stored on
// other kinds never matches.
bool showsText(const Node& node) {
    switch (node.kind) {
        case Kind::text: case Kind::label: case Kind::button: case Kind::shareFile: case Kind::fileChooser: case Kind::link: case Kind::textField:
        case Kind::secureField:
        case Kind::toggle: case Kind::stepper: case Kind::unavailable: case Kind::section: case Kind::picker:
            return true;
        default:
            return false;
    }
}
}  // namespace

// An existing main actor, such as a test runtime's, is reused, and clock_ and loop_ stay null.
Inspector::Inspector(View root) {
    if (!runtime::MainActor::isInstalled()) {
        clock_ = std::make_unique<runtime::ManualClock>();
        loop_ = std::make_unique<runtime::RunLoop>(*clock_);
        runtime::MainActor::install(loop_.get());
    }
    host_ = std::make_unique<Host>(std::move(root));
    // Renders once so that root() and presentations() are filled before the first lookup.
    host_->render();
}

Inspector::~Inspector() {
    // The host is destroyed while its loop is still installed. The main actor is uninstalled only
    // when this inspector installed it.
    host_.reset();
    if (loop_) runtime::MainActor::install(nullptr);
}

std::vector<const Node*> Inspector::all() const {
    std::vector<const Node*> out;
    walk(host_->root(), out);
    // Presentations follow the root, in the host's order.
    for (const auto& presentation : host_->presentations()) walk(presentation.content.node(), out);
    return out;
}

std::vector<const Node*> Inspector::findAll(const std::function<bool(const Node&)>& test) const {
    std::vector<const Node*> found;
    for (const Node* node : all())
        if (test(*node)) found.push_back(node);
    return found;
}

std::vector<const Node*> Inspector::findAll(Kind kind) const {
    return findAll([kind](const Node& node) { return node.kind == kind; });
}

std::vector<const Node*> Inspector::findAllText(const std::string& text) const {
    return findAll([&](const Node& node) { return showsText(node) && node.text == text; });
}

const Node& Inspector::find(Kind kind) const {
    auto found = findAll(kind);
    // The error names the kind by its integer value.
    if (found.empty()) throw std::runtime_error("no node of kind " + std::to_string(static_cast<int>(kind)));
    // With several matches, the first in drawing order wins.
    return *found.front();
}

const Node& Inspector::findText(const std::string& text) const {
    auto found = findAllText(text);
    if (found.empty()) throw std::runtime_error("no node shows the text \"" + text + "\"");
    return *found.front();
}

const Node& Inspector::findId(const std::string& identifier) const {
    auto found = findAll([&](const Node& node) {
        const auto* id = node.modifier<mod::AccessibilityIdentifier>();
        return id && id->text == identifier;
    });
    if (found.empty()) throw std::runtime_error("no node has the accessibility identifier \"" + identifier + "\"");
    return *found.front();
}

bool Inspector::hasId(const std::string& identifier) const {
    return !findAll([&](const Node& node) {
                const auto* id = node.modifier<mod::AccessibilityIdentifier>();
                return id && id->text == identifier;
            }).empty();
}

bool Inspector::isAccessibilityHidden(const Node& node) const {
    // Follows parent links up to the root, so a hidden ancestor hides every node below it.
    for (const Node* n = &node; n; n = n->parent)
        if (const auto* hidden = n->modifier<mod::AccessibilityHidden>(); hidden && hidden->hidden) return true;
    return false;
}

std::vector<std::string> Inspector::texts(const Node& node) const {
    std::vector<const Node*> nodes;
    walk(node, nodes);
    std::vector<std::string> out;
    for (const Node* n : nodes)
        if ((n->kind == Kind::text || n->kind == Kind::label) && !n->text.empty()) out.push_back(n->text);
    return out;
}

bool Inspector::tap(const Node& node) {
    const std::string key = node.key;
    // A full press precedes the tap, so press-state handlers run as they would for a real click.
    host_->pressBegan(key);
    host_->pressEnded(key);
    return host_->tap(key);
}

void Inspector::longPress(const Node& node, double seconds) {
    const std::string key = node.key;
    host_->pressBegan(key);
    // advance also renders, so a long-press handler's effect can be seen before the release.
    advance(std::chrono::duration_cast<runtime::Duration>(std::chrono::duration<double>(seconds)));
    host_->pressEnded(key);
}

bool Inspector::drag(const Node& node, double dx, double dy, int steps) {
    const std::string key = node.key;
    bool dragged = false;
    // Each step moves a fraction of the total translation; for dx = 40 with 4 steps the moves are
    // 10, 20, 30 and 40. The call comes before the OR, so every step is sent. Then the end event
    // repeats the final translation.
    for (int i = 1; i <= steps; ++i)
        dragged = host_->drag(key, {dx * i / steps, dy * i / steps}, false) || dragged;
    const bool ended = host_->drag(key, {dx, dy}, true);
    // With steps of 0 or less no move is sent, so the result is false even if the end was taken.
    return dragged && ended;
}

bool Inspector::dragThrough(const Node& node, const std::vector<Point>& locations) {
    const std::string key = node.key;
    if (locations.empty()) return false;
    // The first location starts the drag, and also ends it when it is the only one.
    bool taken = host_->dragLocations(key, {locations.front()}, true, locations.size() == 1);
    for (std::size_t i = 1; i < locations.size(); ++i)
        taken = host_->dragLocations(key, {locations[i]}, false, i + 1 == locations.size()) && taken;
    return taken;
}

void Inspector::advance(runtime::Duration by) {
    // Timers and tasks due within `by` run on the manual clock, then the tree is rendered again to
    // show their effects.
    runtime::MainActor::loop().advance(by);
    host_->render();
}

void Inspector::runUntilIdle() {
    runtime::MainActor::loop().runUntilIdle();
    host_->render();
}

// The results point into the host's presentations list.
std::vector<const Presentation*> Inspector::sheets() const {
    std::vector<const Presentation*> out;
    for (const auto& p : host_->presentations())
        if (p.kind == Presentation::Kind::sheet) out.push_back(&p);
    return out;
}

std::vector<const Presentation*> Inspector::alerts() const {
    std::vector<const Presentation*> out;
    for (const auto& p : host_->presentations())
        if (p.kind == Presentation::Kind::alert) out.push_back(&p);
    return out;
}

std::vector<const Presentation*> Inspector::contextMenus() const {
    std::vector<const Presentation*> out;
    for (const auto& p : host_->presentations())
        if (p.kind == Presentation::Kind::contextMenu) out.push_back(&p);
    return out;
}

std::vector<const Node*> Inspector::swipeActions(const Node& row) const {
    std::vector<const Node*> out;
    // A row without swipe actions gives an empty list.
    if (const auto* actions = row.modifier<mod::SwipeActions>())
        for (const auto& button : actions->buttons) out.push_back(&button.node());
    return out;
}

}  // namespace velmarin::ui
