/*
 * Tests the app's intents and shortcuts, both called directly and through runVelmarinIntent, the
 * command-line entry. The run helper feeds that entry string streams and an opener that records
 * each URL instead of opening it. The tests cover the due count read from the widget snapshot, the
 * three opening intents and their links, and the four shortcuts with their phrase matching. They
 * also cover refusal of unknown input with status 2, and a desktop entry whose actions must mirror
 * the shortcuts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "../../../widget/WidgetFiles.h"
#include "shell/design/AppIcon.h"
#include "shell/entry/IntentCommands.h"
#include "shell/intents/VelmarinIntents.h"

using namespace velmarin;
namespace vt = velmarin::testing;

namespace {

// Holds the exit status, both output streams and every URL the command handed to the opener.
struct Ran {
    int status = 0;
    std::string out, err;
    std::vector<std::string> opened;
};

Ran run(const std::vector<std::string>& arguments) {
    Ran ran;
    std::ostringstream out, err;
    // The opener always reports success, so the command's own handling of a URL is what the tests
    // see.
    ran.status = runVelmarinIntent(arguments, {out, err, [&](const std::string& url) -> Expected<void> {
                                                   ran.opened.push_back(url);
                                                   return {};
                                               }});
    ran.out = out.str();
    ran.err = err.str();
    return ran;
}

}  // namespace

TEST(DueCountIntent, CountsEveryCardOfTheSnapshot) {
    // cards in the snapshot (none: no file) → value and dialog
    const std::vector<std::tuple<std::optional<int>, std::string, std::string>> cases{
        {12, "12", "Bạn có 12 thẻ đến hạn."},
        {1, "1", "Bạn có 1 thẻ đến hạn."},
        {std::nullopt, "0", "Không có thẻ nào đến hạn \u2014 nghỉ ngơi thôi!"},
    };
    for (const auto& [cards, value, dialog] : cases) {
        SCOPED_TRACE(value);
        // Each case builds its own WidgetFiles; the nullopt case writes no snapshot and expects a
        // count of 0.
        vt::WidgetFiles files;
        if (cards) PassiveSnapshot::write(vt::widgetCards(*cards), PassiveSnapshot::kCardLimit);
        EXPECT_EQ(DueCountIntent{}.perform(), (intents::IntentResult{.value = value, .dialog = dialog}));
        // The command prints the dialog line first and the value on the line after it.
        EXPECT_EQ(run({"DueCountIntent"}).out, dialog + "\n" + value + "\n");
    }
    // A snapshot that is not JSON reads as no cards rather than as a failure.
    vt::WidgetFiles unreadable;
    vt::writeText(unreadable.snapshot, "{not json");
    EXPECT_EQ(DueCountIntent{}.perform().value, "0");
}

TEST(VelmarinIntents, TheOpeningIntentsHandTheirLinkToTheSystem) {
    struct Case {
        intents::AnyIntent intent;
        const char* title;
        const char* url;
    };
    // Each opening intent's result carries only a link, and running it by name passes that link to
    // the opener exactly once.
    const Case cases[] = {{intents::AnyIntent::of(OpenStudyIntent{}), "Ôn tập", "velmarin://study"},
                          {intents::AnyIntent::of(OpenRapidIntent{}), "Lướt nhanh", "velmarin://rapid"},
                          {intents::AnyIntent::of(OpenSavedIntent{}), "Mở Đã lưu", "velmarin://saved"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intent.name());
        EXPECT_EQ(c.intent.title(), c.title);
        EXPECT_TRUE(c.intent.openAppWhenRun());
        EXPECT_EQ(c.intent.perform(), (intents::IntentResult{.openURL = c.url}));
        const auto ran = run({c.intent.name()});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.opened, std::vector<std::string>{c.url});
    }
    // DueCountIntent's title and openAppWhenRun are static members, read here without building an
    // intent.
    EXPECT_EQ(DueCountIntent::title, "Số thẻ đến hạn");
    EXPECT_FALSE(DueCountIntent::openAppWhenRun);
}

TEST(VelmarinShortcuts, FourShortcutsWhosePhrasesEndWithTheName) {
    const auto shortcuts = VelmarinShortcuts::appShortcuts();
    ASSERT_EQ(shortcuts.size(), 4u);
    struct Expected {
        const char* intent;
        std::size_t phrases;
        const char* shortTitle;
        const char* symbol;
    };
    const Expected expected[] = {{"OpenStudyIntent", 3, "Ôn tập", "rectangle.stack"},
                                 {"OpenRapidIntent", 2, "Lướt nhanh", "forward.frame.fill"},
                                 {"OpenSavedIntent", 2, "Đã lưu", "bookmark.fill"},
                                 {"DueCountIntent", 2, "Thẻ đến hạn", "rectangle.stack.badge.minus"}};
    // The shortcuts come in a fixed order, and the expected table is indexed by the same position.
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        SCOPED_TRACE(expected[i].intent);
        EXPECT_EQ(shortcuts[i].intent.name(), expected[i].intent);
        EXPECT_EQ(shortcuts[i].phrases.size(), expected[i].phrases);
        EXPECT_EQ(shortcuts[i].shortTitle, expected[i].shortTitle);
        EXPECT_EQ(shortcuts[i].systemImage, expected[i].symbol);
        for (const auto& phrase : shortcuts[i].phrases) {
            EXPECT_TRUE(phrase.ends_with(" ")) << phrase;
            // Every phrase ends in a space, and phraseText appends the application name: "Mở đã
            // lưu trong " becomes "Mở đã lưu trong Velmarin".
            EXPECT_EQ(intents::phraseText(phrase, VelmarinShortcuts::applicationName), phrase + "Velmarin");
        }
    }
    EXPECT_EQ(shortcuts[2].phrases[0], "Mở đã lưu trong ");
    EXPECT_EQ(VelmarinShortcuts::shortcutTileColor(), ui::Color::rgb(1.0, 0.231, 0.188));
}

TEST(VelmarinShortcuts, TheListingNamesEveryShortcutWithItsPhrasesEndingInVelmarin) {
    std::ostringstream out;
    listShortcuts(out);
    // Each shortcut is listed as "short title (symbol): intent", followed by its phrases indented
    // two spaces with the name appended; the phrase counts 3, 2, 2, 2 match the table above.
    EXPECT_EQ(out.str(),
              "Ôn tập (rectangle.stack): OpenStudyIntent\n"
              "  Ôn tập trong Velmarin\n  Học thẻ trong Velmarin\n  Review in Velmarin\n"
              "Lướt nhanh (forward.frame.fill): OpenRapidIntent\n"
              "  Lướt nhanh trong Velmarin\n  Lướt từ trong Velmarin\n"
              "Đã lưu (bookmark.fill): OpenSavedIntent\n"
              "  Mở đã lưu trong Velmarin\n  Từ đã lưu trong Velmarin\n"
              "Thẻ đến hạn (rectangle.stack.badge.minus): DueCountIntent\n"
              "  Bao nhiêu thẻ đến hạn trong Velmarin\n  Thẻ đến hạn trong Velmarin\n");
}

TEST(VelmarinShortcuts, APhraseRunsItsShortcutExactlyAfterNormalisation) {
    vt::WidgetFiles files;
    // phrase → intent run (empty: refused)
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Ôn tập trong Velmarin", "velmarin://study"},
        {"O\u0302n ta\u0323\u0302p trong Velmarin", "velmarin://study"},  // decomposed accents
        {"Từ đã lưu trong Velmarin", "velmarin://saved"},
        {"Review in Velmarin", "velmarin://study"},
        {"ôn tập trong Velmarin", ""},   // letter case counts
        {"Ôn tập trong Velmarin ", ""},  // so does a trailing space
        {"Ôn tập trong ", ""},
        {"\xff", ""},
    };
    for (const auto& [phrase, url] : cases) {
        SCOPED_TRACE(phrase);
        const auto ran = run({"--phrase", phrase});
        if (url.empty()) {
            EXPECT_EQ(ran.status, 2);
            EXPECT_TRUE(ran.opened.empty());
            EXPECT_FALSE(ran.err.empty());
        } else {
            EXPECT_EQ(ran.status, 0);
            EXPECT_EQ(ran.opened, std::vector<std::string>{url});
        }
    }
    // No snapshot was written in this test, so the count phrase prints the zero-card dialog.
    const auto counted = run({"--phrase", "Thẻ đến hạn trong Velmarin"});
    EXPECT_EQ(counted.out, "Không có thẻ nào đến hạn \u2014 nghỉ ngơi thôi!\n0\n");
}

TEST(VelmarinIntents, UnknownNamesAndParametersAreRefused) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"NoSuchIntent"}, {"OpenStudyIntent", "url=velmarin://rapid"}, {"DueCountIntent", "limit=3"}, {"--phrase"}}) {
        SCOPED_TRACE(arguments.front());
        const auto ran = run(arguments);
        EXPECT_EQ(ran.status, 2);
        EXPECT_TRUE(ran.opened.empty());
        // A refusal opens nothing and prints nothing to the output stream.
        EXPECT_TRUE(ran.out.empty());
    }
}

TEST(VelmarinDesktopEntry, OffersTheShortcutsAsActionsNamedByTheirShortTitles) {
    std::ifstream file(VELMARIN_DESKTOP_ENTRY);
    ASSERT_TRUE(file) << VELMARIN_DESKTOP_ENTRY;
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::string line, group;
    // Reads the entry as key=value lines in bracketed groups, skipping blank lines and lines
    // starting with '#'.
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Drops the first and last characters, which assumes the header line ends with ']'.
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const auto equals = line.find('=');
        // Any other line must contain '='; it is split at the first '=', so a value may contain
        // further ones.
        ASSERT_NE(equals, std::string::npos) << line;
        groups[group][line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::string actions;
    for (const auto& shortcut : VelmarinShortcuts::appShortcuts()) {
        const auto name = shortcut.intent.name();
        // The expected Actions value is each intent name followed by ';', in shortcut order, with
        // a trailing ';'.
        actions += name + ";";
        SCOPED_TRACE(name);
        // A missing group comes back as an empty map, so at() throws and the test fails.
        const auto& action = groups["Desktop Action " + name];
        EXPECT_EQ(action.at("Name"), shortcut.shortTitle);
        EXPECT_EQ(action.at("Exec"), "velmarin intent " + name);
    }
    EXPECT_EQ(groups["Desktop Entry"]["Actions"], actions);
    EXPECT_EQ(groups["Desktop Entry"]["Name"], "Velmarin");
    // The icon is the application's own, installed with the entry under the name it gives.
    EXPECT_EQ(groups["Desktop Entry"]["Icon"], "velmarin");
    std::ifstream icon(VELMARIN_DESKTOP_ICON);
    ASSERT_TRUE(icon) << VELMARIN_DESKTOP_ICON;
    // The installed icon must match appIconSvg() byte for byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(icon), {}), appIconSvg());
    EXPECT_EQ(groups.size(), 5u);  // the entry and one group per action, nothing stale
}
