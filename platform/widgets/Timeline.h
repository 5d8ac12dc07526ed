#pragma once
// Timeline: what a widget's provider hands the system: entries, each shown from its date on, and
// when to ask for the next timeline. TimelineProvider is the shape of a provider.
// Thread safety: values. The system may call a provider on any thread; a provider calls each
// completion exactly once.

#include <concepts>
#include <functional>
#include <vector>

#include "runtime/Clock.h"
#include "ui/Style.h"
#include "widgets/WidgetFamily.h"

namespace velmarin::widgets {

struct TimelineReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    runtime::WallTime date{};  // for `after`

    static TimelineReloadPolicy atEnd() { return {Kind::atEnd, {}}; }
    static TimelineReloadPolicy after(runtime::WallTime date) { return {Kind::after, date}; }
    static TimelineReloadPolicy never() { return {Kind::never, {}}; }
    friend bool operator==(const TimelineReloadPolicy&, const TimelineReloadPolicy&) = default;
};

template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

// What the system tells a provider about the widget it asks for.
struct TimelineContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    bool isPreview = false;
    ui::Size displaySize = phoneSize(WidgetFamily::systemSmall);
};

template <class P>
concept TimelineProvider = requires(const P& provider, const TimelineContext& context) {
    typename P::Entry;
    { provider.placeholder(context) } -> std::same_as<typename P::Entry>;
    provider.getSnapshot(context, std::function<void(typename P::Entry)>{});
    provider.getTimeline(context, std::function<void(Timeline<typename P::Entry>)>{});
    { std::declval<typename P::Entry>().date } -> std::convertible_to<runtime::WallTime>;
};

}  // namespace velmarin::widgets
