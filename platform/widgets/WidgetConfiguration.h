#pragma once
// WidgetConfiguration: how a widget describes itself to the system. A StaticConfiguration (a widget
// the learner cannot configure) joins a kind, a timeline provider and the view of one entry; a
// StaticControlConfiguration is a control with one intent button; an ActivityConfiguration draws live
// activities (ActivityConfiguration.h). A bundle lists its members in order.
//
// The configuration hides the provider's entry type: the system sees entries as a date and a way to
// draw them in a family (ShownEntry). The system asks from any thread; drawing happens on the main
// actor. Thread safety: values; the provider itself must be callable from any thread.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/Clock.h"
#include "system/intents/Intent.h"
#include "ui/View.h"
#include "widgets/ActivityConfiguration.h"
#include "widgets/Timeline.h"
#include "widgets/WidgetFamily.h"

namespace velmarin::widgets {

struct ShownEntry {
    runtime::WallTime date{};
    std::function<ui::View(WidgetFamily)> draw;
};

struct ShownTimeline {
    std::vector<ShownEntry> entries;
    TimelineReloadPolicy policy;
};

class StaticConfiguration {
public:
    template <TimelineProvider P>
    StaticConfiguration(std::string kind, P provider,
                        std::function<ui::View(const typename P::Entry&, WidgetFamily)> content)
        : kind_(std::move(kind)) {
        using Entry = typename P::Entry;
        auto shared = std::make_shared<const P>(std::move(provider));
        auto shown = [content](Entry entry) {
            const auto date = entry.date;
            return ShownEntry{date, [content, entry = std::move(entry)](WidgetFamily family) { return content(entry, family); }};
        };
        placeholder_ = [shared, shown](const TimelineContext& context) { return shown(shared->placeholder(context)); };
        snapshot_ = [shared, shown](const TimelineContext& context) {
            ShownEntry result;
            shared->getSnapshot(context, [&](Entry entry) { result = shown(std::move(entry)); });
            return result;
        };
        timeline_ = [shared, shown](const TimelineContext& context) {
            ShownTimeline result;
            shared->getTimeline(context, [&](Timeline<Entry> timeline) {
                for (auto& entry : timeline.entries) result.entries.push_back(shown(std::move(entry)));
                result.policy = timeline.policy;
            });
            return result;
        };
    }

    StaticConfiguration& configurationDisplayName(std::string name) { displayName_ = std::move(name); return *this; }
    StaticConfiguration& description(std::string text) { description_ = std::move(text); return *this; }
    StaticConfiguration& supportedFamilies(std::vector<WidgetFamily> families) { families_ = std::move(families); return *this; }
    StaticConfiguration& containerBackground(ui::Color color) { background_ = color; return *this; }

    const std::string& kind() const { return kind_; }
    const std::string& displayName() const { return displayName_; }
    const std::string& descriptionText() const { return description_; }
    const std::vector<WidgetFamily>& families() const { return families_; }
    const ui::Color& background() const { return background_; }

    // The provider's answers; each completion the provider calls is taken, so a provider that
    // answers asynchronously must answer before returning (ours all do).
    ShownEntry placeholder(const TimelineContext& context) const { return placeholder_(context); }
    ShownEntry snapshot(const TimelineContext& context) const { return snapshot_(context); }
    ShownTimeline timeline(const TimelineContext& context) const { return timeline_(context); }

private:
    std::string kind_, displayName_, description_;
    std::vector<WidgetFamily> families_{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge};
    ui::Color background_ = ui::Color::white();
    std::function<ShownEntry(const TimelineContext&)> placeholder_, snapshot_;
    std::function<ShownTimeline(const TimelineContext&)> timeline_;
};

// A control: one button that runs an intent, labelled with a title and a named symbol.
class StaticControlConfiguration {
public:
    StaticControlConfiguration(std::string kind, intents::AnyIntent action, std::string title, std::string systemImage)
        : kind_(std::move(kind)), action_(std::move(action)), title_(std::move(title)), systemImage_(std::move(systemImage)) {}

    StaticControlConfiguration& displayName(std::string name) { displayName_ = std::move(name); return *this; }
    StaticControlConfiguration& description(std::string text) { description_ = std::move(text); return *this; }

    const std::string& kind() const { return kind_; }
    const intents::AnyIntent& action() const { return action_; }
    const std::string& title() const { return title_; }
    const std::string& systemImage() const { return systemImage_; }
    const std::string& descriptionText() const { return description_; }
    // The control as the system draws it: its button.
    ui::View view() const;

private:
    std::string kind_;
    intents::AnyIntent action_;
    std::string title_, systemImage_, displayName_, description_;
};

using BundleMember = std::variant<StaticConfiguration, StaticControlConfiguration, ActivityConfiguration>;

}  // namespace velmarin::widgets
