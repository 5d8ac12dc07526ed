/*
 * Writes a search index file with FileSearchIndex, then runs the search command and item lookup
 * against it, checking the output, exit status and error text. Status 0 prints one tab-separated
 * line per match, 1 means nothing matched, and 2 refuses empty or blank text. A file that cannot
 * be read as an index is moved aside and read as empty. A very long search text is shortened in
 * the message that quotes it.
 */
#include "shell/entry/SearchCommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "TempFolder.h"
#include "spotlight/SpotlightIndexer.h"
#include "system/search/FileSearchIndex.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using Kind = SavedItemsStore::Kind;

TEST(SearchCommand, PrintsTheItemsTheTextFinds) {
    vt::TempFolder folder;
    const auto file = folder / "search_index.json";
    {
        platform::FileSearchIndex index(file);
        index.indexItems({
            SpotlightIndexer::searchableItem({Kind::vocab, "42", "猫", "ねこ", "con mèo", "N5", std::nullopt, {}}),
            SpotlightIndexer::searchableItem({Kind::grammar, "g1", "〜*たい?", "", "muốn [làm]", "N5", "ghi chú", {}}),
        });
    }
    struct Case {
        std::string text;
        int status;
        std::string out;
    };
    // Each output line is kind:id, term, and then reading and meaning joined by " · "; the grammar
    // item has no reading, so its meaning and note are joined instead. The search ignores case and
    // accents, and characters such as * ? [ ] match only literally: "*たい?" and "[làm]" find the
    // item, while ".*" and "m[uư]" find nothing.
    const Case cases[] = {
        {"Con Meo", 0, "vocab:42\t猫\tねこ · con mèo\n"},
        {"ngu phap", 0, "grammar:g1\t〜*たい?\tmuốn [làm] · ghi chú\n"},
        {"*たい?", 0, "grammar:g1\t〜*たい?\tmuốn [làm] · ghi chú\n"},
        {"[làm]", 0, "grammar:g1\t〜*たい?\tmuốn [làm] · ghi chú\n"},
        {".*", 1, ""},
        {"m[uư]", 1, ""},
        {"con chó", 1, ""},
        {"", 2, ""},
        {"  ", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out, err;
        EXPECT_EQ(runSearch(file, c.text, out, err), c.status);
        EXPECT_EQ(out.str(), c.out);
        // The error stream stays empty exactly when the search succeeds; statuses 1 and 2 always
        // write a message.
        EXPECT_EQ(err.str().empty(), c.status == 0);
    }
    std::ostringstream err;
    EXPECT_EQ(findSearchItem(file, "vocab:42", err), true);
    // Lookup needs the whole identifier, so "vocab:4" does not find "vocab:42".
    EXPECT_EQ(findSearchItem(file, "vocab:4", err), false);
    EXPECT_EQ(err.str(), "");
}

// A damaged index is set aside (as every store sets aside a file it cannot read) and read as empty,
// with a line that says so rather than the parser's own message.
TEST(SearchCommand, ADamagedIndexIsSetAsideAndReadAsEmpty) {
    vt::TempFolder folder;
    const auto file = folder / "search_index.json";
    vt::writeText(file, "{broken");
    std::ostringstream out, err;
    EXPECT_EQ(runSearch(file, "meo", out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("velmarin: chỉ mục tìm kiếm bị hỏng, đã để sang một bên; coi như chưa có mục nào"),
              std::string::npos) << err.str();
    EXPECT_NE(err.str().find("velmarin: không tìm thấy mục nào khớp với \"meo\""), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("parse"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(file));
    // Exactly one file in the folder must still hold the broken content, so it was moved aside
    // once and not deleted.
    std::size_t aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (vt::readText(entry.path()) == "{broken") ++aside;
    EXPECT_EQ(aside, 1u) << "kept for a look";

    vt::writeText(file, R"([{"id": 1}])");  // an element that is not an item
    std::ostringstream again;
    EXPECT_EQ(findSearchItem(file, "vocab:42", again), false);
    EXPECT_NE(again.str().find("chỉ mục tìm kiếm bị hỏng"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SearchCommand, ALongTextIsCutInTheMessage) {
    vt::TempFolder folder;
    const auto file = folder / "search_index.json";
    // 100 KiB of 'a' yields no match, and the quoted text in the message is cut so that the whole
    // error stays under 200 bytes.
    const std::string text = std::string(100 * 1024, 'a');
    std::ostringstream out, err;
    EXPECT_EQ(runSearch(file, text, out, err), 1);
    EXPECT_NE(err.str().find("không tìm thấy mục nào khớp với \"aaaa"), std::string::npos);
    EXPECT_LT(err.str().size(), 200u);
}
