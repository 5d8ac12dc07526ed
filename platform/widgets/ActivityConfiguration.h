#pragma once
// ActivityConfiguration: how an extension draws the live activities of one attributes type: the
// lock-screen panel with its background tint and action colour, and the island's presentations
// (expanded leading, trailing and bottom regions, compact leading and trailing, minimal) with the
// island's widget URL and keyline tint.
// The system hands it an activity as stored (LiveActivity); the attributes and the content state are
// decoded with the attributes type's own coders (`fromJson` of Attributes and Attributes::ContentState).
// An activity that does not decode is not drawn: draw() answers the reason.
// Thread safety: values; draw on the main actor.

#include <functional>
#include <string>

#include "system/Error.h"
#include "system/activities/ActivityCenter.h"
#include "ui/View.h"

namespace velmarin::widgets {

struct ActivityPresentations {
    ui::View lockScreen;
    ui::Color lockScreenBackgroundTint;
    ui::Color lockScreenActionForeground;
    ui::View expandedLeading, expandedTrailing, expandedBottom;
    ui::View compactLeading, compactTrailing;
    ui::View minimal;
    std::string islandURL;  // empty: none
    ui::Color keylineTint;
};

template <class Attributes>
struct ActivityViewContext {
    Attributes attributes;
    typename Attributes::ContentState state;
};

class ActivityConfiguration {
public:
    template <class Attributes>
    static ActivityConfiguration of(std::function<ActivityPresentations(const ActivityViewContext<Attributes>&)> content) {
        return ActivityConfiguration(std::string(Attributes::kType), [content](const platform::LiveActivity& activity)
                                                                         -> Expected<ActivityPresentations> {
            auto attributes = Attributes::fromJson(activity.attributes);
            if (!attributes) return tl::unexpected(attributes.error());
            auto state = Attributes::ContentState::fromJson(activity.content);
            if (!state) return tl::unexpected(state.error());
            return content(ActivityViewContext<Attributes>{std::move(*attributes), std::move(*state)});
        });
    }

    const std::string& attributesType() const { return type_; }
    Expected<ActivityPresentations> draw(const platform::LiveActivity& activity) const { return draw_(activity); }

private:
    ActivityConfiguration(std::string type, std::function<Expected<ActivityPresentations>(const platform::LiveActivity&)> draw)
        : type_(std::move(type)), draw_(std::move(draw)) {}

    std::string type_;
    std::function<Expected<ActivityPresentations>(const platform::LiveActivity&)> draw_;
};

}  // namespace velmarin::widgets
