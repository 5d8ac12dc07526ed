// Host, events: what the page and the inspector send (tap, press, drag, key, text, submit, focus,
// selection, stepper, image phase, back), each dispatched to the last rendered tree, then a render.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "runtime/MainActor.h"
#include "ui/HostInternal.h"
#include "ui/Views.h"

namespace velmarin::ui {

namespace {
bool isTappable(const Node& node) {
    return node.kind == Kind::button || node.kind == Kind::toggle || node.kind == Kind::navigationLink ||
           node.modifier<mod::OnTap>() != nullptr;
}
}  // namespace

// Runs one event handler with this host as the active host, then renders, and answers what the
// handler answered. The copies of the root view and the presentations keep the last rendered nodes
// alive while the handler runs, even if its work replaces root_ or presentations_. After the
// handler, the previous active host is put back, or this one stays installed when there was none.
bool Host::dispatch(const std::function<bool()>& handler) {
    View keepAlive = root_;
    auto keepPresentations = presentations_;
    Host* previous = detail::activeHost();
    detail::activeHost() = this;
    const bool handled = handler();
    detail::activeHost() = previous ? previous : this;
    render();
    return handled;
}

// Walks from the node with `key` up through its parents and returns the first that passes `test`,
// so a key inside a button's label finds the button. It returns null when the key is not in the
// last rendered tree or no node up the chain passes.
const Node* Host::nearest(const std::string& key, const std::function<bool(const Node&)>& test) const {
    for (const Node* node = find(key); node; node = node->parent)
        if (test(*node)) return node;
    return nullptr;
}

// A view is disabled when it or any view around it is covered or upcoming, carries a Disabled
// modifier set to true, or has accessibility traits with the notEnabled bit. Every modifier on
// every node up to the root is checked.
bool Host::isEnabled(const Node& node) const {
    constexpr auto notEnabled = static_cast<unsigned>(AccessibilityTraits::notEnabled);
    for (const Node* n = &node; n; n = n->parent) {
        if (n->covered || n->upcoming) return false;
        for (const auto& m : n->modifiers) {
            if (const auto* disabled = std::get_if<mod::Disabled>(&m); disabled && disabled->disabled) return false;
            if (const auto* traits = std::get_if<mod::AccessibilityTraitsMod>(&m); traits && static_cast<unsigned>(traits->traits) & notEnabled)
                return false;
        }
    }
    return true;
}

// Any Opacity modifier at or below zero on the node or a view around it blocks the pointer before
// enabling is even checked.
bool Host::takesPointer(const Node& node) const {
    for (const Node* n = &node; n; n = n->parent)
        for (const auto& m : n->modifiers)
            if (const auto* opacity = std::get_if<mod::Opacity>(&m); opacity && opacity->value <= 0) return false;
    return isEnabled(node);
}

// True when `prefix` is `key` itself or a whole leading path of it. For example, "a/b" is a prefix
// of "a/b" and "a/b/c" but not of "a/bc", because the character after the prefix must be '/'.
static bool hasPrefix(const std::string& key, const std::string& prefix) {
    return key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
           (key.size() == prefix.size() || key[prefix.size()] == '/');
}

// Finds the nearest button, toggle, navigation link or tap-handling view; a tap that reaches none,
// or one the pointer cannot reach, is not handled.
bool Host::tap(const std::string& key) {
    return dispatch([&] {
        const Node* node = nearest(key, isTappable);
        if (!node || !takesPointer(*node)) return false;
        switch (node->kind) {
            case Kind::button: {
                auto action = node->as<ButtonData>().action;
                Binding<bool> dismissAlert;
                // A button whose key lies under an alert's or context menu's content closes that
                // presentation after its action runs. If several match, the last one in
                // presentations_ wins; sheets are left open.
                for (const auto& p : presentations_)
                    if (p.kind != Presentation::Kind::sheet && hasPrefix(node->key, p.content.node().key))
                        dismissAlert = p.isPresented;
                if (action) action();
                if (dismissAlert) dismissAlert.set(false);
                return true;
            }
            case Kind::toggle:
                // A toggle without a binding still counts the tap as handled.
                if (const auto& isOn = node->as<ToggleData>().isOn) isOn.set(!isOn.get());
                return true;
            case Kind::navigationLink: {
                // The destination is pushed on the nearest enclosing navigation stack's record;
                // with no stack around the link or no destination, nothing is pushed and the tap
                // is refused.
                const Node* stack = node->parent;
                while (stack && stack->kind != Kind::navigationStack) stack = stack->parent;
                const auto& destination = node->as<NavigationLinkData>().destination;
                if (!stack || !destination) return false;
                record(stack->key).navigation.pushed.push_back(*destination);
                return true;
            }
            default: {
                // isTappable let only an OnTap view reach this case, so the modifier is present
                // here.
                auto action = node->modifier<mod::OnTap>()->action;
                if (action) action();
                return true;
            }
        }
    });
}

// A press can be taken twice: the nearest button is marked pressed, and the nearest long-press
// view starts its timer. Either one makes the press handled.
bool Host::pressBegan(const std::string& key) {
    return dispatch([&] {
        bool handled = false;
        if (const Node* button = nearest(key, [](const Node& n) { return n.kind == Kind::button; });
            button && takesPointer(*button)) {
            pressed_[button->key] = true;
            handled = true;
        }
        if (const Node* node = nearest(key, [](const Node& n) { return n.modifier<mod::OnLongPress>() != nullptr; });
            node && takesPointer(*node)) {
            const auto* press = node->modifier<mod::OnLongPress>();
            if (press->pressing) press->pressing(true);
            auto action = press->action;
            auto& entry = record(node->key).gesture;
            entry.pressing = true;
            entry.pressingChanged = press->pressing;
            // Any earlier timer is cancelled before a new one replaces it, so a second press
            // restarts the wait. The minimum duration is in seconds; for example, 0.5 becomes a
            // 500 ms delay on the main actor, after which the action fires unless the press ends
            // or drifts away first.
            entry.longPress.cancel();
            entry.longPress = runtime::MainActor::after(
                std::chrono::duration_cast<runtime::Duration>(std::chrono::duration<double>(press->minimumDuration)),
                [action] { if (action) action(); });
            handled = true;
        }
        return handled;
    });
}

// Ending a press clears the button's pressed mark. It is handled only if the mark was there, but a
// long-press view found above always makes it handled.
bool Host::pressEnded(const std::string& key) {
    return dispatch([&] {
        bool handled = false;
        if (const Node* button = nearest(key, [](const Node& n) { return n.kind == Kind::button; }))
            handled = pressed_.erase(button->key) > 0;
        if (const Node* node = nearest(key, [](const Node& n) { return n.modifier<mod::OnLongPress>() != nullptr; })) {
            auto it = records_.find(node->key);
            // A press that a drag already ended has told its end.
            const bool wasPressing = it != records_.end() && std::exchange(it->second->gesture.pressing, false);
            if (it != records_.end()) it->second->gesture.longPress.cancel();
            if (auto pressing = node->modifier<mod::OnLongPress>()->pressing; pressing && wasPressing) pressing(false);
            handled = true;
        }
        return handled;
    });
}

// Distance is the straight-line length of the translation; for example, a translation of (3, 4) is
// 5 points.
bool Host::drag(const std::string& key, DragValue value, bool ended) {
    return dispatch([&] {
        const double distance = std::hypot(value.translationX, value.translationY);
        // A finger that travels beyond a long press's reach ends the press without firing it.
        if (const Node* held = nearest(key, [](const Node& n) { return n.modifier<mod::OnLongPress>() != nullptr; })) {
            const auto* press = held->modifier<mod::OnLongPress>();
            auto it = records_.find(held->key);
            // Leaving the long press's maximum distance cancels its timer and tells
            // pressing(false). The long-press view is still checked when the drag below finds no
            // drag handler.
            if (it != records_.end() && it->second->gesture.pressing && distance > press->maximumDistance) {
                it->second->gesture.pressing = false;
                it->second->gesture.longPress.cancel();
                if (press->pressing) press->pressing(false);
            }
        }
        const Node* node = nearest(key, [](const Node& n) { return n.modifier<mod::Drag>() != nullptr; });
        if (!node || !takesPointer(*node)) return false;
        const auto* drag = node->modifier<mod::Drag>();
        auto& entry = record(node->key).gesture;
        // Until a drag has started, movements shorter than its minimum distance are refused. Once
        // `dragging` is set, any distance keeps reporting until the end.
        if (!entry.dragging && distance < drag->minimumDistance) return false;  // not a drag (yet)
        if (ended) {
            entry.dragging = false;
            if (drag->ended) drag->ended(value);
        } else {
            entry.dragging = true;
            if (drag->changed) drag->changed(value);
        }
        return true;
    });
}

// Each location is sent as a DragValue whose translation is measured from the stroke's first
// location. For example, a start at (10, 10) and a location at (13, 14) give a translation of (3,
// 4) at (13, 14).
bool Host::dragLocations(const std::string& key, const std::vector<Point>& locations, bool began, bool ended) {
    return dispatch([&] {
        const Node* node = nearest(key, [](const Node& n) { return n.modifier<mod::LocatedDrag>() != nullptr; });
        if (!node || !takesPointer(*node)) return false;
        const auto* drag = node->modifier<mod::LocatedDrag>();
        GestureState& entry = record(node->key).gesture;
        if (began) {
            // `began` with no locations starts no stroke, so the batches after it are refused
            // until a new start arrives.
            entry.locating = !locations.empty();
            entry.strokeLocations = 0;
            if (!locations.empty()) entry.strokeStart = locations.front();
        }
        if (!entry.locating) return false;  // no stroke under way: the page missed its start
        auto at = [&](Point p) { return DragValue{p.x - entry.strokeStart.x, p.y - entry.strokeStart.y, p.x, p.y}; };
        for (Point location : locations) {
            // The count is kept across batches in the record, so the cap applies to the whole
            // stroke and not to each call. `ended` still reaches the release handler with the last
            // location taken.
            if (entry.strokeLocations >= kMaxDragLocations) break;
            ++entry.strokeLocations;
            entry.strokeLast = location;
            if (drag->changed) drag->changed(at(location));
        }
        if (ended) {
            entry.locating = false;
            if (drag->ended) drag->ended(at(entry.strokeLast));
        }
        return true;
    });
}

// A size is accepted only for a key that has a record and is currently a geometry reader. A page
// reporting the size it already reported is refused, though dispatch still renders.
bool Host::offerSize(const std::string& key, Size size, const std::string& page) {
    return dispatch([&] {
        auto it = records_.find(key);
        const Node* node = find(key);
        if (it == records_.end() || !node || node->kind != Kind::geometryReader) return false;
        auto& pages = it->second->geometry.pages;
        auto known = std::find_if(pages.begin(), pages.end(), [&](const auto& entry) { return entry.first == page; });
        if (known != pages.end()) {
            if (known->second == size) return false;
            known->second = size;
            return true;
        }
        // Pages keep their first-report order. A ninth new page evicts the oldest entry, while a
        // page changing its size keeps its place.
        if (pages.size() >= kMaxGeometryPages) pages.erase(pages.begin());
        pages.emplace_back(page, size);
        return true;
    });
}

// Removes the page's entries from every record's geometry pages and answers whether any were
// removed.
void Host::pageClosed(const std::string& page) {
    dispatch([&] {
        bool changed = false;
        for (auto& [key, record] : records_) {
            auto& pages = record->geometry.pages;
            const auto before = pages.size();
            std::erase_if(pages, [&](const auto& entry) { return entry.first == page; });
            changed = changed || pages.size() != before;
        }
        return changed;
    });
}

// Groups the reader's pages by equal size, keeping the order in which each size first appears. For
// example, pages A and B at 390×800 and C at 1024×768 give two variants: {390×800, [A, B]} and
// {1024×768, [C]}.
std::vector<GeometryVariant> Host::geometryVariants(const std::string& key) const {
    std::vector<GeometryVariant> variants;
    if (auto it = records_.find(key); it != records_.end()) {
        for (const auto& entry : it->second->geometry.pages) {
            const auto& [page, size] = entry;
            // Compared through the entry: clang 14 lets no lambda capture a structured binding.
            auto same = std::find_if(variants.begin(), variants.end(), [&entry](const GeometryVariant& v) { return v.size == entry.second; });
            if (same == variants.end()) variants.push_back({size, {page}});
            else same->pages.push_back(page);
        }
    }
    // An unknown key or a reader with no pages yields one default variant, so callers always get
    // at least one.
    if (variants.empty()) variants.push_back({});
    return variants;
}

namespace {
// The first enabled button with the shortcut, in the order the views are drawn, modifier content last.
const Node* findShortcut(const Host& host, const Node& node, const std::string& key, const std::set<std::string>& modifiers) {
    // The search is depth-first and skips covered subtrees. The modifier sets must be equal as
    // sets, so {"shift", "command"} matches a shortcut declared as "command", "shift", but
    // "command" alone does not match it.
    if (node.covered) return nullptr;
    if (node.kind == Kind::button) {
        for (const auto* shortcut : node.modifiersOf<mod::KeyboardShortcut>())
            if (shortcut->key == key && std::set<std::string>(shortcut->modifiers.begin(), shortcut->modifiers.end()) == modifiers &&
                host.isEnabled(node))
                return &node;
    }
    for (const auto& child : node.children)
        if (const Node* found = findShortcut(host, child.node(), key, modifiers)) return found;
    // Modifier content is searched after the children: backgrounds, overlays, shown tab sidebars
    // and accessories, and toolbar items, in modifier order. The first enabled match wins.
    for (const auto& m : node.modifiers) {
        const View* content = nullptr;
        if (const auto* background = std::get_if<mod::Background>(&m)) content = background->content.get();
        if (const auto* overlay = std::get_if<mod::Overlay>(&m)) content = overlay->content.get();
        if (const auto* sidebar = std::get_if<mod::TabSidebar>(&m); sidebar && sidebar->shown) content = sidebar->content.get();
        if (const auto* accessory = std::get_if<mod::TabAccessory>(&m); accessory && accessory->shown) content = accessory->content.get();
        if (content)
            if (const Node* found = findShortcut(host, content->node(), key, modifiers)) return found;
        if (const auto* toolbar = std::get_if<mod::Toolbar>(&m))
            for (const auto& item : toolbar->items)
                if (const Node* found = findShortcut(host, item.node(), key, modifiers)) return found;
    }
    return nullptr;
}

// The first shown view that takes keys, in the order the views are drawn.
const Node* firstKeyView(const Node& node) {
    // Only children are searched, not modifier content; a covered subtree takes no keys.
    if (node.covered) return nullptr;
    if (node.modifier<mod::OnKeyPress>() || node.modifier<mod::Focused>()) return &node;
    for (const auto& child : node.children)
        if (const Node* found = firstKeyView(child.node())) return found;
    return nullptr;
}
}  // namespace

// A key goes first to the key-press handlers around the focused view, innermost first; a key-down
// nobody handled there runs exactly one keyboard shortcut: in the topmost presentation if one is up.
// While nothing has the focus, the first view that takes keys has it, as a window's first responder
// does: a screen's keys work as soon as it shows, before anything is clicked.
bool Host::key(const std::string& keyName, KeyPhase phase, std::vector<std::string> modifiers) {
    // The held modifiers become a set, so their order and any duplicates do not matter.
    const std::set<std::string> held(modifiers.begin(), modifiers.end());
    return dispatch([&] {
        // When the focused key is no longer in the tree, focus goes to the first key view of the
        // topmost presentation, or of the root, and its Focused bindings are set to true.
        if (!find(focusedKey_)) {
            const Node& scope = presentations_.empty() ? root() : presentations_.back().content.node();
            if (const Node* first = firstKeyView(scope)) {
                focusedKey_ = first->key;
                for (const auto* focused : first->modifiersOf<mod::Focused>()) focused->isFocused.set(true);
            }
        }
        // Key-press handlers hear the key only when no modifier is held. They are asked from the
        // focused view outward; a handler with an empty key list matches any key, but its phases
        // must include this phase. The first handler that answers `handled` ends the event.
        for (const Node* node = held.empty() ? find(focusedKey_) : nullptr; node; node = node->parent) {
            for (const auto* press : node->modifiersOf<mod::OnKeyPress>()) {
                const bool keyMatches = press->keys.empty() ||
                                        std::find(press->keys.begin(), press->keys.end(), keyName) != press->keys.end();
                const bool phaseMatches = std::find(press->phases.begin(), press->phases.end(), phase) != press->phases.end();
                if (keyMatches && phaseMatches && press->action(keyName, phase) == KeyPressResult::handled) return true;
            }
        }
        // Only key-down runs a shortcut; other phases nobody handled are refused.
        if (phase != KeyPhase::down) return false;
        const Node& scope = presentations_.empty() ? root() : presentations_.back().content.node();
        const Node* button = findShortcut(*this, scope, keyName, held);
        // With no matching shortcut, a plain Escape falls back to closing the top presentation,
        // under the same rules as dismissPresentation.
        if (!button) return held.empty() && keyName == "escape" && closeTopPresentation();
        auto action = button->as<ButtonData>().action;
        if (action) action();
        return true;
    });
}

// Only a full swipe does anything here, and only when the row allows full swipes and its first
// action is an enabled button.
bool Host::swipe(const std::string& key, bool full) {
    return dispatch([&] {
        const Node* row = nearest(key, [](const Node& n) { return n.modifier<mod::SwipeActions>() != nullptr; });
        if (!row || !takesPointer(*row)) return false;
        const auto* actions = row->modifier<mod::SwipeActions>();
        if (!full || !actions->allowsFullSwipe || actions->buttons.empty()) return false;
        const Node& first = actions->buttons.front().node();
        if (first.kind != Kind::button || !isEnabled(first)) return false;
        auto action = first.as<ButtonData>().action;
        if (action) action();
        return true;
    });
}

// Records which view's context menu is up; it answers true even when the same menu is already
// open.
bool Host::openContextMenu(const std::string& key) {
    return dispatch([&] {
        const Node* owner = nearest(key, [](const Node& n) { return n.modifier<mod::ContextMenu>() != nullptr; });
        if (!owner || !takesPointer(*owner)) return false;
        contextMenuKey_ = owner->key;
        return true;
    });
}

namespace {
// Awaits the refresh action, then clears the flag it shares with the refreshing_ entry, which is
// what isRefreshing reads.
runtime::Task<void> runRefresh(std::function<runtime::Task<void>()> action, std::shared_ptr<bool> running) {
    auto work = action();
    co_await work;
    *running = false;
}
}  // namespace

bool Host::refresh(const std::string& key) {
    return dispatch([&] {
        const Node* scroll = nearest(key, [](const Node& n) { return n.modifier<mod::Refreshable>() != nullptr; });
        // A second pull while the flag is still true is refused, so one scroll view runs at most
        // one refresh at a time through this path.
        if (!scroll || !scroll->modifier<mod::Refreshable>()->action || isRefreshing(scroll->key)) return false;
        auto running = std::make_shared<bool>(true);
        refreshing_[scroll->key] = running;
        runtime::spawn(runRefresh(scroll->modifier<mod::Refreshable>()->action, running));
        return true;
    });
}

bool Host::scrollList(const std::string& key, std::size_t first, std::size_t visible) {
    return dispatch([&] {
        const Node* list = find(key);
        const auto* lazy = list ? list->dataIf<ListData>() : nullptr;
        if (!lazy || !lazy->lazyRows) return false;
        LazyListState& rows = record(key).lazyList;
        // A page cannot show more rows than the list has; the bound keeps a forged count from building all.
        const std::size_t count = lazy->lazyRows->count;
        // Worked bounds with 100 rows: a `visible` of 0 becomes 1, 500 becomes 100, and a `first`
        // of 150 becomes 100. An empty list clamps `visible` to exactly 1.
        const std::size_t fit = std::clamp<std::size_t>(visible, 1, std::max<std::size_t>(count, 1));
        const std::size_t top = std::min(first, count);
        // The same window as before is refused.
        if (rows.first == top && rows.visible == fit) return false;
        rows.first = top;
        rows.visible = fit;
        return true;
    });
}

bool Host::isRefreshing(const std::string& key) const {
    auto found = refreshing_.find(key);
    return found != refreshing_.end() && *found->second;
}

void Host::share(std::string text) { shares_.push_back(std::move(text)); }

bool Host::dismissPresentation() {
    return dispatch([&] { return closeTopPresentation(); });
}

// A context menu always closes. A sheet closes only if it has a dismiss and interactive dismissal
// is on. An alert needs an enabled cancel button among its direct children.
bool Host::closeTopPresentation() {
    if (presentations_.empty()) return false;
    const Presentation& top = presentations_.back();
    if (top.kind == Presentation::Kind::contextMenu) {
        auto dismiss = top.dismiss;
        dismiss();
        return true;
    }
    if (top.kind == Presentation::Kind::sheet) {
        if (top.interactiveDismissDisabled || !top.dismiss) return false;
        // `top` refers into presentations_, so the callbacks are copied before running them.
        auto dismiss = top.dismiss;
        dismiss();
        return true;
    }
    // An alert or dialog goes away by its cancel button only.
    for (const auto& child : top.content.node().children) {
        const Node& button = child.node();
        if (button.kind != Kind::button || button.as<ButtonData>().role != ButtonRole::cancel || !isEnabled(button)) continue;
        auto action = button.as<ButtonData>().action;
        auto dismiss = top.dismiss;
        if (action) action();
        if (dismiss) dismiss();
        return true;
    }
    return false;
}

// A text field takes text whenever it is enabled and has a text binding; opacity is not checked,
// unlike pointer events.
bool Host::setText(const std::string& key, const std::string& text) {
    return dispatch([&] {
        const Node* node = find(key);
        const auto* field = node ? node->dataIf<FieldData>() : nullptr;
        if (!field || !field->text || !isEnabled(*node)) return false;
        field->text.set(text);
        return true;
    });
}

bool Host::submit(const std::string& key) {
    return dispatch([&] {
        const Node* node = nearest(key, [](const Node& n) { return n.modifier<mod::OnSubmit>() != nullptr; });
        if (!node) return false;
        auto action = node->modifier<mod::OnSubmit>()->action;
        if (action) action();
        return true;
    });
}

bool Host::focus(const std::string& key) {
    return dispatch([&] {
        // Focusing the key that already has focus is refused. A key with no node is still stored
        // as focused; key() later replaces it with the first key view.
        if (key == focusedKey_) return false;
        if (const Node* old = find(focusedKey_))
            for (const auto* focused : old->modifiersOf<mod::Focused>()) focused->isFocused.set(false);
        focusedKey_ = key;
        if (const Node* node = find(key))
            for (const auto* focused : node->modifiersOf<mod::Focused>()) focused->isFocused.set(true);
        return true;
    });
}

bool Host::select(const std::string& key, std::size_t index) {
    return dispatch([&] {
        const Node* node = find(key);
        const Selection* selection = nullptr;
        if (const auto* picker = node ? node->dataIf<PickerData>() : nullptr) selection = &picker->selection;
        else if (const auto* tabView = node ? node->dataIf<TabViewData>() : nullptr) selection = &tabView->selection;
        if (!selection || !selection->select || !takesPointer(*node)) return false;
        if (node->kind == Kind::tabView) {
            auto& tabs = record(node->key).tabs;
            const std::size_t current = selection->current();
            // An index equal to the number of tabs means the "More" entry. Below kMaxCompactTabs -
            // 1, `current` is a tab of the bar, so "More" returns to the remembered overflow tab
            // unless the More list was already showing. Otherwise it shows the list and forgets
            // that tab.
            if (index == node->children.size()) {
                // "More" from a tab of the bar returns to the overflow section left there, its stack as it
                // was; from that section, or once its list was shown, it is the list.
                if (!tabs.moreList && current < kMaxCompactTabs - 1 && tabs.lastOverflow) {
                    selection->select(*tabs.lastOverflow);
                    return true;
                }
                tabs.moreList = true;
                tabs.lastOverflow.reset();
                return true;
            }
            // Picking a real tab leaves the More list.
            tabs.moreList = false;
        }
        selection->select(index);
        return true;
    });
}

bool Host::step(const std::string& key, int direction) {
    return dispatch([&] {
        const Node* node = find(key);
        if (!node || node->kind != Kind::stepper || !takesPointer(*node)) return false;
        const auto& stepper = node->as<StepperData>();
        if (!stepper.value) return false;
        // The stepper value is clamped to its range. For example, a value of 9 with step 2,
        // maximum 10 and direction +1 becomes 10.
        const double next = std::clamp(stepper.value.get() + direction * stepper.step, stepper.minimum, stepper.maximum);
        stepper.value.set(next);
        return true;
    });
}

// This check runs before dispatch, so an unchanged phase costs no render. The check inside
// dispatch covers the case where no record exists.
bool Host::imagePhase(const std::string& key, ImagePhase phase) {
    // A picture loaded again in the phase its place already shows (the next card's picture where the
    // last one was) changes nothing: no render, which the page would otherwise pay for after every card.
    if (auto it = records_.find(key); it != records_.end() && it->second->image.phase == phase) return false;
    return dispatch([&] {
        auto it = records_.find(key);
        if (it == records_.end()) return false;
        it->second->image.phase = phase;
        return true;
    });
}

bool Host::chooseFile(const std::string& key, Expected<std::vector<std::uint8_t>> file) {
    return dispatch([&] {
        const Node* node = find(key);
        if (!node || node->kind != Kind::fileChooser || !takesPointer(*node) || !node->as<FileChooserData>().choose) return false;
        auto chosen = node->as<FileChooserData>().choose;  // the handler may change what the node belongs to
        chosen(std::move(file));
        return true;
    });
}

// Bound destinations are popped first, by setting the last binding to false; the pushed list is
// popped only when there are none. A stack with neither refuses.
bool Host::back(const std::string& stackKey) {
    return dispatch([&] {
        auto it = records_.find(stackKey);
        if (it == records_.end()) return false;
        NavigationStackState& stack = it->second->navigation;
        if (!stack.destinations.empty()) {
            stack.destinations.back().set(false);
            return true;
        }
        if (stack.pushed.empty()) return false;
        stack.pushed.pop_back();
        return true;
    });
}

}  // namespace velmarin::ui
