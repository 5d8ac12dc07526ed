/*
 * Resolves a root view into a tree of keyed nodes and keeps a record per key for state that must
 * outlive a render. render() resolves from key "0", and each child's key extends its parent's key
 * with the child's id or index, so a record stays with the same path from pass to pass.
 * finishPass() drops records the pass did not reach and runs their disappear handlers, then
 * deferred appear, change and task handlers run. A round that queued effects or was marked dirty
 * is followed by another, up to 17 rounds in all.
 */
#include "ui/Host.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/MainActor.h"
#include "ui/HostInternal.h"
#include "ui/Views.h"
#include "system/Log.h"

namespace velmarin::ui {

namespace {
// The host whose resolve is running; renderingHost() prefers it to the active host.
Host* gRendering = nullptr;
// Environment values of the pass in progress. render() resets them to null after each resolve, and
// environment() then answers with the defaults.
const EnvironmentValues* gValues = nullptr;
std::vector<Host*>& liveHosts() {
    // A function-local static, so the list exists before the first host registers in it.
    static std::vector<Host*> hosts;
    return hosts;
}
const EnvironmentValues kDefaultValues;

bool isLazyList(const Node& node) {
    const auto* list = node.dataIf<ListData>();
    return list && list->lazyRows;
}

// Modifiers that need the host to remember something about the view between renders.
bool needsRecord(const Node& node) {
    // These kinds keep state across renders: components, navigation stacks, async images, tabs,
    // geometry readers and lazy lists.
    if (node.kind == Kind::component || node.kind == Kind::navigationStack || node.kind == Kind::asyncImage ||
        node.kind == Kind::tabView || node.kind == Kind::geometryReader || isLazyList(node))
        return true;
    // Each of these modifiers compares a value with the last render, runs on appearance or
    // disappearance, or tracks a gesture, so its node needs a record.
    for (const auto& m : node.modifiers) {
        if (std::holds_alternative<mod::OnAppear>(m) || std::holds_alternative<mod::OnDisappear>(m) ||
            std::holds_alternative<mod::TaskMod>(m) || std::holds_alternative<mod::OnChange>(m) ||
            std::holds_alternative<mod::AnimationMod>(m) || std::holds_alternative<mod::SensoryFeedback>(m) ||
            std::holds_alternative<mod::TransitionMod>(m) || std::holds_alternative<mod::Drag>(m) ||
            std::holds_alternative<mod::LocatedDrag>(m) ||
            std::holds_alternative<mod::OnLongPress>(m) || std::holds_alternative<mod::Rotation>(m))
            return true;
    }
    return false;
}

// Whether a sheet's content (or a view inside it) turned interactive dismissal off.
bool dismissalDisabled(const Node& node) {
    // The search runs depth-first over all children, so a flag anywhere in the content turns
    // dismissal off.
    if (const auto* flag = node.modifier<mod::InteractiveDismissDisabled>(); flag && flag->disabled) return true;
    for (const auto& child : node.children)
        if (dismissalDisabled(child.node())) return true;
    return false;
}

// A coroutine lambda's captures live in the closure, not in its frame: the closure must outlive the
// task, whatever happens to the view tree that held it. Parameters are copied into the frame.
// A spawned task begins on the next turn: a view gone by then (its host too) has cancelled it, and
// its body, which may read the view's state before its first await, must not begin at all.
runtime::Task<void> runKeepingClosure(std::function<runtime::Task<void>(runtime::CancellationToken)> start,
                                      runtime::CancellationToken token) {
    // A token cancelled before the task's first turn ends it without ever calling start.
    if (token.isCancelled()) co_return;
    // start is a parameter, so its closure lives in this frame for the whole await.
    co_await start(token);
}

}  // namespace

// Outside a render, views read the default values.
const EnvironmentValues& environment() { return gValues ? *gValues : kDefaultValues; }

Host*& detail::activeHost() {
    static Host* active = nullptr;
    return active;
}

void detail::setRenderingValues(const EnvironmentValues* values) { gValues = values; }

// While a host is rendering, views reach that host even if another host is the active one.
Host* detail::renderingHost() { return gRendering ? gRendering : detail::activeHost(); }


Host::Host(View root) : source_(std::move(root)) {
    liveHosts().push_back(this);
    // A host built before a main actor is installed gets no turn observer and renders only when
    // something calls render().
    if (runtime::MainActor::isInstalled())
        turnObserver_ = runtime::MainActor::loop().addTurnObserver([this] { render(); });
}

Host::~Host() {
    // The observer is removed first, so no later turn renders a destroyed host.
    if (turnObserver_ && runtime::MainActor::isInstalled()) runtime::MainActor::loop().removeTurnObserver(turnObserver_);
    std::erase(liveHosts(), this);
    if (detail::activeHost() == this) detail::activeHost() = nullptr;
    // Every record's tasks are cancelled; no disappear handler runs here.
    for (auto& [key, record] : records_)
        for (auto& token : record->effects.tasks) token.cancel();
}

const std::vector<Host*>& Host::live() { return liveHosts(); }

void* Host::object(std::type_index type) const {
    auto it = objects_.find(type);
    return it == objects_.end() ? nullptr : it->second.get();
}

// Each setter renders at once with the new environment value.
void Host::setReduceMotion(bool on) { values_.reduceMotion = on; render(); }
void Host::setColorScheme(ColorScheme scheme) { values_.colorScheme = scheme; render(); }
void Host::setSizeClass(std::optional<SizeClass> sizeClass) { values_.horizontalSizeClass = sizeClass; render(); }
void Host::setScenePhase(ScenePhase phase) { values_.scenePhase = phase; render(); }

void Host::recordWithAnimation(const std::optional<Animation>& animation) {
    // The animation is kept as a transaction and also applies to the next pass, which clears
    // hasPendingAnimation_ once it has resolved.
    transactions_.push_back({TransactionRecord::Source::withAnimation, animation, {}, {}});
    pendingAnimation_ = animation;
    hasPendingAnimation_ = true;
}

void Host::scrollTo(const std::string& id, std::optional<Alignment> anchor) {
    // The request is only stored here. Each request increments scrollRequests_, so two requests
    // for the same id differ by their count.
    scrollTarget_ = id;
    scrollAnchor_ = anchor;
    ++scrollRequests_;
}

Host::Record& Host::record(const std::string& key) {
    // operator[] creates an empty slot for a new key. The record is made once per key, and serials
    // are counted from 1.
    auto& slot = records_[key];
    if (!slot) {
        slot = std::make_unique<Record>();
        // The serial tells apart a record made again for a key after the first record was dropped.
        slot->serial = ++recordsMade_;
    }
    return *slot;
}

std::string Host::scrollIdentity(const Node& node) const {
    // Walks up through the parents to the nearest node that has a record and appends that record's
    // serial. For example, key "0/2/1" under a record with serial 7 gives "0/2/1@7", so a view
    // whose record was made again gets a new identity.
    for (const Node* n = &node; n; n = n->parent)
        if (auto it = records_.find(n->key); it != records_.end()) return node.key + "@" + std::to_string(it->second->serial);
    return node.key;
}

const Node* Host::find(const std::string& key) const {
    // index_ holds only the nodes of the current pass; each round clears it.
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
}

// Renders until the effects it runs (appear, change) leave nothing new to show.
void Host::render() {
    // A render requested during a render, by an effect or handler, only marks the tree dirty, and
    // the running loop renders again.
    if (rendering_) {
        dirty_ = true;
        return;
    }
    rendering_ = true;
    Host* previousActive = detail::activeHost();
    detail::activeHost() = this;
    // The previous tree and presentations stay alive until this render returns, because their
    // handlers may be running further up the stack.
    View keepAlive = root_;  // handlers of the last tree may still be on the stack
    auto keepPresentations = presentations_;
    // Each round resolves the tree anew and runs its deferred effects. The loop stops after a
    // round that queued no effects and was not marked dirty, or after round 16, which logs an
    // error.
    for (int round = 0;; ++round) {
        dirty_ = false;
        ++pass_;
        // Collections for each pass are rebuilt from nothing in every round.
        index_.clear();
        presentations_.clear();
        activities_.clear();
        keptAlive_.clear();
        Context context;
        context.values = values_;
        Host* previousRendering = gRendering;
        gRendering = this;
        root_ = resolve(source_, "0", nullptr, context);
        gRendering = previousRendering;
        gValues = nullptr;
        finishPass();
        // A pending animation applies to one pass only.
        hasPendingAnimation_ = false;
        // The effects are moved out before they run, so any effects they queue belong to the next
        // round.
        auto effects = std::move(deferred_);
        deferred_.clear();
        for (auto& effect : effects) effect();
        if ((effects.empty() && !dirty_) || round == 16) {
            if (round == 16) platform::Log::error("ui", "render did not settle after 16 rounds");
            break;
        }
    }
    ++renderCount_;
    // After the render this host stays active unless another host was active before.
    detail::activeHost() = previousActive ? previousActive : this;
    rendering_ = false;
    // The listener is called once per settled render, not once per round.
    if (renderListener_) renderListener_();
}

void Host::resolveChildren(Node& node, Context& context) {
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const Node& child = node.children[i].node();
        const auto* id = child.modifier<mod::Id>();
        std::string key = node.key;
        // A geometry reader's later variants are the same content again: their ids would repeat the first's.
        const bool repeated = node.kind == Kind::geometryReader && i > 0;
        // A child with id "x" under "0/1" gets key "0/1/#x", and one without an id gets its index,
        // as in "0/1/2". An id keeps a child's key, and so its record, when siblings move.
        key += id && !repeated ? "/#" + id->value : "/" + std::to_string(i);
        node.children[i] = resolve(node.children[i], key, &node, context);
    }
}

View Host::resolve(const View& view, const std::string& key, const Node* parent, Context& outer) {
    // place() also enters the node into index_ under this key.
    std::shared_ptr<Node> node = place(view, key, parent, outer.covered);
    node->upcoming = outer.upcoming;
    Context inner;
    Context& context = scopedContext(*node, outer, inner);
    // Only nodes that need one get a record, created the first time the key is reached.
    Record* record = needsRecord(*node) ? &this->record(key) : nullptr;
    // What is drawn for a press to come has not appeared to the learner: no appear handler or
    // entrance runs for it.
    const bool appearing = record && !record->appeared && !context.upcoming;
    if (record) {
        record->seen = pass_;
        // seen marks the record as reached for finishPass(); appeared is set for upcoming content
        // too.
        record->appeared = true;
    }
    resolveContent(*node, record, context);
    resolveModifierViews(*node, context);
    if (record) {
        // Effects run after content and modifier views, so children queue their deferred handlers
        // before their parent does.
        runEffects(*node, record->effects, appearing);
        node->repeatingRotation = record->effects.repeatingRotation;
    }
    return View(node);
}

// The node this pass places at `key`: the view's own, or a copy where one value stands twice.
std::shared_ptr<Node> Host::place(const View& view, const std::string& key, const Node* parent, bool covered) {
    std::shared_ptr<Node> node = view.shared();
    // If this view's node was already placed in this pass, because the same value stands twice in
    // the tree, it is copied so each position keeps its own key and parent.
    if (node->pass == pass_) node = std::make_shared<Node>(*node);  // one value placed twice
    node->pass = pass_;
    node->key = key;
    node->parent = parent;
    node->covered = covered;
    index_[key] = node.get();
    return node;
}

// What the view sets for its subtree (a button style, a colour scheme): a copy of the outer context
// in `inner` when it sets anything, else the outer one itself.
Host::Context& Host::scopedContext(const Node& node, Context& outer, Context& inner) {
    Context* context = &outer;
    for (const auto& m : node.modifiers) {
        if (const auto* style = std::get_if<mod::ButtonStyleMod>(&m)) {
            // The outer context is copied on the first modifier that sets something; later
            // modifiers write to the same copy, so the last one of each kind wins.
            if (context == &outer) inner = outer, context = &inner;
            inner.buttonStyle = style->custom;
        } else if (const auto* scheme = std::get_if<mod::ColorSchemeMod>(&m)) {
            if (context == &outer) inner = outer, context = &inner;
            inner.values.colorScheme = scheme->scheme;
        }
    }
    return *context;
}

// The view's content by its kind: what it shows of its state, then its children resolved.
void Host::resolveContent(Node& node, Record* record, Context& context) {
    switch (node.kind) {
        // The component kind always needs a record, so record is non-null here, as it is for async
        // images, navigation stacks and tabs.
        case Kind::component: resolveComponent(node, record->component, context); break;
        case Kind::button: case Kind::shareFile: case Kind::fileChooser: resolveButton(node, context); break;
        case Kind::asyncImage: {
            const auto& content = node.as<AsyncImageData>().content;
            // The content sees the image phase kept in the record; without content the child is an
            // empty view.
            node.children = {content ? content(record->image.phase) : View()};
            break;
        }
        case Kind::geometryReader: {
            const auto& content = node.as<GeometryReaderData>().content;
            node.children.clear();
            // The content is drawn once per geometry variant known for this key, one child per
            // variant.
            for (const GeometryVariant& variant : geometryVariants(node.key))
                node.children.push_back(content ? content(variant.size) : View());
            break;
        }
        // Navigation stacks and tabs resolve their own children, so the return skips the common
        // child step below.
        case Kind::navigationStack: return resolveNavigationStack(node, record->navigation, context);
        case Kind::tabView: return resolveTabs(node, record->tabs, context);
        default: break;
    }
    // Lazy rows are built before children resolve, so the rows are what gets resolved.
    if (isLazyList(node)) buildLazyRows(node, record->lazyList);
    resolveChildren(node, context);
    // A section's header resolves under the section's key plus "/h".
    if (node.kind == Kind::section)
        if (auto& header = node.as<SectionData>().header)
            header = std::make_shared<const View>(resolve(*header, node.key + "/h", &node, context));
}

// Views carried by modifiers: backgrounds, overlays, toolbars, and what is presented.
void Host::resolveModifierViews(Node& node, Context& context) {
    // Modifier keys count from 1 over all modifiers in order, giving "/m1", "/m2" and so on;
    // inserting a modifier shifts the keys of those after it.
    int slot = 0;
    for (auto& m : node.modifiers) {
        const std::string modKey = node.key + "/m" + std::to_string(++slot);
        auto carried = [&](const std::shared_ptr<const View>& content) {
            return std::make_shared<const View>(resolve(*content, modKey, &node, context));
        };
        auto each = [&](std::vector<View>& views) {
            for (std::size_t i = 0; i < views.size(); ++i) views[i] = resolve(views[i], modKey + "/" + std::to_string(i), &node, context);
        };
        if (auto* background = std::get_if<mod::Background>(&m)) {
            background->content = carried(background->content);
        } else if (auto* overlay = std::get_if<mod::Overlay>(&m)) {
            overlay->content = carried(overlay->content);
        } else if (auto* upcoming = std::get_if<mod::Upcoming>(&m)) {
            // Upcoming content resolves in a copied context with upcoming set, so no appear
            // handler or entrance runs for it.
            Context drawnOnly = context;
            drawnOnly.upcoming = true;
            upcoming->content = std::make_shared<const View>(resolve(*upcoming->content, modKey, &node, drawnOnly));
        } else if (auto* sidebar = std::get_if<mod::TabSidebar>(&m)) {
            // Only a regular width shows the sidebar: elsewhere it is not resolved, so it is no view at all.
            sidebar->shown = context.values.layoutPerPage || context.values.horizontalSizeClass == SizeClass::regular;
            if (sidebar->shown) sidebar->content = carried(sidebar->content);
        } else if (auto* accessory = std::get_if<mod::TabAccessory>(&m)) {
            // The accessory shows unless a regular width, outside layoutPerPage, already shows
            // this node's sidebar.
            accessory->shown = context.values.layoutPerPage || context.values.horizontalSizeClass != SizeClass::regular ||
                               !node.modifier<mod::TabSidebar>();
            if (accessory->shown) accessory->content = carried(accessory->content);
        } else if (auto* toolbar = std::get_if<mod::Toolbar>(&m)) {
            each(toolbar->items);
        } else if (auto* swipe = std::get_if<mod::SwipeActions>(&m)) {
            each(swipe->buttons);
        } else if (auto* sheet = std::get_if<mod::Sheet>(&m)) {
            presentSheet(*sheet, node.key, modKey, context);
        } else if (auto* alert = std::get_if<mod::Alert>(&m)) {
            presentAlert(*alert, node.key, modKey, context);
        } else if (auto* menu = std::get_if<mod::ContextMenu>(&m)) {
            presentContextMenu(*menu, node.key, modKey, context);
        } else if (auto* destination = std::get_if<mod::NavigationDestination>(&m)) {
            // A destination is collected only when a context provides a destinations list and its
            // binding reads true.
            if (context.destinations && destination->isPresented && destination->isPresented.get())
                context.destinations->emplace_back(destination->isPresented, destination->content);
        } else if (auto* focused = std::get_if<mod::Focused>(&m)) {
            // The last focused view reached in the pass wins; finishPass() clears the key if its
            // node was not placed.
            if (focused->isFocused && focused->isFocused.get()) focusedKey_ = node.key;
        } else if (auto* activity = std::get_if<mod::UserActivityMod>(&m)) {
            advertise(*activity, node.key, context);
        }
    }
}

void Host::presentSheet(const mod::Sheet& sheet, const std::string& key, const std::string& modKey, const Context& context) {
    // A sheet without a binding, or with one that reads false, presents nothing this pass.
    if (!sheet.isPresented || !sheet.isPresented.get()) return;
    Context presented = context;
    // Presented content is never covered, even when its owner is.
    presented.covered = false;
    // The sheet's content gets a dismiss that sets the binding false and then calls onDismiss; the
    // presentation keeps the same function.
    presented.values.dismiss = [isPresented = sheet.isPresented, onDismiss = sheet.onDismiss] {
        isPresented.set(false);
        if (onDismiss) onDismiss();
    };
    Presentation presentation;
    presentation.kind = Presentation::Kind::sheet;
    presentation.detents = sheet.detents;
    presentation.ownerKey = key;
    presentation.isPresented = sheet.isPresented;
    presentation.dismiss = presented.values.dismiss;
    // With no parent, the content resolves as a root of its own under the modifier key.
    presentation.content = resolve(*sheet.content, modKey, nullptr, presented);
    presentation.interactiveDismissDisabled = dismissalDisabled(presentation.content.node());
    presentations_.push_back(std::move(presentation));
}

void Host::presentAlert(const mod::Alert& alert, const std::string& key, const std::string& modKey, const Context& context) {
    if (!alert.isPresented || !alert.isPresented.get()) return;
    Context presented = context;
    presented.covered = false;
    Presentation presentation;
    presentation.kind = Presentation::Kind::alert;
    presentation.title = alert.title;
    presentation.message = alert.message;
    presentation.ownerKey = key;
    presentation.isPresented = alert.isPresented;
    presentation.dismiss = [isPresented = alert.isPresented] { isPresented.set(false); };
    // The alert's actions resolve together as one group.
    presentation.content = resolve(Group(alert.actions), modKey, nullptr, presented);
    presentations_.push_back(std::move(presentation));
}

void Host::presentContextMenu(const mod::ContextMenu& menu, const std::string& key, const std::string& modKey, const Context& context) {
    // Only the view whose key opened the menu presents it, and only while that view is not
    // covered.
    if (contextMenuKey_ != key || context.covered) return;
    Context presented = context;
    Presentation presentation;
    presentation.kind = Presentation::Kind::contextMenu;
    presentation.ownerKey = key;
    // A binding over contextMenuKey_: setting false clears the key only while it still names this
    // view, so a menu opened since on another view stays open.
    presentation.isPresented = {[this, key] { return contextMenuKey_ == key; },
                                [this, key](bool on) { if (!on && contextMenuKey_ == key) contextMenuKey_.clear(); }};
    presentation.dismiss = [isPresented = presentation.isPresented] { isPresented.set(false); };
    presentation.content = resolve(Group(menu.items), modKey, nullptr, presented);
    presentations_.push_back(std::move(presentation));
}

void Host::advertise(const mod::UserActivityMod& activity, const std::string& key, const Context& context) {
    // A covered or inactive view advertises nothing, and update fills in the activity each pass.
    if (context.covered || !activity.isActive) return;
    auto& advertised = activities_.emplace_back();
    advertised.type = activity.type;
    advertised.key = key;
    if (activity.update) activity.update(advertised.activity);
}

bool Host::keptAlive(const std::string& key) const {
    // A key matches a prefix only at a path boundary: prefix "0/1" matches "0/1" and "0/1/3" but
    // not "0/12".
    for (const auto& prefix : keptAlive_)
        if (key.compare(0, prefix.size(), prefix) == 0 && (key.size() == prefix.size() || key[prefix.size()] == '/'))
            return true;
    return false;
}

// Compares what the view watches with the last render and queues the handlers that must run. Each
// kind of watcher counts its own: the n-th onChange compares with the n-th value kept.
void Host::runEffects(const Node& node, EffectState& record, bool appearing) {
    // Each kind of watcher counts its own position, so inserting another kind of modifier does not
    // shift an onChange's index.
    std::size_t changes = 0, feedbacks = 0, animations = 0, tasks = 0;
    // Disappear handlers and the transition are rebuilt from this pass's modifiers.
    record.onDisappear.clear();
    record.transition.reset();
    for (const auto& m : node.modifiers) {
        if (const auto* appear = std::get_if<mod::OnAppear>(&m)) {
            if (appearing && appear->action) deferred_.push_back(appear->action);
        } else if (const auto* disappear = std::get_if<mod::OnDisappear>(&m)) {
            if (disappear->action) record.onDisappear.push_back(disappear->action);
        } else if (const auto* change = std::get_if<mod::OnChange>(&m)) {
            watchChange(*change, record, changes++);
        } else if (const auto* feedback = std::get_if<mod::SensoryFeedback>(&m)) {
            watchFeedback(*feedback, node.key, record, feedbacks++);
        } else if (const auto* animation = std::get_if<mod::AnimationMod>(&m)) {
            watchAnimation(*animation, node.key, record, animations++);
        } else if (const auto* task = std::get_if<mod::TaskMod>(&m)) {
            watchTask(*task, record, tasks++);
        } else if (const auto* rotation = std::get_if<mod::Rotation>(&m)) {
            // A rotation changed inside a repeating animation keeps turning.
            if (record.rotation && *record.rotation != rotation->degrees && hasPendingAnimation_ && pendingAnimation_ &&
                pendingAnimation_->repeatsForever)
                record.repeatingRotation = pendingAnimation_;
            record.rotation = rotation->degrees;
        } else if (const auto* transition = std::get_if<mod::TransitionMod>(&m)) {
            record.transition = transition->transition;
            // An insertion is recorded only when the view appears under a parent placed this pass,
            // and never on the host's first render, so the initial tree does not animate in.
            if (appearing && node.parent && node.parent->pass == pass_ && renderCount_ > 0) {
                transactions_.push_back({TransactionRecord::Source::insertion,
                                         hasPendingAnimation_ ? pendingAnimation_ : std::nullopt, node.key,
                                         transition->transition});
            }
        }
    }
}

// The first render keeps the value (and runs the action only when asked for the initial value).
void Host::watchChange(const mod::OnChange& change, EffectState& record, std::size_t index) {
    // The first value at this index is only kept; the action runs at once only when the initial
    // flag is set, with the value as both old and new.
    if (record.changeValues.size() <= index) {
        record.changeValues.push_back(change.value);
        if (change.initial) deferred_.push_back([action = change.action, value = change.value] { action(value, value); });
    } else if (!(record.changeValues[index] == change.value)) {
        deferred_.push_back([action = change.action, old = record.changeValues[index], now = change.value] { action(old, now); });
        record.changeValues[index] = change.value;
    }
}

void Host::watchFeedback(const mod::SensoryFeedback& feedback, const std::string& key, EffectState& record, std::size_t index) {
    // Feedback fires only on a change of trigger, never on the first render.
    if (record.feedbackValues.size() <= index) {
        record.feedbackValues.push_back(feedback.trigger);
    } else if (!(record.feedbackValues[index] == feedback.trigger)) {
        haptics_.push_back({feedback.feedback, key});
        record.feedbackValues[index] = feedback.trigger;
    }
}

void Host::watchAnimation(const mod::AnimationMod& animation, const std::string& key, EffectState& record, std::size_t index) {
    if (record.animationValues.size() <= index) {
        record.animationValues.push_back(animation.value);
    } else if (!(record.animationValues[index] == animation.value)) {
        // A changed value records a transaction with the modifier's animation under this node's
        // key.
        transactions_.push_back({TransactionRecord::Source::valueChange, animation.animation, key, {}});
        record.animationValues[index] = animation.value;
    }
}

// A task starts at appearance and again, the last one cancelled, when its id changes.
void Host::watchTask(const mod::TaskMod& task, EffectState& record, std::size_t index) {
    // With the same id the running task continues untouched.
    if (record.tasks.size() > index && record.taskIds[index] == task.id) return;
    if (record.tasks.size() <= index) {
        record.tasks.emplace_back();
        record.taskIds.push_back(task.id);
    } else {
        record.tasks[index].cancel();
        // The new task gets a fresh token, while the old task holds the cancelled one.
        record.tasks[index] = runtime::CancellationToken();
        record.taskIds[index] = task.id;
    }
    // The spawn waits for the deferred effects. The token is checked here and again when the task
    // begins, so cancellation before either point keeps start from running.
    deferred_.push_back([start = task.start, token = record.tasks[index]] {
        if (!token.isCancelled()) runtime::spawn(runKeepingClosure(start, token));
    });
}

// Views not reached by this pass have disappeared: their handlers run, their tasks are cancelled and
// their state is dropped.
void Host::finishPass() {
    // A context menu whose view went away closes with it.
    if (!contextMenuKey_.empty() &&
        std::none_of(presentations_.begin(), presentations_.end(),
                     [](const Presentation& p) { return p.kind == Presentation::Kind::contextMenu; }))
        contextMenuKey_.clear();
    // A refresh entry is dropped once its flag is false and its view is no longer placed.
    std::erase_if(refreshing_, [this](const auto& entry) { return !*entry.second && !find(entry.first); });
    std::vector<std::unique_ptr<Record>> gone;
    std::vector<std::function<void()>> hidden;  // disappearance of views kept in hidden tabs
    for (auto it = records_.begin(); it != records_.end();) {
        // A record missed this pass but lying under a kept-alive prefix keeps its state. Only the
        // first such pass cancels its tasks, ends its gestures and queues its disappear handlers,
        // because appeared is cleared then.
        if (it->second->seen != pass_ && keptAlive(it->first)) {
            Record& kept = *it->second;
            if (kept.appeared) {
                kept.appeared = false;
                for (auto& token : kept.effects.tasks) token.cancel();
                kept.effects.tasks.clear();
                // Task ids are cleared along with the tasks, so watchTask starts the tasks again
                // when the view appears.
                kept.effects.taskIds.clear();
                kept.gesture.longPress.cancel();
                if (std::exchange(kept.gesture.pressing, false) && kept.gesture.pressingChanged)
                    hidden.push_back([changed = kept.gesture.pressingChanged] { changed(false); });
                kept.gesture.dragging = false;
                for (auto& action : kept.effects.onDisappear) hidden.push_back(action);
            }
            ++it;
        } else if (it->second->seen != pass_) {
            // A record dropped with a transition leaves a removal transaction that uses the
            // pending animation, if there is one.
            if (it->second->effects.transition)
                transactions_.push_back({TransactionRecord::Source::removal,
                                         hasPendingAnimation_ ? pendingAnimation_ : std::nullopt, it->first,
                                         it->second->effects.transition});
            // Handlers run only after the loop, so none of them changes records_ while it is being
            // walked.
            gone.push_back(std::move(it->second));
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& record : gone) {
        for (auto& token : record->effects.tasks) token.cancel();
        record->gesture.longPress.cancel();
        // A press on a view that went away (a card replaced under the finger) has ended.
        if (record->gesture.pressing && record->gesture.pressingChanged) record->gesture.pressingChanged(false);
        for (auto& action : record->effects.onDisappear) action();
    }
    // Disappear handlers for hidden views run after those for removed views.
    for (auto& action : hidden) action();
    // What those handlers changed (a list that loads again once its row's screen is left) shows in this
    // render, as an appear handler's change does: another round follows.
    for (const auto& record : gone)
        if (!record->effects.onDisappear.empty()) dirty_ = true;
    // Handlers of hidden views may have changed state, so another round follows.
    if (!hidden.empty()) dirty_ = true;
    // A focused key whose node was not placed this pass is cleared.
    if (!focusedKey_.empty() && !index_.count(focusedKey_)) focusedKey_.clear();
}

}  // namespace velmarin::ui
