#pragma once
// WidgetHost: the system's side of widgets, for the board that stands in for the home and lock
// screens. It places each widget of a bundle once in every family it supports, keeps one timeline per
// placed widget, shows the entry whose date has come (a timer on the main actor's clock moves to the
// next), and asks for a new timeline when the policy says so or when a reload names the widget's kind.
// It also keeps a gallery: each placed widget's snapshot, as the system shows a widget before it is
// placed. Gallery entries and placeholders are previews: drawn, never tapped (`preview`).
//
// When the next timeline is asked for: `after(date)` at that date; `atEnd` once the last entry has
// been shown as long as the one before it (at once for a timeline of one entry); `never` only on a
// reload; never sooner than five minutes after the last one was asked for. A timeline without
// entries shows the widget's placeholder as a preview.
// It draws the running live activities it is shown (showActivities, from an ActivityWatcher) with the
// bundle's activity configuration for their attributes type; an activity of a type no member draws is
// left out, one that does not decode is left out and logged.
// Main actor only; the providers are asked on it (they read small files).

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runtime/RunLoop.h"
#include "widgets/WidgetConfiguration.h"

namespace velmarin::widgets {

class WidgetHost {
public:
    struct Shown {
        const StaticConfiguration* widget = nullptr;
        WidgetFamily family = WidgetFamily::systemSmall;
        ShownEntry entry;
        bool preview = false;
    };

    struct ShownActivity {
        platform::LiveActivity activity;
        ActivityPresentations presentations;
    };

    explicit WidgetHost(std::vector<BundleMember> bundle);
    ~WidgetHost();
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    // Builds every placed widget's timeline and the gallery.
    void start();
    // New timelines (and gallery snapshots) for the widgets of this kind; other kinds keep theirs.
    void reloadKind(const std::string& kind);
    void reloadAll();

    // What each placed widget shows now, in bundle order and then family order.
    std::vector<Shown> placed() const;
    std::vector<Shown> gallery() const;
    std::vector<const StaticControlConfiguration*> controls() const;
    // Replaces the drawn activities with `running`, drawn anew.
    void showActivities(const std::vector<platform::LiveActivity>& running);
    const std::vector<ShownActivity>& activities() const { return activities_; }
    // How many timelines have been asked for since start (each placed widget's, each time).
    std::size_t timelineRequests() const { return timelineRequests_; }

private:
    struct Placement {
        const StaticConfiguration* widget;
        WidgetFamily family;
        ShownTimeline timeline;
        runtime::WallTime requestedAt{};
        std::size_t index = 0;
        ShownEntry snapshot;
        runtime::TimerHandle timer;
    };

    void request(Placement& placement);
    void step(Placement& placement);
    std::optional<runtime::WallTime> reloadMoment(const Placement& placement) const;

    // The system asks for timelines on its own no more often than this (a reload asks at once).
    static constexpr std::chrono::minutes kMinimumReloadGap{5};

    std::vector<BundleMember> bundle_;
    std::vector<Placement> placements_;
    std::vector<ShownActivity> activities_;
    std::size_t timelineRequests_ = 0;
};

}  // namespace velmarin::widgets
