/*
 * Runs the system's side of widgets for the board: each placement pairs one static configuration
 * from the bundle with one of its families, and holds that pair's timeline, snapshot, shown index
 * and timer. request asks the configuration for a fresh timeline and snapshot, then hands over to
 * step. step picks the entry whose date has come and arms a main-actor timer for the next change.
 * placed and gallery only read that state; controls and showActivities read the bundle directly.
 */
#include "widgets/WidgetHost.h"

#include <algorithm>

#include "runtime/MainActor.h"
#include "system/Log.h"

namespace velmarin::widgets {

// placements_ is filled only here, so the references that step's timers hold to its elements stay
// valid for the host's life.
WidgetHost::WidgetHost(std::vector<BundleMember> bundle) : bundle_(std::move(bundle)) {
    for (const auto& member : bundle_)
        if (const auto* widget = std::get_if<StaticConfiguration>(&member))
            for (WidgetFamily family : widget->families()) placements_.push_back({widget, family, {}, {}, 0, {}, {}});
}

// Each timer captures this and a placement, so it is cancelled before either goes away.
WidgetHost::~WidgetHost() {
    for (auto& placement : placements_) placement.timer.cancel();
}

void WidgetHost::start() { reloadAll(); }

void WidgetHost::reloadAll() {
    for (auto& placement : placements_) request(placement);
}

void WidgetHost::reloadKind(const std::string& kind) {
    for (auto& placement : placements_)
        if (placement.widget->kind() == kind) request(placement);
}

void WidgetHost::request(Placement& placement) {
    // Cancelling first keeps a timer armed for the old timeline from stepping the new one.
    placement.timer.cancel();
    const TimelineContext context{placement.family, false, phoneSize(placement.family)};
    placement.timeline = placement.widget->timeline(context);
    placement.requestedAt = runtime::MainActor::clock().wallNow();
    placement.snapshot = placement.widget->snapshot({placement.family, true, phoneSize(placement.family)});
    ++timelineRequests_;
    step(placement);
}

// For atEnd with entries at 10:00, 10:30 and 11:00, the last entry is shown for 30 minutes, giving
// 11:30. A single entry gives its own date, which the floor below then pushes later.
std::optional<runtime::WallTime> WidgetHost::reloadMoment(const Placement& placement) const {
    const auto& timeline = placement.timeline;
    std::optional<runtime::WallTime> moment;
    switch (timeline.policy.kind) {
        case TimelineReloadPolicy::Kind::never: return std::nullopt;
        case TimelineReloadPolicy::Kind::after: moment = timeline.policy.date; break;
        case TimelineReloadPolicy::Kind::atEnd: {
            const auto& entries = timeline.entries;
            if (entries.empty()) return std::nullopt;  // nothing to run to the end of: shown until a reload
            const auto last = entries.back().date;
            const auto shownFor = entries.size() == 1 ? runtime::Duration::zero()
                                                      : std::max(runtime::Duration::zero(), last - entries[entries.size() - 2].date);
            moment = last + shownFor;
            break;
        }
    }
    // Every branch that reaches here has set moment. The floor counts from requestedAt, so a
    // reload lands no sooner than five minutes after the last request.
    return std::max(*moment, placement.requestedAt + kMinimumReloadGap);
}

// Shows the entry whose date has come and arms the timer for the next change.
void WidgetHost::step(Placement& placement) {
    const auto now = runtime::MainActor::clock().wallNow();
    const auto reload = reloadMoment(placement);
    // request resets requestedAt to now, so the reload moment it computes is at least five minutes
    // away and this branch is not taken again at once.
    if (reload && *reload <= now) {
        request(placement);
        return;
    }
    const auto& entries = placement.timeline.entries;
    std::size_t index = 0;
    std::optional<runtime::WallTime> next = reload;
    // index ends at the last entry in order whose date has come, or 0 when none has. next becomes
    // the earliest future entry date or the reload moment, whichever is sooner.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].date <= now) index = i;
        else if (!next || entries[i].date < *next) next = entries[i].date;
    }
    placement.index = index;
    if (!next) return;
    const auto delay = std::max(runtime::Duration::zero(), std::chrono::duration_cast<runtime::Duration>(*next - now));
    placement.timer = runtime::MainActor::after(delay, [this, &placement] { step(placement); });
}

std::vector<WidgetHost::Shown> WidgetHost::placed() const {
    std::vector<Shown> shown;
    for (const auto& placement : placements_) {
        const auto& entries = placement.timeline.entries;
        if (entries.empty()) {
            const TimelineContext context{placement.family, true, phoneSize(placement.family)};
            shown.push_back({placement.widget, placement.family, placement.widget->placeholder(context), true});
        } else {
            shown.push_back({placement.widget, placement.family, entries[placement.index], false});
        }
    }
    return shown;
}

std::vector<WidgetHost::Shown> WidgetHost::gallery() const {
    std::vector<Shown> shown;
    for (const auto& placement : placements_) shown.push_back({placement.widget, placement.family, placement.snapshot, true});
    return shown;
}

std::vector<const StaticControlConfiguration*> WidgetHost::controls() const {
    std::vector<const StaticControlConfiguration*> found;
    for (const auto& member : bundle_)
        if (const auto* control = std::get_if<StaticControlConfiguration>(&member)) found.push_back(control);
    return found;
}

// Only the first member whose attributes type matches is tried; if it fails to draw, the activity
// is logged and dropped without trying later members.
void WidgetHost::showActivities(const std::vector<platform::LiveActivity>& running) {
    activities_.clear();
    for (const auto& activity : running) {
        for (const auto& member : bundle_) {
            const auto* configuration = std::get_if<ActivityConfiguration>(&member);
            if (!configuration || configuration->attributesType() != activity.type) continue;
            auto drawn = configuration->draw(activity);
            if (!drawn) {
                platform::Log::error("widgets", "activity " + activity.id + " not drawn: " + drawn.error().message);
                break;
            }
            activities_.push_back({activity, std::move(*drawn)});
            break;
        }
    }
}

}  // namespace velmarin::widgets
