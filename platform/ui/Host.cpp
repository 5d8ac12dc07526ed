#include "ui/Host.h"

#include <algorithm>
#include <cmath>

#include "runtime/MainActor.h"
#include "ui/Views.h"
#include "system/Log.h"

namespace velmarin::ui {

namespace {
Host* gRendering = nullptr;
Host* gActive = nullptr;
const EnvironmentValues* gValues = nullptr;
std::vector<Host*>& liveHosts() {
    static std::vector<Host*> hosts;
    return hosts;
}
const EnvironmentValues kDefaultValues;

// Modifiers that need the host to remember something about the view between renders.
bool needsRecord(const Node& node) {
    if (node.kind == Kind::component || node.kind == Kind::navigationStack || node.kind == Kind::asyncImage) return true;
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

// A coroutine lambda's captures live in the closure, not in its frame: the closure must outlive the
// task, whatever happens to the view tree that held it. Parameters are copied into the frame.
runtime::Task<void> runKeepingClosure(std::function<runtime::Task<void>(runtime::CancellationToken)> start,
                                      runtime::CancellationToken token) {
    co_await start(token);
}

bool isTappable(const Node& node) {
    return node.kind == Kind::button || node.kind == Kind::toggle || node.kind == Kind::navigationLink ||
           node.modifier<mod::OnTap>() != nullptr;
}
}  // namespace

const EnvironmentValues& environment() { return gValues ? *gValues : kDefaultValues; }

Host* detail::renderingHost() { return gRendering ? gRendering : gActive; }

struct Host::Record {
    std::uint64_t seen = 0;
    bool appeared = false;
    std::type_index stateType = typeid(void);
    std::unique_ptr<StateBox> state;
    std::vector<AnyValue> changeValues, feedbackValues, animationValues, taskIds;
    std::vector<runtime::CancellationToken> tasks;
    std::vector<std::function<void()>> onDisappear;
    std::optional<Transition> transition;
    std::vector<View> pushed;
    ImagePhase phase = ImagePhase::empty;
    runtime::TimerHandle longPress;
    bool dragging = false;
    std::optional<double> rotation;
    std::optional<Animation> repeatingRotation;
};

struct Host::Context {
    EnvironmentValues values;
    std::shared_ptr<const ButtonStyle> buttonStyle;
    bool covered = false;
};

Host::Host(View root) : source_(std::move(root)) {
    liveHosts().push_back(this);
    if (runtime::MainActor::isInstalled())
        turnObserver_ = runtime::MainActor::loop().addTurnObserver([this] { render(); });
}

Host::~Host() {
    if (turnObserver_ && runtime::MainActor::isInstalled()) runtime::MainActor::loop().removeTurnObserver(turnObserver_);
    std::erase(liveHosts(), this);
    if (gActive == this) gActive = nullptr;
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
    Host* previousActive = gActive;
    gActive = this;
    View keepAlive = root_;  // handlers of the last tree may still be on the stack
    auto keepPresentations = presentations_;
    for (int round = 0;; ++round) {
        dirty_ = false;
        ++pass_;
        index_.clear();
        presentations_.clear();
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
    gActive = previousActive ? previousActive : this;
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
        const std::size_t selected = node->selectedIndex ? node->selectedIndex() : 0;
        for (std::size_t i = 0; i < node->children.size(); ++i) {
            std::string childKey = key + "/" + std::to_string(i);
            if (i == selected) {
                node->children[i] = resolve(node->children[i], childKey, node.get(), *context);
            } else {
                auto stub = std::make_shared<Node>(node->children[i].node());
                stub->key = childKey, stub->parent = node.get(), stub->covered = true, stub->pass = pass_;
                stub->children.clear();
                node->children[i] = View(stub);
            }
        }
    } else if (node->kind == Kind::navigationStack) {
        const std::size_t screens = node->children.size();
        for (std::size_t i = 0; i < screens; ++i) {
            Context screen = *context;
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
    } else {
        resolveChildren(*node, *context);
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
            presentation.content = resolve(*sheet->content, modKey, nullptr, presented);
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
            presentation.content = resolve(Group(alert->actions), modKey, nullptr, presented);
            presentations_.push_back(std::move(presentation));
        } else if (auto* focused = std::get_if<mod::Focused>(&m)) {
            if (focused->isFocused && focused->isFocused.get()) focusedKey_ = key;
        }
    }

    if (record) {
        runEffects(*node, *record, appearing);
        node->repeatingRotation = record->repeatingRotation;
    }
    return View(node);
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
    std::vector<std::unique_ptr<Record>> gone;
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second->seen != pass_) {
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
        for (auto& action : record->onDisappear) action();
    }
    if (!focusedKey_.empty() && !index_.count(focusedKey_)) focusedKey_.clear();
}

bool Host::dispatch(const std::function<bool()>& handler) {
    View keepAlive = root_;
    auto keepPresentations = presentations_;
    Host* previous = gActive;
    gActive = this;
    const bool handled = handler();
    gActive = previous ? previous : this;
    render();
    return handled;
}

const Node* Host::nearest(const std::string& key, const std::function<bool(const Node&)>& test) const {
    for (const Node* node = find(key); node; node = node->parent)
        if (test(*node)) return node;
    return nullptr;
}

bool Host::isEnabled(const Node& node) const {
    if (node.covered) return false;
    for (const Node* n = &node; n; n = n->parent)
        for (const auto& m : n->modifiers)
            if (const auto* disabled = std::get_if<mod::Disabled>(&m); disabled && disabled->disabled) return false;
    return true;
}

static bool hasPrefix(const std::string& key, const std::string& prefix) {
    return key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
           (key.size() == prefix.size() || key[prefix.size()] == '/');
}

bool Host::tap(const std::string& key) {
    return dispatch([&] {
        const Node* node = nearest(key, isTappable);
        if (!node || !isEnabled(*node)) return false;
        switch (node->kind) {
            case Kind::button: {
                auto action = node->action;
                Binding<bool> dismissAlert;
                for (const auto& p : presentations_)
                    if (p.kind != Presentation::Kind::sheet && hasPrefix(node->key, p.content.node().key))
                        dismissAlert = p.isPresented;
                if (action) action();
                if (dismissAlert) dismissAlert.set(false);
                return true;
            }
            case Kind::toggle:
                if (node->flag) node->flag.set(!node->flag.get());
                return true;
            case Kind::navigationLink: {
                const Node* stack = node->parent;
                while (stack && stack->kind != Kind::navigationStack) stack = stack->parent;
                if (!stack || !node->label) return false;
                record(stack->key).pushed.push_back(*node->label);
                return true;
            }
            default: {
                auto action = node->modifier<mod::OnTap>()->action;
                if (action) action();
                return true;
            }
        }
    });
}

bool Host::pressBegan(const std::string& key) {
    return dispatch([&] {
        bool handled = false;
        if (const Node* button = nearest(key, [](const Node& n) { return n.kind == Kind::button; });
            button && isEnabled(*button)) {
            pressed_[button->key] = true;
            handled = true;
        }
        if (const Node* node = nearest(key, [](const Node& n) { return n.modifier<mod::OnLongPress>() != nullptr; });
            node && isEnabled(*node)) {
            const auto* press = node->modifier<mod::OnLongPress>();
            if (press->pressing) press->pressing(true);
            auto action = press->action;
            auto& entry = record(node->key);
            entry.longPress.cancel();
            entry.longPress = runtime::MainActor::after(
                std::chrono::duration_cast<runtime::Duration>(std::chrono::duration<double>(press->minimumDuration)),
                [action] { if (action) action(); });
            handled = true;
        }
        return handled;
    });
}

bool Host::pressEnded(const std::string& key) {
    return dispatch([&] {
        bool handled = false;
        if (const Node* button = nearest(key, [](const Node& n) { return n.kind == Kind::button; }))
            handled = pressed_.erase(button->key) > 0;
        if (const Node* node = nearest(key, [](const Node& n) { return n.modifier<mod::OnLongPress>() != nullptr; })) {
            auto it = records_.find(node->key);
            if (it != records_.end()) it->second->longPress.cancel();
            if (auto pressing = node->modifier<mod::OnLongPress>()->pressing) pressing(false);
            handled = true;
        }
        return handled;
    });
}

bool Host::drag(const std::string& key, DragValue value, bool ended) {
    return dispatch([&] {
        const Node* node = nearest(key, [](const Node& n) { return n.modifier<mod::Drag>() != nullptr; });
        if (!node || !isEnabled(*node)) return false;
        const auto* drag = node->modifier<mod::Drag>();
        auto& entry = record(node->key);
        const double distance = std::hypot(value.translationX, value.translationY);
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

namespace {
// The first enabled button with the shortcut, in the order the views are drawn, modifier content last.
const Node* findShortcut(const Host& host, const Node& node, const std::string& key) {
    if (node.covered) return nullptr;
    if (node.kind == Kind::button) {
        for (const auto* shortcut : node.modifiersOf<mod::KeyboardShortcut>())
            if (shortcut->key == key && shortcut->modifiers.empty() && host.isEnabled(node)) return &node;
    }
    for (const auto& child : node.children)
        if (const Node* found = findShortcut(host, child.node(), key)) return found;
    for (const auto& m : node.modifiers) {
        const View* content = nullptr;
        if (const auto* background = std::get_if<mod::Background>(&m)) content = background->content.get();
        if (const auto* overlay = std::get_if<mod::Overlay>(&m)) content = overlay->content.get();
        if (content)
            if (const Node* found = findShortcut(host, content->node(), key)) return found;
        if (const auto* toolbar = std::get_if<mod::Toolbar>(&m))
            for (const auto& item : toolbar->items)
                if (const Node* found = findShortcut(host, item.node(), key)) return found;
    }
    return nullptr;
}
}  // namespace

// A key goes first to the key-press handlers around the focused view, innermost first; a key-down
// nobody handled there runs exactly one keyboard shortcut: in the topmost presentation if one is up.
bool Host::key(const std::string& keyName, KeyPhase phase) {
    return dispatch([&] {
        for (const Node* node = find(focusedKey_); node; node = node->parent) {
            for (const auto* press : node->modifiersOf<mod::OnKeyPress>()) {
                const bool keyMatches = press->keys.empty() ||
                                        std::find(press->keys.begin(), press->keys.end(), keyName) != press->keys.end();
                const bool phaseMatches = std::find(press->phases.begin(), press->phases.end(), phase) != press->phases.end();
                if (keyMatches && phaseMatches && press->action(keyName, phase) == KeyPressResult::handled) return true;
            }
        }
        if (phase != KeyPhase::down) return false;
        const Node& scope = presentations_.empty() ? root() : presentations_.back().content.node();
        const Node* button = findShortcut(*this, scope, keyName);
        if (!button) return false;
        auto action = button->action;
        if (action) action();
        return true;
    });
}

bool Host::setText(const std::string& key, const std::string& text) {
    return dispatch([&] {
        const Node* node = find(key);
        if (!node || !node->textValue || !isEnabled(*node)) return false;
        node->textValue.set(text);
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
        if (!node || !node->select || !isEnabled(*node)) return false;
        node->select(index);
        return true;
    });
}

bool Host::step(const std::string& key, int direction) {
    return dispatch([&] {
        const Node* node = find(key);
        if (!node || node->kind != Kind::stepper || !node->number || !isEnabled(*node)) return false;
        const double next = std::clamp(node->number.get() + direction * node->step, node->minimum, node->maximum);
        node->number.set(next);
        return true;
    });
}

bool Host::imagePhase(const std::string& key, ImagePhase phase) {
    return dispatch([&] {
        auto it = records_.find(key);
        if (it == records_.end()) return false;
        it->second->phase = phase;
        return true;
    });
}

}  // namespace velmarin::ui

namespace velmarin::ui {

bool Host::back(const std::string& stackKey) {
    return dispatch([&] {
        auto it = records_.find(stackKey);
        if (it == records_.end() || it->second->pushed.empty()) return false;
        it->second->pushed.pop_back();
        return true;
    });
}

}  // namespace velmarin::ui
