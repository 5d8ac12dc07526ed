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
        EXPECT_EQ(err.str().empty(), c.status == 0);
    }
    EXPECT_EQ(findSearchItem(file, "vocab:42"), true);
    EXPECT_EQ(findSearchItem(file, "vocab:4"), false);
}

TEST(SearchCommand, AnUnreadableIndexIsReportedAndLeftForTheApplication) {
    vt::TempFolder folder;
    const auto file = folder / "search_index.json";
    vt::writeText(file, "{broken");
    std::ostringstream out, err;
    EXPECT_EQ(runSearch(file, "meo", out, err), 1);
    EXPECT_NE(err.str().find("không đọc được chỉ mục tìm kiếm"), std::string::npos);
    EXPECT_EQ(vt::readText(file), "{broken") << "the application's index sets it aside, not a reader";
    EXPECT_FALSE(findSearchItem(file, "vocab:42"));
}
