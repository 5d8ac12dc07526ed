/*
 * Maps each section to its raw value, title and symbol through one table indexed by the
 * enumerator's value. It also holds the fixed tab order, the sidebar grouping and the activity
 * type strings. The selection rules turn outside input into a section: a URL by its host alone, an
 * activity type by exact string comparison, and a notification's JSON by its string itemKey. All
 * lookups are plain comparisons over constant data.
 */
#include "shell/flow/AppSection.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace velmarin {

namespace {

struct SectionInfo {
    std::string_view raw, title, symbol;
};

// Rows follow AppSection's declaration order, since info() indexes by the enumerator's value:
// adding or reordering an enumerator without the same change here gives a section another
// section's row.
constexpr SectionInfo kInfo[] = {
    {"study", "Ôn tập", "rectangle.stack"},
    {"skim", "Lướt nhanh", "forward.frame.fill"},
    {"course", "Lộ trình", "map"},
    {"exam", "Luyện thi", "doc.text.magnifyingglass"},
    {"progress", "Tiến độ", "chart.bar.fill"},
    {"dictionary", "Tra cứu", "character.book.closed"},
    {"saved", "Đã lưu", "bookmark.fill"},
    {"reader", "Đọc hiểu", "book"},
    {"comprehension", "Nghe hiểu", "ear"},
    {"dialogue", "Kaiwa", "bubble.left.and.bubble.right"},
    {"pronunciation", "Phát âm", "mic"},
    {"writer", "Luyện viết", "pencil.and.scribble"},
    {"worksheet", "Bài tập", "square.and.pencil"},
    {"games", "Trò chơi", "gamecontroller"},
    {"settings", "Cài đặt", "gearshape"},
};

// For example, AppSection::saved has value 6 and reads the seventh row, raw "saved".
const SectionInfo& info(AppSection section) { return kInfo[static_cast<std::size_t>(section)]; }

}  // namespace

const std::array<AppSection, 15> kAllAppSections = {
    AppSection::study,  AppSection::skim,          AppSection::course,   AppSection::exam,
    AppSection::progress, AppSection::dictionary,  AppSection::saved,    AppSection::reader,
    AppSection::comprehension, AppSection::dialogue, AppSection::pronunciation, AppSection::writer,
    AppSection::worksheet, AppSection::games,      AppSection::settings,
};

std::string_view rawValue(AppSection section) { return info(section).raw; }
std::string_view title(AppSection section) { return info(section).title; }
std::string_view symbol(AppSection section) { return info(section).symbol; }

// A linear scan over all fifteen values, so "Saved" or " saved" matches nothing.
std::optional<AppSection> appSectionFromRaw(std::string_view raw) {
    for (AppSection section : kAllAppSections)
        if (rawValue(section) == raw) return section;
    return std::nullopt;
}

const std::vector<AppSection>& iOSTabs() {
    using enum AppSection;
    // Built once on the first call; later calls return the same object.
    static const std::vector<AppSection> tabs = {study, skim, course, dictionary, saved, exam, progress, reader,
                                                 comprehension, dialogue, pronunciation, writer, worksheet, games,
                                                 settings};
    return tabs;
}

const std::vector<std::pair<std::string, std::vector<AppSection>>>& macSidebarGroups() {
    using enum AppSection;
    static const std::vector<std::pair<std::string, std::vector<AppSection>>> groups = {
        {"Học tập", {study, skim, course, exam, progress}},
        {"Tra cứu", {dictionary, saved}},
        {"Rèn luyện", {reader, comprehension, dialogue, pronunciation, writer, worksheet}},
        {"Hệ thống", {games, settings}},
    };
    return groups;
}

namespace VLActivity {
// Namespace-scope strings built at start-up, for example "app.velmarin.study"; sectionForActivity
// compares against them.
const std::string study = std::string(kAppIdentifier) + ".study";
const std::string rapid = std::string(kAppIdentifier) + ".rapid";
const std::string saved = std::string(kAppIdentifier) + ".saved";
}  // namespace VLActivity

namespace {

// The host of a URL (RFC 3986): after "scheme:" comes "//authority" or there is no host; the
// authority ends at "/", "?" or "#", and its host follows any "user@" and precedes any ":port".
std::optional<std::string_view> hostOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (char c : url.substr(0, colon))
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    // A URL such as "velmarin:saved" has no authority and therefore no host.
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with('[')) {
        // A bracketed host keeps its brackets; with no ']', npos plus one wraps to zero and the
        // host comes out empty.
        host = host.substr(0, host.find(']') + 1);
    } else if (auto port = host.find(':'); port != std::string_view::npos) {
        host = host.substr(0, port);
    }
    if (host.empty()) return std::nullopt;
    return host;
}

}  // namespace

std::optional<AppSection> sectionForURL(std::string_view url) {
    auto host = hostOf(url);
    if (!host) return std::nullopt;
    if (*host == "study") return AppSection::study;
    if (*host == "rapid") return AppSection::skim;
    if (*host == "saved") return AppSection::saved;
    return std::nullopt;
}

std::optional<AppSection> sectionForActivity(std::string_view activityType) {
    if (activityType == kSpotlightActivityType) return AppSection::saved;
    if (activityType == VLActivity::study) return AppSection::study;
    if (activityType == VLActivity::rapid) return AppSection::skim;
    if (activityType == VLActivity::saved) return AppSection::saved;
    return std::nullopt;
}

std::optional<std::string> tappedItemKey(const nlohmann::json& userInfo) {
    if (!userInfo.is_object()) return std::nullopt;
    auto it = userInfo.find("itemKey");
    // A missing key, or an itemKey holding a number or null, gives none instead of throwing from
    // get.
    if (it == userInfo.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace velmarin
