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
Host* gRendering = nullptr;
const EnvironmentValues* gValues = nullptr;
std::vector<Host*>& liveHosts() {
    static std::vector<Host*> hosts;
    return hosts;
}
const EnvironmentValues kDefaultValues;

// Modifiers that need the host to remember something about the view between renders.
bool needsRecord(const Node& node) {
    if (node.kind == Kind::component || node.kind == Kind::navigationStack || node.kind == Kind::asyncImage ||
        node.kind == Kind::tabView || node.lazyRows)
        return true;
    for (const auto& m : node.modifiers) {
        if (std::holds_alternative<mod::OnAppear>(m) || std::holds_alternative<mod::OnDisappear>(m) ||
            std::holds_alternative<mod::TaskMod>(m) || std::holds_alternative<mod::OnChange>(m) ||
            std::holds_alternative<mod::AnimationMod>(m) || std::holds_alternative<mod::SensoryFeedback>(m) ||
            std::holds_alternative<mod::TransitionMod>(m) || std::holds_alternative<mod::Drag>(m) ||
            std::holds_alternative<mod::OnLongPress>(m) || std::holds_alternative<mod::Rotation>(m))
            return true;
    }
    return false;
}

// Whether a sheet's content (or a view inside it) turned interactive dismissal off.
bool dismissalDisabled(const Node& node) {
    if (const auto* flag = node.modifier<mod::InteractiveDismissDisabled>(); flag && flag->disabled) return true;
    for (const auto& child : node.children)
        if (dismissalDisabled(child.node())) return true;
    return false;
}

// A coroutine lambda's captures live in the closure, not in its frame: the closure must outlive the
// task, whatever happens to the view tree that held it. Parameters are copied into the frame.
runtime::Task<void> runKeepingClosure(std::function<runtime::Task<void>(runtime::CancellationToken)> start,
                                      runtime::CancellationToken token) {
    co_await start(token);
}

}  // namespace

const EnvironmentValues& environment() { return gValues ? *gValues : kDefaultValues; }

Host*& detail::activeHost() {
    static Host* active = nullptr;
    return active;
}

Host* detail::renderingHost() { return gRendering ? gRendering : detail::activeHost(); }


Host::Host(View root) : source_(std::move(root)) {
    liveHosts().push_back(this);
    if (runtime::MainActor::isInstalled())
        turnObserver_ = runtime::MainActor::loop().addTurnObserver([this] { render(); });
}

Host::~Host() {
    if (turnObserver_ && runtime::MainActor::isInstalled()) runtime::MainActor::loop().removeTurnObserver(turnObserver_);
    std::erase(liveHosts(), this);
    if (detail::activeHost() == this) detail::activeHost() = nullptr;
    for (auto& [key, record] : records_)
        for (auto& token : record->tasks) token.cancel();
}

const std::vector<Host*>& Host::live() { return liveHosts(); }

void* Host::object(std::type_index type) const {
    auto it = objects_.find(type);
    return it == objects_.end() ? nullptr : it->second.get();
}

void Host::setReduceMotion(bool on) { values_.reduceMotion = on; render(); }
void Host::setColorScheme(ColorScheme scheme) { values_.colorScheme = scheme; render(); }
void Host::setSizeClass(std::optional<SizeClass> sizeClass) { values_.horizontalSizeClass = sizeClass; render(); }
void Host::setScenePhase(ScenePhase phase) { values_.scenePhase = phase; render(); }

void Host::recordWithAnimation(const std::optional<Animation>& animation) {
    transactions_.push_back({TransactionRecord::Source::withAnimation, animation, {}, {}});
    pendingAnimation_ = animation;
    hasPendingAnimation_ = true;
}

void Host::scrollTo(const std::string& id) { scrollTarget_ = id; }

Host::Record& Host::record(const std::string& key) {
    auto& slot = records_[key];
    if (!slot) slot = std::make_unique<Record>();
    return *slot;
}

const Node* Host::find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
}

// Renders until the effects it runs (appear, change) leave nothing new to show.
void Host::render() {
    if (rendering_) {
        dirty_ = true;
        return;
    }
    rendering_ = true;
    Host* previousActive = detail::activeHost();
    detail::activeHost() = this;
    View keepAlive = root_;  // handlers of the last tree may still be on the stack
    auto keepPresentations = presentations_;
    for (int round = 0;; ++round) {
        dirty_ = false;
        ++pass_;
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
        hasPendingAnimation_ = false;
        auto effects = std::move(deferred_);
        deferred_.clear();
        for (auto& effect : effects) effect();
        if ((effects.empty() && !dirty_) || round == 16) {
            if (round == 16) platform::Log::error("ui", "render did not settle after 16 rounds");
            break;
        }
    }
    ++renderCount_;
    detail::activeHost() = previousActive ? previousActive : this;
    rendering_ = false;
    if (renderListener_) renderListener_();
}

void Host::resolveChildren(Node& node, Context& context) {
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const Node& child = node.children[i].node();
        const auto* id = child.modifier<mod::Id>();
        std::string key = node.key;
        key += id ? "/#" + id->value : "/" + std::to_string(i);
        node.children[i] = resolve(node.children[i], key, &node, context);
    }
}

View Host::resolve(const View& view, const std::string& key, const Node* parent, Context& outer) {
    std::shared_ptr<Node> node = view.shared();
    if (node->pass == pass_) node = std::make_shared<Node>(*node);  // one value placed twice
    node->pass = pass_;
    node->key = key;
    node->parent = parent;
    node->covered = outer.covered;
    index_[key] = node.get();

    Context* context = &outer;
    Context inner;
    for (const auto& m : node->modifiers) {
        if (const auto* style = std::get_if<mod::ButtonStyleMod>(&m)) {
            if (context == &outer) inner = outer, context = &inner;
            inner.buttonStyle = style->custom;
        } else if (const auto* scheme = std::get_if<mod::ColorSchemeMod>(&m)) {
            if (context == &outer) inner = outer, context = &inner;
            inner.values.colorScheme = scheme->scheme;
        }
    }

    Record* record = needsRecord(*node) ? &this->record(key) : nullptr;
    const bool appearing = record && !record->appeared;
    if (record) {
        record->seen = pass_;
        record->appeared = true;
    }

    switch (node->kind) {
        case Kind::component: {
            auto type = node->component->type();
            if (!record->state || record->stateType != type) {
                record->state = node->component->makeState();
                record->stateType = type;
            }
            node->state = record->state.get();
            gValues = &context->values;
            node->children = {node->component->render(node->state)};
            break;
        }
        case Kind::button: {
            View label = node->label ? *node->label : View();
            if (context->buttonStyle) label = context->buttonStyle->makeBody(label, isPressed(key));
            node->children = {label};
            break;
        }
        case Kind::navigationStack: {
            node->children = {node->label ? *node->label : View()};
            for (auto& screen : record->pushed) node->children.push_back(screen);
            break;
        }
        case Kind::asyncImage:
            node->children = {node->phaseContent ? node->phaseContent(record->phase) : View()};
            break;
        default:
            break;
    }

    if (node->kind == Kind::tabView) {
        resolveTabs(*node, *record, *context);
    } else if (node->kind == Kind::navigationStack) {
        const std::size_t screens = node->children.size();
        std::vector<std::pair<Binding<bool>, std::shared_ptr<const View>>> destinations;
        for (std::size_t i = 0; i < screens; ++i) {
            Context screen = *context;
            screen.destinations = &destinations;
            screen.covered = context->covered || i + 1 < screens;
            if (i > 0) {
                std::string stackKey = key;
                screen.values.dismiss = [this, stackKey, i] {
                    auto it = records_.find(stackKey);
                    if (it != records_.end() && it->second->pushed.size() >= i) it->second->pushed.resize(i - 1);
                };
            }
            node->children[i] = resolve(node->children[i], key + "/" + std::to_string(i), node.get(), screen);
        }
        // Destinations shown by their flag go on top of the pushed screens, in the order found.
        auto& stack = *record;
        stack.destinations.clear();
        for (std::size_t j = 0; j < destinations.size(); ++j) {
            auto [isPresented, content] = destinations[j];
            Context screen = *context;
            screen.destinations = nullptr;
            screen.values.dismiss = [isPresented = isPresented] { isPresented.set(false); };
            Node& covered = node->children.back().mutableNode();
            if (!covered.covered) {
                covered.covered = true;
                // It was resolved as shown: what it advertised does not stand behind the destination.
                std::erase_if(activities_, [&covered](const ActivityRecord& a) {
                    return a.key.compare(0, covered.key.size(), covered.key) == 0 &&
                           (a.key.size() == covered.key.size() || a.key[covered.key.size()] == '/');
                });
            }
            node->children.push_back(resolve(*content, key + "/d" + std::to_string(j), node.get(), screen));
            stack.destinations.push_back(isPresented);
        }
    } else {
        if (node->lazyRows) buildLazyRows(*node, *record);
        resolveChildren(*node, *context);
        if (node->kind == Kind::section && node->label)
            node->label = std::make_shared<const View>(resolve(*node->label, key + "/h", node.get(), *context));
    }

    // Views carried by modifiers: backgrounds, overlays, toolbars, and what is presented.
    int slot = 0;
    for (auto& m : node->modifiers) {
        ++slot;
        const std::string modKey = key + "/m" + std::to_string(slot);
        if (auto* background = std::get_if<mod::Background>(&m)) {
            background->content = std::make_shared<const View>(resolve(*background->content, modKey, node.get(), *context));
        } else if (auto* overlay = std::get_if<mod::Overlay>(&m)) {
            overlay->content = std::make_shared<const View>(resolve(*overlay->content, modKey, node.get(), *context));
        } else if (auto* sidebar = std::get_if<mod::TabSidebar>(&m)) {
            // Only a regular width shows the sidebar: elsewhere it is not resolved, so it is no view at all.
            sidebar->shown = context->values.horizontalSizeClass == SizeClass::regular;
            if (sidebar->shown)
                sidebar->content = std::make_shared<const View>(resolve(*sidebar->content, modKey, node.get(), *context));
        } else if (auto* toolbar = std::get_if<mod::Toolbar>(&m)) {
            for (std::size_t i = 0; i < toolbar->items.size(); ++i)
                toolbar->items[i] = resolve(toolbar->items[i], modKey + "/" + std::to_string(i), node.get(), *context);
        } else if (auto* sheet = std::get_if<mod::Sheet>(&m)) {
            if (!sheet->isPresented || !sheet->isPresented.get()) continue;
            Context presented = *context;
            presented.covered = false;
            auto isPresented = sheet->isPresented;
            auto onDismiss = sheet->onDismiss;
            presented.values.dismiss = [isPresented, onDismiss] {
                isPresented.set(false);
                if (onDismiss) onDismiss();
            };
            Presentation presentation;
            presentation.kind = Presentation::Kind::sheet;
            presentation.detents = sheet->detents;
            presentation.ownerKey = key;
            presentation.isPresented = sheet->isPresented;
            presentation.dismiss = presented.values.dismiss;
            presentation.content = resolve(*sheet->content, modKey, nullptr, presented);
            presentation.interactiveDismissDisabled = dismissalDisabled(presentation.content.node());
            presentations_.push_back(std::move(presentation));
        } else if (auto* alert = std::get_if<mod::Alert>(&m)) {
            if (!alert->isPresented || !alert->isPresented.get()) continue;
            Context presented = *context;
            presented.covered = false;
            Presentation presentation;
            presentation.kind = alert->confirmation ? Presentation::Kind::confirmation : Presentation::Kind::alert;
            presentation.title = alert->title;
            presentation.message = alert->message;
            presentation.ownerKey = key;
            presentation.isPresented = alert->isPresented;
            presentation.dismiss = [isPresented = alert->isPresented] { isPresented.set(false); };
            presentation.content = resolve(Group(alert->actions), modKey, nullptr, presented);
            presentations_.push_back(std::move(presentation));
        } else if (auto* swipe = std::get_if<mod::SwipeActions>(&m)) {
            for (std::size_t i = 0; i < swipe->buttons.size(); ++i)
                swipe->buttons[i] = resolve(swipe->buttons[i], modKey + "/" + std::to_string(i), node.get(), *context);
        } else if (auto* menu = std::get_if<mod::ContextMenu>(&m)) {
            if (contextMenuKey_ != key || context->covered) continue;
            Context presented = *context;
            Presentation presentation;
            presentation.kind = Presentation::Kind::contextMenu;
            presentation.ownerKey = key;
            presentation.isPresented = {[this, key] { return contextMenuKey_ == key; },
                                        [this, key](bool on) { if (!on && contextMenuKey_ == key) contextMenuKey_.clear(); }};
            presentation.dismiss = [isPresented = presentation.isPresented] { isPresented.set(false); };
            presentation.content = resolve(Group(menu->items), modKey, nullptr, presented);
            presentations_.push_back(std::move(presentation));
        } else if (auto* destination = std::get_if<mod::NavigationDestination>(&m)) {
            if (context->destinations && destination->isPresented && destination->isPresented.get())
                context->destinations->emplace_back(destination->isPresented, destination->content);
        } else if (auto* focused = std::get_if<mod::Focused>(&m)) {
            if (focused->isFocused && focused->isFocused.get()) focusedKey_ = key;
        } else if (auto* activity = std::get_if<mod::UserActivityMod>(&m)) {
            if (context->covered || !activity->isActive) continue;
            auto& advertised = activities_.emplace_back();
            advertised.type = activity->type;
            advertised.key = key;
            if (activity->update) activity->update(advertised.activity);
        }
    }

    if (record) {
        runEffects(*node, *record, appearing);
        node->repeatingRotation = record->repeatingRotation;
    }
    return View(node);
}

// The rows in view and the margin around them, each under its explicit id as a list's rows are; a
// window past the end (the list shrank) slides back so the last rows stay shown.
void Host::buildLazyRows(Node& node, const Record& list) {
    const LazyRows& rows = *node.lazyRows;
    const std::size_t span = list.lazyVisible + 2 * kLazyMargin;
    std::size_t first = list.lazyFirst > kLazyMargin ? list.lazyFirst - kLazyMargin : 0;
    if (first + span > rows.count) first = rows.count > span ? rows.count - span : 0;
    const std::size_t end = std::min(rows.count, first + span);
    node.lazyFirst = first;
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
// is up, no tab's content is shown.
void Host::resolveTabs(Node& node, Record& tabs, Context& context) {
    const std::size_t count = node.children.size();
    const std::size_t selected = node.selectedIndex ? node.selectedIndex() : 0;
    // A sidebar lists every tab: the "more" list of the tab bar has no place beside it.
    const bool sidebar = node.modifier<mod::TabSidebar>() && context.values.horizontalSizeClass == SizeClass::regular;
    if (tabs.lastSelected != selected || sidebar) {
        tabs.moreList = false;
        tabs.lastSelected = selected;
    }
    node.moreListShown = tabs.moreList;
    if (selected < count && !tabs.moreList) tabs.visitedTabs.insert(selected);
    for (std::size_t i = 0; i < count; ++i) {
        std::string childKey = node.key + "/" + std::to_string(i);
        if (i == selected && !tabs.moreList) {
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

bool Host::keptAlive(const std::string& key) const {
    for (const auto& prefix : keptAlive_)
        if (key.compare(0, prefix.size(), prefix) == 0 && (key.size() == prefix.size() || key[prefix.size()] == '/'))
            return true;
    return false;
}

// Compares what the view watches with the last render and queues the handlers that must run.
void Host::runEffects(const Node& node, Record& record, bool appearing) {
    std::size_t changes = 0, feedbacks = 0, animations = 0, tasks = 0;
    record.onDisappear.clear();
    record.transition.reset();
    for (const auto& m : node.modifiers) {
        if (const auto* appear = std::get_if<mod::OnAppear>(&m)) {
            if (appearing && appear->action) deferred_.push_back(appear->action);
        } else if (const auto* disappear = std::get_if<mod::OnDisappear>(&m)) {
            if (disappear->action) record.onDisappear.push_back(disappear->action);
        } else if (const auto* change = std::get_if<mod::OnChange>(&m)) {
            if (record.changeValues.size() <= changes) {
                record.changeValues.push_back(change->value);
                if (change->initial) deferred_.push_back([action = change->action, value = change->value] { action(value, value); });
            } else if (!(record.changeValues[changes] == change->value)) {
                deferred_.push_back([action = change->action, old = record.changeValues[changes], now = change->value] {
                    action(old, now);
                });
                record.changeValues[changes] = change->value;
            }
            ++changes;
        } else if (const auto* feedback = std::get_if<mod::SensoryFeedback>(&m)) {
            if (record.feedbackValues.size() <= feedbacks) {
                record.feedbackValues.push_back(feedback->trigger);
            } else if (!(record.feedbackValues[feedbacks] == feedback->trigger)) {
                haptics_.push_back({feedback->feedback, node.key});
                record.feedbackValues[feedbacks] = feedback->trigger;
            }
            ++feedbacks;
        } else if (const auto* animation = std::get_if<mod::AnimationMod>(&m)) {
            if (record.animationValues.size() <= animations) {
                record.animationValues.push_back(animation->value);
            } else if (!(record.animationValues[animations] == animation->value)) {
                transactions_.push_back({TransactionRecord::Source::valueChange, animation->animation, node.key, {}});
                record.animationValues[animations] = animation->value;
            }
            ++animations;
        } else if (const auto* task = std::get_if<mod::TaskMod>(&m)) {
            const bool start = record.tasks.size() <= tasks || !(record.taskIds[tasks] == task->id);
            if (start) {
                if (record.tasks.size() <= tasks) {
                    record.tasks.emplace_back();
                    record.taskIds.push_back(task->id);
                } else {
                    record.tasks[tasks].cancel();
                    record.tasks[tasks] = runtime::CancellationToken();
                    record.taskIds[tasks] = task->id;
                }
                deferred_.push_back([start = task->start, token = record.tasks[tasks]] {
                    if (!token.isCancelled()) runtime::spawn(runKeepingClosure(start, token));
                });
            }
            ++tasks;
        } else if (const auto* rotation = std::get_if<mod::Rotation>(&m)) {
            if (record.rotation && *record.rotation != rotation->degrees && hasPendingAnimation_ && pendingAnimation_ &&
                pendingAnimation_->repeatsForever)
                record.repeatingRotation = pendingAnimation_;
            record.rotation = rotation->degrees;
        } else if (const auto* transition = std::get_if<mod::TransitionMod>(&m)) {
            record.transition = transition->transition;
            if (appearing && node.parent && node.parent->pass == pass_ && renderCount_ > 0) {
                transactions_.push_back({TransactionRecord::Source::insertion,
                                         hasPendingAnimation_ ? pendingAnimation_ : std::nullopt, node.key,
                                         transition->transition});
            }
        }
    }
}

// Views not reached by this pass have disappeared: their handlers run, their tasks are cancelled and
// their state is dropped.
void Host::finishPass() {
    // A context menu whose view went away closes with it.
    if (!contextMenuKey_.empty() &&
        std::none_of(presentations_.begin(), presentations_.end(),
                     [](const Presentation& p) { return p.kind == Presentation::Kind::contextMenu; }))
        contextMenuKey_.clear();
    std::erase_if(refreshing_, [this](const auto& entry) { return !*entry.second && !find(entry.first); });
    std::vector<std::unique_ptr<Record>> gone;
    std::vector<std::function<void()>> hidden;  // disappearance of views kept in hidden tabs
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second->seen != pass_ && keptAlive(it->first)) {
            Record& kept = *it->second;
            if (kept.appeared) {
                kept.appeared = false;
                for (auto& token : kept.tasks) token.cancel();
                kept.tasks.clear();
                kept.taskIds.clear();
                kept.longPress.cancel();
                if (std::exchange(kept.pressing, false) && kept.pressingChanged)
                    hidden.push_back([changed = kept.pressingChanged] { changed(false); });
                kept.dragging = false;
                for (auto& action : kept.onDisappear) hidden.push_back(action);
            }
            ++it;
        } else if (it->second->seen != pass_) {
            if (it->second->transition)
                transactions_.push_back({TransactionRecord::Source::removal,
                                         hasPendingAnimation_ ? pendingAnimation_ : std::nullopt, it->first,
                                         it->second->transition});
            gone.push_back(std::move(it->second));
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& record : gone) {
        for (auto& token : record->tasks) token.cancel();
        record->longPress.cancel();
        // A press on a view that went away (a card replaced under the finger) has ended.
        if (record->pressing && record->pressingChanged) record->pressingChanged(false);
        for (auto& action : record->onDisappear) action();
    }
    for (auto& action : hidden) action();
    if (!focusedKey_.empty() && !index_.count(focusedKey_)) focusedKey_.clear();
}

}  // namespace velmarin::ui
