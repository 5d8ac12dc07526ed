#pragma once
// Views: the building blocks a body() is written with, named as the platform names them: stacks,
// Spacer, Divider, Group, When (conditional content), ForEach, ScrollView, List, Section, LazyVGrid, Form,
// FlowStack, Text, Label, Image, AsyncImage, GeometryReader, Button, Toggle, Picker, Stepper, TextField, SecureField,
// ProgressView, ContentUnavailableView, shapes, NavigationStack, NavigationLink, Link, TabView and
// NavigationSplitView. Each returns a fresh View. Main actor only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "ui/Host.h"
#include "ui/View.h"

namespace velmarin::ui {

struct VStackOptions {
    HAlign alignment = HAlign::center;
    double spacing = std::nan("");
};
struct HStackOptions {
    VAlign alignment = VAlign::center;
    double spacing = std::nan("");
};

View VStack(std::vector<View> children);
View VStack(VStackOptions options, std::vector<View> children);
View HStack(std::vector<View> children);
View HStack(HStackOptions options, std::vector<View> children);
View ZStack(std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
View Spacer(double minLength = std::nan(""));
View Divider();
View EmptyView();
View Group(std::vector<View> children);
// Conditional content: the slot keeps its position whether or not the view is shown.
View When(bool condition, View content);
// Two branches with identities of their own: switching branches replaces the view (and its state).
View Either(bool condition, View whenTrue, View whenFalse);

template <class Range, class IdOf, class Content>
View ForEach(const Range& items, IdOf idOf, Content content) {
    std::vector<View> children;
    for (const auto& item : items) {
        View child = content(item);
        child.id(idOf(item));
        children.push_back(std::move(child));
    }
    return Group(std::move(children));
}

View ScrollView(std::vector<View> children, Axes axes = Axes::vertical);
// Hands its content a proxy that scrolls the enclosing scroll view to an explicit id.
View ScrollViewReader(std::function<View(ScrollProxy)> content);
View List(std::vector<View> children);
// A list of one row per item, built lazily as the platform's list is: the host builds the rows in view
// and a margin around them (Host::kLazyMargin), and the page keeps the whole list's scroll height with
// spacers and tells the host where it scrolled (Host::scrollList). `content` runs during the render
// pass that shows its row, with the same references its caller had.
// Given the items shared, the list holds them as they are (no copy of a long list at each render).
template <class Item, class IdOf, class Content>
View List(std::shared_ptr<const std::vector<Item>> kept, IdOf idOf, Content content) {
    auto rows = std::make_shared<LazyRows>();
    rows->count = kept->size();
    rows->idAt = [kept, idOf](std::size_t i) { return std::string(idOf((*kept)[i])); };
    rows->rowAt = [kept, content](std::size_t i) { return View(content((*kept)[i])); };
    View list = List(std::vector<View>{});
    list.mutableNode().as<ListData>().lazyRows = std::move(rows);
    return list;
}
template <class Range, class IdOf, class Content>
View List(const Range& items, IdOf idOf, Content content) {
    using Item = std::decay_t<decltype(*std::begin(items))>;
    return List(std::make_shared<const std::vector<Item>>(std::begin(items), std::end(items)), std::move(idOf),
                std::move(content));
}
View Section(std::string header, std::vector<View> children, std::string footer = {});
// A section whose header is a view of its own (a form's styled header).
View Section(View header, std::vector<View> children, std::string footer = {});
View LazyVGrid(std::vector<GridItem> columns, double spacing, std::vector<View> children);
View Form(std::vector<View> children);
// Children side by side, wrapping into rows like words; gaps of `spacing` in a row, `rowSpacing` between rows.
View FlowStack(double spacing, double rowSpacing, std::vector<View> children);

View Text(std::string text);
View Text(std::vector<TextSpan> spans);
View Label(std::string title, std::string systemImage);
View Image(std::string systemName);
View ImageFile(std::string path);
View AsyncImage(std::string url, std::function<View(ImagePhase)> content);
// Builds its content for the size it is offered: the width offered (all of it) and its height (its
// content's, or its frame's), as the page measured them; zero until the page has told. The content
// sits at its top-leading corner.
View GeometryReader(std::function<View(Size)> content);

View Button(std::string title, std::function<void()> action, ButtonRole role = ButtonRole::none);
View Button(View label, std::function<void()> action, ButtonRole role = ButtonRole::none);
View Toggle(std::string title, Binding<bool> isOn);
View Toggle(std::string title, std::string systemImage, Binding<bool> isOn);  // labelled as Label(title, systemImage)
View Stepper(std::string label, Binding<double> value, double minimum, double maximum, double step = 1);
View TextField(std::string placeholder, Binding<std::string> text);
// A field that grows to several lines (line breaks are part of the text), the vertical-axis field.
View TextField(std::string placeholder, Binding<std::string> text, Axes axis);
View SecureField(std::string placeholder, Binding<std::string> text);
View ProgressView();  // a spinner
View ProgressView(double value, double total = 1);
// A button that hands `item` to the system's share sheet (Host::share; the page passes it on).
View ShareLink(std::string item, View label);
// A share link to a file: the page downloads it under its own name, from the page server, which
// serves a file only while such a link on the page names it.
struct ShareFile {
    std::filesystem::path path;
};
View ShareLink(ShareFile file, View label);
View ContentUnavailableView(std::string title, std::string systemImage, std::string description = {});
// The same with its actions (a "Thử lại" button), drawn in a row under the description.
View ContentUnavailableView(std::string title, std::string systemImage, std::string description, std::vector<View> actions);

template <class T>
View Picker(std::string title, Binding<T> selection, std::vector<std::pair<T, std::string>> options) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::picker;
    node->text = std::move(title);
    PickerData picker;
    auto values = std::make_shared<std::vector<T>>();
    for (auto& [value, label] : options) {
        values->push_back(value);
        picker.options.push_back(label);
    }
    picker.selection.index = [values, selection] {
        const T current = selection.get();
        for (std::size_t i = 0; i < values->size(); ++i)
            if ((*values)[i] == current) return i;
        return values->size();
    };
    picker.selection.select = [values, selection](std::size_t index) {
        if (index < values->size()) selection.set((*values)[index]);
    };
    node->data = std::move(picker);
    return View(node);
}

// Shapes as views: filled, stroked along the outline, or stroked inside the outline.
View Fill(const Shape& shape, const Color& color);
View Stroke(const Shape& shape, const Color& color, StrokeStyle style = {});
View StrokeBorder(const Shape& shape, const Color& color, double lineWidth = 1);

View NavigationStack(View root);
View NavigationLink(View label, View destination);
// A link to a web address that the learner's browser opens itself, in a new tab (the host hears
// nothing of it): its title, or a label view, tinted as a button's. Only an http or https destination
// makes a live link; any other (a script, data or file address) is drawn as the title alone.
View Link(std::string title, std::string destination);
View Link(View label, std::string destination);

// Tabs are views carrying .tabItem(title, symbol) and .tag(value); the selection picks one by its tag.
// A tab keeps its view state while another is selected. On compact width, a tab view of more than
// five tabs shows the first four and a "more" tab (kMoreTabTitle) whose list opens the others;
// selecting index `tabs.size()` shows that list.
template <class T>
View TabView(Binding<T> selection, std::vector<View> tabs) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::tabView;
    node->children = std::move(tabs);
    auto tagOf = [](const View& tab) -> const T* {
        const auto* tag = tab.node().template modifier<mod::Tag>();
        return tag ? tag->value.template as<T>() : nullptr;
    };
    auto children = node->children;
    TabViewData data;
    data.selection.index = [children, selection, tagOf] {
        const T current = selection.get();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (const T* tag = tagOf(children[i]); tag && *tag == current) return i;
        return children.size();
    };
    data.selection.select = [children, selection, tagOf](std::size_t index) {
        if (index >= children.size()) return;
        if (const T* tag = tagOf(children[index])) selection.set(*tag);
    };
    node->data = std::move(data);
    return View(node);
}

inline constexpr const char* kMoreTabTitle = "Thêm";
inline constexpr std::size_t kMaxCompactTabs = 5;

// Two columns: a sidebar and a detail; the width of the window decides nothing here (the caller
// chooses this or a TabView by the size class).
View NavigationSplitView(View sidebar, View detail, double sidebarMin = 200, double sidebarIdeal = 230,
                         double sidebarMax = 280);

// Runs `body` inside an animation transaction: the host records it, with the animation, for tests
// and for the page's transitions.
void withAnimation(std::optional<Animation> animation, const std::function<void()>& body);

}  // namespace velmarin::ui
