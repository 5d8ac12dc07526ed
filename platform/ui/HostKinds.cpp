// Host, view kinds: how the resolve pass builds the content of the kinds that keep state or build
// their children from it (components, buttons, navigation stacks, tab views, lazy lists), beside the
// state each keeps (HostInternal.h).
#include <algorithm>

#include "ui/HostInternal.h"
#include "ui/Views.h"

namespace velmarin::ui {

// A component renders its body with the state kept for its identity, made anew for another type.
void Host::resolveComponent(Node& node, ComponentState& state, Context& context) {
    auto& component = node.as<ComponentData>();
    auto type = component.model->type();
    if (!state.box || state.type != type) {
        state.box = component.model->makeState();
        state.type = type;
    }
    component.state = state.box.get();
    detail::setRenderingValues(&context.values);
    node.children = {component.model->render(component.state)};
}

// A button's label, drawn by the custom style in effect with whether it is pressed.
void Host::resolveButton(Node& node, const Context& context) {
    const std::shared_ptr<const View>* unstyled = nullptr;
    if (const auto* button = node.dataIf<ButtonData>()) unstyled = &button->label;
    else if (const auto* file = node.dataIf<ShareFileData>()) unstyled = &file->label;
    else if (const auto* chooser = node.dataIf<FileChooserData>()) unstyled = &chooser->label;
    View label = unstyled && *unstyled ? **unstyled : View();
    if (context.buttonStyle) label = context.buttonStyle->makeBody(label, isPressed(node.key));
    node.children = {label};
}

// The root screen, the screens links pushed, then those shown by a destination's flag, each resolved
// covered but the top one; a pushed screen's dismiss pops back to the one under it.
void Host::resolveNavigationStack(Node& node, NavigationStackState& stack, Context& context) {
    const std::string& key = node.key;
    const auto& root = node.as<NavigationStackData>().root;
    node.children = {root ? *root : View()};
    for (auto& screen : stack.pushed) node.children.push_back(screen);
    const std::size_t screens = node.children.size();
    std::vector<std::pair<Binding<bool>, std::shared_ptr<const View>>> destinations;
    for (std::size_t i = 0; i < screens; ++i) {
        Context screen = context;
        screen.destinations = &destinations;
        screen.covered = context.covered || i + 1 < screens;
        if (i > 0) {
            screen.values.dismiss = [this, stackKey = key, i] {
                auto it = records_.find(stackKey);
                if (it != records_.end() && it->second->navigation.pushed.size() >= i) it->second->navigation.pushed.resize(i - 1);
            };
        }
        node.children[i] = resolve(node.children[i], key + "/" + std::to_string(i), &node, screen);
    }
    // Destinations shown by their flag go on top of the pushed screens, in the order found.
    stack.destinations.clear();
    for (std::size_t j = 0; j < destinations.size(); ++j) {
        auto [isPresented, content] = destinations[j];
        Context screen = context;
        screen.destinations = nullptr;
        screen.values.dismiss = [isPresented = isPresented] { isPresented.set(false); };
        Node& covered = node.children.back().mutableNode();
        if (!covered.covered) {
            covered.covered = true;
            // It was resolved as shown: what it advertised does not stand behind the destination.
            std::erase_if(activities_, [&covered](const ActivityRecord& a) {
                return a.key.compare(0, covered.key.size(), covered.key) == 0 &&
                       (a.key.size() == covered.key.size() || a.key[covered.key.size()] == '/');
            });
        }
        node.children.push_back(resolve(*content, key + "/d" + std::to_string(j), &node, screen));
        stack.destinations.push_back(isPresented);
    }
}

// The rows in view and the margin around them, each under its explicit id as a list's rows are; a
// window past the end (the list shrank) slides back so the last rows stay shown.
void Host::buildLazyRows(Node& node, const LazyListState& window) {
    ListData& list = node.as<ListData>();
    const LazyRows& rows = *list.lazyRows;
    const std::size_t span = window.visible + 2 * kLazyMargin;
    std::size_t first = window.first > kLazyMargin ? window.first - kLazyMargin : 0;
    if (first + span > rows.count) first = rows.count > span ? rows.count - span : 0;
    const std::size_t end = std::min(rows.count, first + span);
    list.lazyFirst = first;
    node.children.clear();
    node.children.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
        View row = rows.rowAt(i);
        row.id(rows.idAt(i));
        node.children.push_back(std::move(row));
    }
}

// Only the selected tab is resolved; tabs shown before keep their records (state, pushed screens) as
// hidden views: their disappearance ran, and they appear again when selected. While the "more" list
// is up, no tab's content is shown, unless each page chooses between a sidebar and the bar: a wide
// page beside a narrow one showing the list still shows the selected tab.
void Host::resolveTabs(Node& node, TabViewState& tabs, Context& context) {
    const std::size_t count = node.children.size();
    auto& data = node.as<TabViewData>();
    const std::size_t selected = data.selection.current();
    // A sidebar lists every tab: the "more" list of the tab bar has no place beside it.
    const bool sidebar = node.modifier<mod::TabSidebar>() && context.values.horizontalSizeClass == SizeClass::regular;
    if (tabs.lastSelected != selected || sidebar) {
        tabs.moreList = false;
        tabs.lastSelected = selected;
    }
    data.moreListShown = tabs.moreList;
    const bool tabShown = !tabs.moreList || (context.values.layoutPerPage && node.modifier<mod::TabSidebar>());
    if (selected < count && tabShown) tabs.visitedTabs.insert(selected);
    if (!sidebar && !tabs.moreList && selected < count && selected >= kMaxCompactTabs - 1) tabs.lastOverflow = selected;
    for (std::size_t i = 0; i < count; ++i) {
        std::string childKey = node.key + "/" + std::to_string(i);
        if (i == selected && tabShown) {
            node.children[i] = resolve(node.children[i], childKey, &node, context);
            continue;
        }
        auto stub = std::make_shared<Node>(node.children[i].node());
        stub->key = childKey, stub->parent = &node, stub->covered = true, stub->pass = pass_;
        stub->children.clear();
        node.children[i] = View(stub);
        if (tabs.visitedTabs.count(i)) keptAlive_.push_back(std::move(childKey));
    }
}


}  // namespace velmarin::ui
