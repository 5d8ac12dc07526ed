#pragma once
// AppSection: the fifteen sections of the application with their raw values, Vietnamese titles and
// named symbols, the tab bar's order and the sidebar's groups; VLActivity: the user-activity types the
// study, skim and saved screens advertise; and the rules by which the outside world selects a
// section: a URL of the "velmarin" scheme (its host only, compared exactly), a continued user activity
// and a tap on a card notification. Constant data and pure functions. Thread safety: any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmarin {

enum class AppSection {
    study, skim, course, exam, progress, dictionary, saved, reader, comprehension, dialogue, pronunciation,
    writer, worksheet, games, settings,
};

// Declaration order, as the platform's allCases.
extern const std::array<AppSection, 15> kAllAppSections;

std::string_view rawValue(AppSection section);  // also its id
std::string_view title(AppSection section);
std::string_view symbol(AppSection section);
// Exactly the fifteen raw values (letter case included).
std::optional<AppSection> appSectionFromRaw(std::string_view raw);

// The tab bar's order: all fifteen; dictionary and saved come before exam and progress.
const std::vector<AppSection>& iOSTabs();
// The sidebar of the regular width: (group title, sections) in order; every section in one group.
const std::vector<std::pair<std::string, std::vector<AppSection>>>& macSidebarGroups();

// The application identifier that prefixes the user-activity types.
inline constexpr std::string_view kAppIdentifier = "app.velmarin";

namespace VLActivity {
extern const std::string study;  // "<application identifier>.study"
extern const std::string rapid;
extern const std::string saved;
}  // namespace VLActivity

// The activity type of an opened item of the system's search index (the Spotlight stand-in's).
inline constexpr std::string_view kSpotlightActivityType = "app.velmarin.spotlight-item";

// The section an opened URL selects: by its host alone, "study", "rapid" (skim) or "saved";
// nothing for another host or no host. Scheme, path, query and the rest are not read.
std::optional<AppSection> sectionForURL(std::string_view url);
// The section a continued user activity selects: a Spotlight item or one of the three VLActivity types.
std::optional<AppSection> sectionForActivity(std::string_view activityType);
// The item key carried by a card-notification tap ("itemKey", a string), or none.
std::optional<std::string> tappedItemKey(const nlohmann::json& userInfo);

}  // namespace velmarin
