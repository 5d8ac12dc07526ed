/*
 * Checks the AppSection tables against fixed expectations: each section's raw string, title and
 * symbol in declaration order, exact raw-string parsing, the iOS tab order, the macOS sidebar
 * grouping, URL and activity lookups, notification payload keys, and that each symbol resolves to
 * an icon file. The tests share no state. Each one calls the free functions of
 * shell/flow/AppSection.h directly and compares their results with literal values.
 */
#include "shell/flow/AppSection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "ui/Symbols.h"

namespace velmarin {
namespace {

TEST(AppSection, RawValuesTitlesAndSymbolsInDeclarationOrder) {
    // One row of expected values per section. The table must follow the order of kAllAppSections,
    // because row i is compared with kAllAppSections[i].
    struct Case { AppSection section; const char *raw, *title, *symbol; };
    const Case cases[] = {
        {AppSection::study, "study", "Ôn tập", "rectangle.stack"},
        {AppSection::skim, "skim", "Lướt nhanh", "forward.frame.fill"},
        {AppSection::course, "course", "Lộ trình", "map"},
        {AppSection::exam, "exam", "Luyện thi", "doc.text.magnifyingglass"},
        {AppSection::progress, "progress", "Tiến độ", "chart.bar.fill"},
        {AppSection::dictionary, "dictionary", "Tra cứu", "character.book.closed"},
        {AppSection::saved, "saved", "Đã lưu", "bookmark.fill"},
        {AppSection::reader, "reader", "Đọc hiểu", "book"},
        {AppSection::comprehension, "comprehension", "Nghe hiểu", "ear"},
        {AppSection::dialogue, "dialogue", "Kaiwa", "bubble.left.and.bubble.right"},
        {AppSection::pronunciation, "pronunciation", "Phát âm", "mic"},
        {AppSection::writer, "writer", "Luyện viết", "pencil.and.scribble"},
        {AppSection::worksheet, "worksheet", "Bài tập", "square.and.pencil"},
        {AppSection::games, "games", "Trò chơi", "gamecontroller"},
        {AppSection::settings, "settings", "Cài đặt", "gearshape"},
    };
    // This is an ASSERT rather than an EXPECT because the loop below indexes kAllAppSections by
    // the table's size. A shorter enum list would otherwise be read out of range.
    ASSERT_EQ(std::size(cases), kAllAppSections.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(kAllAppSections[i], c.section);
        EXPECT_EQ(rawValue(c.section), c.raw);
        EXPECT_EQ(title(c.section), c.title);
        EXPECT_EQ(symbol(c.section), c.symbol);
        // Round trip: parsing a section's own raw value must give that section back.
        EXPECT_EQ(appSectionFromRaw(c.raw), c.section);
    }
    // Parsing folds no case, trims no spaces and takes no aliases. "rapid", which URLs and
    // activities map to skim below, is rejected here.
    for (const char* other : {"Study", "STUDY", "", " study", "rapid"}) EXPECT_EQ(appSectionFromRaw(other), std::nullopt) << other;
}

TEST(AppSection, TabOrderAndSidebarGroupsHoldEverySectionOnce) {
    using enum AppSection;
    // The tab order is not the declaration order: dictionary and saved come before exam and
    // progress.
    EXPECT_EQ(iOSTabs(), (std::vector<AppSection>{study, skim, course, dictionary, saved, exam, progress, reader,
                                                  comprehension, dialogue, pronunciation, writer, worksheet, games,
                                                  settings}));
    std::vector<std::string> titles;
    std::multiset<AppSection> seen;
    // macSidebarGroups yields (title, members) pairs. The multiset keeps duplicates, so a section
    // placed in two groups counts 2 and fails the check below.
    for (const auto& [groupTitle, members] : macSidebarGroups()) {
        titles.push_back(groupTitle);
        seen.insert(members.begin(), members.end());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Học tập", "Tra cứu", "Rèn luyện", "Hệ thống"}));
    EXPECT_EQ(macSidebarGroups()[0].second, (std::vector<AppSection>{study, skim, course, exam, progress}));
    // Across all groups, every section appears exactly once: none is missing and none is repeated.
    for (AppSection section : kAllAppSections) EXPECT_EQ(seen.count(section), 1u) << rawValue(section);
}

TEST(AppSection, UrlsSelectByTheirHostAlone) {
    const std::pair<const char*, std::optional<AppSection>> cases[] = {
        {"velmarin://study", AppSection::study},
        {"velmarin://study/card/42?from=widget#top", AppSection::study},
        {"velmarin://rapid", AppSection::skim},
        {"velmarin://saved", AppSection::saved},
        {"https://saved/anything", AppSection::saved},  // another scheme handed over still counts
        {"velmarin://user:pw@saved:99/x", AppSection::saved},
        {"velmarin://Study", std::nullopt},  // hosts compare with case
        {"velmarin:study", std::nullopt},    // no host
        {"velmarin:///study", std::nullopt},
        {"velmarin://skim", std::nullopt},
        {"study", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(sectionForURL(url), expected) << url;
}

TEST(AppSection, ActivitiesAndNotificationTaps) {
    // Activity types are the app identifier plus a suffix. As with URLs, the "rapid" activity
    // opens skim, and the Spotlight activity type opens saved.
    EXPECT_EQ(VLActivity::study, std::string(kAppIdentifier) + ".study");
    EXPECT_EQ(sectionForActivity(VLActivity::study), AppSection::study);
    EXPECT_EQ(sectionForActivity(VLActivity::rapid), AppSection::skim);
    EXPECT_EQ(sectionForActivity(VLActivity::saved), AppSection::saved);
    EXPECT_EQ(sectionForActivity(kSpotlightActivityType), AppSection::saved);
    EXPECT_EQ(sectionForActivity(std::string(kAppIdentifier) + ".other"), std::nullopt);

    // tappedItemKey returns the "itemKey" field only when it is a JSON string. A null payload, a
    // numeric value or a missing key all give nullopt.
    EXPECT_EQ(tappedItemKey({{"itemKey", "vocab:1"}}), "vocab:1");
    EXPECT_EQ(tappedItemKey(nullptr), std::nullopt);
    EXPECT_EQ(tappedItemKey({{"itemKey", 7}}), std::nullopt);
    EXPECT_EQ(tappedItemKey({{"other", "vocab:1"}}), std::nullopt);
}

// A section whose symbol the icon set cannot draw would show the "?" icon in the tab bar.
TEST(AppSection, EverySymbolHasAnIcon) {
    // Symbols::iconName turns a symbol name into the stem of an SVG file under the lucide-static
    // icons folder. The test checks that each file exists on disk.
    const auto icons = velmarin::ui::nodeModulesFolder() / "lucide-static/icons";
    for (AppSection section : kAllAppSections) {
        const std::string name{symbol(section)};
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::exists(icons / (velmarin::ui::Symbols::iconName(name) + ".svg")));
    }
}

}  // namespace
}  // namespace velmarin

