#pragma once
// Host: runs one window's view tree on the main actor. It renders the root (expanding components,
// keeping each component's State by identity: the path of positions and explicit ids from the root),
// runs the lifecycle effects (appear, disappear, task, onChange, haptics, transactions), keeps the
// sheets, alerts and pushed screens that are presented, and dispatches events (tap, press, drag, key,
// text, submit, focus, selection) to the handlers of the last rendered tree, re-rendering after each.
// It also re-renders after every turn of the main actor, so changes made by timers and tasks show.
//
// Invariants: a State lives from the first render that reaches its identity to the first that does
// not; a key press runs at most one keyboard-shortcut handler; handlers run outside rendering.
// Thread safety: main actor only; construct and destroy with the main actor installed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "ui/View.h"

namespace velmarin::ui {

struct EnvironmentValues {
    bool reduceMotion = false;
    ColorScheme colorScheme = ColorScheme::light;
    std::optional<SizeClass> horizontalSizeClass;
    // The window is seen through pages that each choose their layout by their own width (several may
    // be open at once): a tab view draws its sidebar and its bar both, and each page shows one.
    bool layoutPerPage = false;
    ScenePhase scenePhase = ScenePhase::active;
    // Closes the sheet or pops the pushed screen the view is in; does nothing elsewhere.
    std::function<void()> dismiss = [] {};
};

// The environment of the view being rendered (valid inside body()).
const EnvironmentValues& environment();
// An object the host was given with Host::put<T>; asserts that it is there.
template <class T>
T& environment();

struct HapticRecord {
    Feedback feedback;
    std::string key;  // the identity of the view that played it
};

struct TransactionRecord {
    enum class Source { withAnimation, valueChange, insertion, removal };
    Source source = Source::withAnimation;
    std::optional<Animation> animation;
    std::string key;
    std::optional<Transition> transition;
};

struct Presentation {
    enum class Kind { sheet, alert, contextMenu };
    Kind kind = Kind::sheet;
    bool interactiveDismissDisabled = false;  // a sheet that Escape and its backdrop do not close
    std::string title;
    std::string message;
    std::vector<PresentationDetent> detents;
    View content;  // the resolved sheet content, or the alert's buttons in a group
    std::string ownerKey;
    Binding<bool> isPresented;
    std::function<void()> dismiss;  // closes it as the environment's dismiss does
};

// A geometry reader's content is built once for each size its pages measured: `pages` are the pages
// (their ids) that measured `size`, in the order they first reported.
struct GeometryVariant {
    Size size;
    std::vector<std::string> pages;
};

struct ActivityRecord {
    std::string type;
    UserActivity activity;
    std::string key;  // the view that advertises it
};

// What the host keeps per view kind between renders (HostInternal.h).
struct ComponentState;
struct EffectState;
struct NavigationStackState;
struct TabViewState;
struct LazyListState;

class Host {
public:
    explicit Host(View root);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    template <class T>
    void put(std::shared_ptr<T> object) { objects_[typeid(T)] = std::move(object); }
    void* object(std::type_index type) const;

    EnvironmentValues& values() { return values_; }
    const EnvironmentValues& environmentValues() const { return values_; }
    void setReduceMotion(bool on);
    void setColorScheme(ColorScheme scheme);
    void setSizeClass(std::optional<SizeClass> sizeClass);
    void setScenePhase(ScenePhase phase);

    void render();
    const Node& root() const { return *root_.shared(); }
    const std::vector<Presentation>& presentations() const { return presentations_; }
    const Node* find(const std::string& key) const;
    std::uint64_t renderCount() const { return renderCount_; }

    // Events; each answers whether a handler took it, then the host re-renders.
    bool tap(const std::string& key);
    bool pressBegan(const std::string& key);
    bool pressEnded(const std::string& key);
    bool drag(const std::string& key, DragValue value, bool ended);
    // Locations of a located drag (mod::LocatedDrag) on the nearest view that has one, in its own
    // points and in order: `began` starts a stroke with the first of them, each is told to `changed`,
    // and `ended` tells the release with the last location. A stroke takes at most kMaxDragLocations
    // locations; later ones are dropped (the release is still told), so a page cannot flood the screen.
    bool dragLocations(const std::string& key, const std::vector<Point>& locations, bool began, bool ended);
    static constexpr std::size_t kMaxDragLocations = 4096;
    // The size the page `page` measured for a geometry reader; from the next render the reader holds its
    // content built for every size its pages measured, each page seeing its own (several pages may show
    // the window at once, each at its own width). A reader keeps the sizes of kMaxGeometryPages pages,
    // forgetting the one that reported first.
    bool offerSize(const std::string& key, Size size, const std::string& page = {});
    static constexpr std::size_t kMaxGeometryPages = 8;
    // The page went away (its tab closed or reloaded): no reader builds for its size any more.
    void pageClosed(const std::string& page);
    // The sizes a reader's content is built for, one variant per size in the order the pages first
    // reported; a reader no page measured has one variant, the zero size, for no page.
    std::vector<GeometryVariant> geometryVariants(const std::string& key) const;
    // A key held with modifier keys ("command", "control", "option", "shift") runs only a shortcut
    // declared with exactly those modifiers; without, the key-press handlers hear it first.
    bool key(const std::string& key, KeyPhase phase = KeyPhase::down, std::vector<std::string> modifiers = {});
    bool setText(const std::string& key, const std::string& text);
    bool submit(const std::string& key);
    bool focus(const std::string& key);
    bool select(const std::string& key, std::size_t index);
    bool step(const std::string& key, int direction);
    bool imagePhase(const std::string& key, ImagePhase phase);
    bool back(const std::string& stackKey);  // pops the top screen of a navigation stack
    // A swipe on a row with swipe actions; a full one runs the first action when the row allows it.
    bool swipe(const std::string& key, bool full);
    // A secondary click or long press: shows the context menu of the nearest view that has one.
    bool openContextMenu(const std::string& key);
    // A pull past the top of the nearest refreshable scroll view; refused while one is running there.
    bool refresh(const std::string& key);
    bool isRefreshing(const std::string& key) const;
    // The page scrolled a lazy list: `first` is the row at its top, `visible` how many rows fit in it.
    // The list then builds those rows and kLazyMargin more on either side.
    bool scrollList(const std::string& key, std::size_t first, std::size_t visible);
    // Rows a lazy list builds before the page has told how many fit, and its margin on either side.
    static constexpr std::size_t kLazyVisibleRows = 20;
    static constexpr std::size_t kLazyMargin = 6;
    // What a share link handed over, oldest first; the page passes on the last (a download, or the
    // browser's own share where it has one).
    void share(std::string text);
    const std::vector<std::string>& shares() const { return shares_; }
    // A file chosen in the file chooser `key` (FileChooser.h): its bytes, or why the page could not send it.
    bool chooseFile(const std::string& key, Expected<std::vector<std::uint8_t>> file);
    // Escape or a tap on the backdrop: closes the topmost sheet unless its content turned interactive
    // dismissal off; an alert or dialog runs its cancel button, if it has one.
    bool dismissPresentation();

    bool isPressed(const std::string& key) const { return pressed_.count(key) > 0; }
    bool isEnabled(const Node& node) const;
    // Whether a pointer reaches the view: it is enabled and neither it nor a view around it is drawn
    // fully transparent, since a view at opacity 0 takes no hit test on the platform (its keyboard
    // shortcut still works: keys are no hit test).
    bool takesPointer(const Node& node) const;
    const std::vector<HapticRecord>& haptics() const { return haptics_; }
    const std::vector<TransactionRecord>& transactions() const { return transactions_; }
    // The last scroll a proxy asked for: its id, its anchor, and how many were asked for so far (the page
    // scrolls once for each, so a second scroll to the same id scrolls again).
    const std::string& scrollTarget() const { return scrollTarget_; }
    const std::optional<Alignment>& scrollAnchor() const { return scrollAnchor_; }
    std::uint64_t scrollRequests() const { return scrollRequests_; }
    // The user activities advertised by the views shown in the last render.
    const std::vector<ActivityRecord>& userActivities() const { return activities_; }
    void scrollTo(const std::string& id, std::optional<Alignment> anchor = std::nullopt);
    // The page's name for a scroll view: its key and which record the nearest view around it that the host
    // keeps (its screen) is. A screen shown again with its state (a tab chosen again, a list popped back
    // to) keeps its name, so the page brings back where it was scrolled; one made anew (a detail pushed
    // again) has a new name and opens at its top, as does another screen drawn where it stood.
    std::string scrollIdentity(const Node& node) const;
    // Called after every render (the web server pushes the page from here).
    void setRenderListener(std::function<void()> listener) { renderListener_ = std::move(listener); }

    // Internal to the layer: withAnimation records here; the resolve pass reaches the host.
    void recordWithAnimation(const std::optional<Animation>& animation);
    static const std::vector<Host*>& live();

private:
    struct Record;
    struct Context;

    // The resolve pass, a step each (Host.cpp); the kinds' own steps are in HostKinds.cpp.
    View resolve(const View& view, const std::string& key, const Node* parent, Context& context);
    std::shared_ptr<Node> place(const View& view, const std::string& key, const Node* parent, bool covered);
    static Context& scopedContext(const Node& node, Context& outer, Context& inner);
    void resolveContent(Node& node, Record* record, Context& context);
    void resolveChildren(Node& node, Context& context);
    void resolveModifierViews(Node& node, Context& context);
    void presentSheet(const mod::Sheet& sheet, const std::string& key, const std::string& modKey, const Context& context);
    void presentAlert(const mod::Alert& alert, const std::string& key, const std::string& modKey, const Context& context);
    void presentContextMenu(const mod::ContextMenu& menu, const std::string& key, const std::string& modKey, const Context& context);
    void advertise(const mod::UserActivityMod& activity, const std::string& key, const Context& context);
    void resolveComponent(Node& node, ComponentState& state, Context& context);
    void resolveButton(Node& node, const Context& context);
    void resolveNavigationStack(Node& node, NavigationStackState& stack, Context& context);
    void resolveTabs(Node& node, TabViewState& tabs, Context& context);
    static void buildLazyRows(Node& node, const LazyListState& list);
    void runEffects(const Node& node, EffectState& effects, bool appearing);
    void watchChange(const mod::OnChange& change, EffectState& effects, std::size_t index);
    void watchFeedback(const mod::SensoryFeedback& feedback, const std::string& key, EffectState& effects, std::size_t index);
    void watchAnimation(const mod::AnimationMod& animation, const std::string& key, EffectState& effects, std::size_t index);
    void watchTask(const mod::TaskMod& task, EffectState& effects, std::size_t index);
    void finishPass();
    bool keptAlive(const std::string& key) const;
    Record& record(const std::string& key);
    bool dispatch(const std::function<bool()>& handler);
    bool closeTopPresentation();
    const Node* nearest(const std::string& key, const std::function<bool(const Node&)>& test) const;

    View root_;
    View source_;
    EnvironmentValues values_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
    std::unordered_map<std::string, std::unique_ptr<Record>> records_;
    std::unordered_map<std::string, const Node*> index_;
    std::vector<Presentation> presentations_;
    std::vector<ActivityRecord> activities_;
    // Subtrees of tabs not shown this pass whose state is kept (their views have disappeared).
    std::vector<std::string> keptAlive_;
    std::vector<std::function<void()>> deferred_;
    std::vector<HapticRecord> haptics_;
    std::vector<TransactionRecord> transactions_;
    std::optional<Animation> pendingAnimation_;
    bool hasPendingAnimation_ = false;
    std::map<std::string, bool> pressed_;
    std::string focusedKey_;
    std::string scrollTarget_;
    std::optional<Alignment> scrollAnchor_;
    std::uint64_t scrollRequests_ = 0;
    std::string contextMenuKey_;  // the view whose context menu is up
    std::map<std::string, std::shared_ptr<bool>> refreshing_;
    std::vector<std::string> shares_;
    std::function<void()> renderListener_;
    std::uint64_t pass_ = 0;
    std::uint64_t recordsMade_ = 0;
    std::uint64_t renderCount_ = 0;
    std::uint64_t turnObserver_ = 0;
    bool rendering_ = false;
    bool dirty_ = false;
};

namespace detail {
Host* renderingHost();
}

// The object of type T the composition root put into the environment, or null where none was put
// (component tests, the design gallery): for views that draw with less when a service is absent.
template <class T>
T* environmentIf() {
    Host* host = detail::renderingHost();
    return host ? static_cast<T*>(host->object(typeid(T))) : nullptr;
}

// The same for a screen that cannot work without it: reading a model nobody put there is a bug.
template <class T>
T& environment() {
    T* object = environmentIf<T>();
    if (!object) std::abort();
    return *object;
}

}  // namespace velmarin::ui
