#pragma once
// Inspector: drives a view tree in tests, without a browser. It hosts the view, finds nodes by text,
// kind or accessibility identifier, reads their modifiers, taps, long-presses, drags, types and presses
// keys, moves the main actor's manual clock, and reads the haptics, animation transactions, sheets and
// alerts the host recorded.
//
//     ui::Inspector ui{RatingBar{.compact = true, .onRate = [&](Rating r) { rated.push_back(r); }}};
//     ui.pressKey("3");
//     EXPECT_EQ(ui.findAll(ui::Kind::divider).size(), 3u);
//
// When no main actor is installed it installs its own on a manual clock; with one installed (a
// TestRuntime) it uses that. Lookups that find nothing throw std::runtime_error naming what was sought.
// Main actor only.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Clock.h"
#include "runtime/RunLoop.h"
#include "ui/Host.h"

namespace velmarin::ui {

class Inspector {
public:
    explicit Inspector(View root);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    Host& host() { return *host_; }
    template <class T>
    void put(std::shared_ptr<T> object) {
        host_->put(std::move(object));
        host_->render();
    }

    // Every shown node (presentations included, covered screens and unselected tabs not), in drawing order.
    std::vector<const Node*> all() const;
    std::vector<const Node*> findAll(Kind kind) const;
    std::vector<const Node*> findAll(const std::function<bool(const Node&)>& test) const;
    std::vector<const Node*> findAllText(const std::string& text) const;
    const Node& find(Kind kind) const;
    const Node& findText(const std::string& text) const;     // a text, label, button or field
    const Node& findId(const std::string& identifier) const;  // accessibility identifier
    bool hasText(const std::string& text) const { return !findAllText(text).empty(); }
    bool hasId(const std::string& identifier) const;
    // Hidden from accessibility: the node or one of its ancestors says so.
    bool isAccessibilityHidden(const Node& node) const;
    bool isEnabled(const Node& node) const { return host_->isEnabled(node); }
    // The texts a node shows, itself and its descendants, in order.
    std::vector<std::string> texts(const Node& node) const;
    template <class S>
    S& state(const Node& component) const { return static_cast<StateBoxOf<S>*>(component.as<ComponentData>().state)->value; }

    bool tap(const Node& node);
    bool tap(const std::string& text) { return tap(findText(text)); }
    bool tapId(const std::string& identifier) { return tap(findId(identifier)); }
    // Holds the press for `seconds` of the manual clock, then releases it.
    void longPress(const Node& node, double seconds);
    void pressDown(const Node& node) { host_->pressBegan(node.key); }
    void pressUp(const Node& node) { host_->pressEnded(node.key); }
    // A drag in `steps` moves to the final translation, then the release; answers whether it was a drag.
    bool drag(const Node& node, double dx, double dy, int steps = 4);
    // A located drag through `locations` (the view's own points), one event each, then the release;
    // a single location is a tap. Answers whether a located drag took it.
    bool dragThrough(const Node& node, const std::vector<Point>& locations);
    // The page `page` measured `size` for the geometry reader `reader`.
    bool offerSize(const Node& reader, Size size, const std::string& page = {}) { return host_->offerSize(reader.key, size, page); }
    bool type(const Node& field, const std::string& text) { return host_->setText(field.key, text); }
    bool submit(const Node& node) { return host_->submit(node.key); }
    bool focus(const Node& node) { return host_->focus(node.key); }
    bool pressKey(const std::string& key, KeyPhase phase = KeyPhase::down, std::vector<std::string> modifiers = {}) {
        return host_->key(key, phase, std::move(modifiers));
    }
    bool select(const Node& node, std::size_t index) { return host_->select(node.key, index); }
    bool step(const Node& stepper, int direction) { return host_->step(stepper.key, direction); }
    // A swipe across a row: a full one runs its first swipe action where the row allows it.
    bool swipe(const Node& row, bool full) { return host_->swipe(row.key, full); }
    // The buttons a swipe reveals on the row (tap one to run it, as after a partial swipe).
    std::vector<const Node*> swipeActions(const Node& row) const;
    bool openContextMenu(const Node& node) { return host_->openContextMenu(node.key); }
    // The learner scrolls a lazy list so that row `first` is at its top with `visible` rows in view. The
    // inspector sees the rows the list built, as the page does: a test reaching a row further down
    // scrolls to it first.
    bool scrollList(const Node& list, std::size_t first, std::size_t visible = Host::kLazyVisibleRows) {
        return host_->scrollList(list.key, first, visible);
    }
    // The learner pulls the scroll view holding `node` down past its top.
    bool pullToRefresh(const Node& node) { return host_->refresh(node.key); }
    bool isRefreshing(const Node& node) const { return host_->isRefreshing(node.key); }
    const std::vector<std::string>& shares() const { return host_->shares(); }
    // The learner chose a file in the file chooser `chooser` (or the page could not send it).
    bool chooseFile(const Node& chooser, Expected<std::vector<std::uint8_t>> file) { return host_->chooseFile(chooser.key, std::move(file)); }
    // A tap on the backdrop of the topmost sheet (Escape is pressKey("escape")).
    bool tapBackdrop() { return host_->dismissPresentation(); }

    void advance(runtime::Duration by);
    void runUntilIdle();
    void render() { host_->render(); }

    void setReduceMotion(bool on) { host_->setReduceMotion(on); }
    void setSizeClass(std::optional<SizeClass> sizeClass) { host_->setSizeClass(sizeClass); }
    void setColorScheme(ColorScheme scheme) { host_->setColorScheme(scheme); }
    void setScenePhase(ScenePhase phase) { host_->setScenePhase(phase); }

    const std::vector<HapticRecord>& haptics() const { return host_->haptics(); }
    const std::vector<TransactionRecord>& transactions() const { return host_->transactions(); }
    const std::vector<Presentation>& presentations() const { return host_->presentations(); }
    std::vector<const Presentation*> sheets() const;
    std::vector<const Presentation*> alerts() const;
    std::vector<const Presentation*> contextMenus() const;
    const std::vector<ActivityRecord>& userActivities() const { return host_->userActivities(); }

private:
    std::unique_ptr<runtime::ManualClock> clock_;
    std::unique_ptr<runtime::RunLoop> loop_;
    std::unique_ptr<Host> host_;
};

}  // namespace velmarin::ui
