/*
 * Tests the worksheet helpers: splitting a kanji list into pages of five with at least one page,
 * reading one page by index, and the texts built for screen and print. That covers titles, page
 * labels, the Han-Viet reading line and the PDF file name. Each test builds its input with the two
 * small factories below and checks results one case at a time under SCOPED_TRACE.
 */
#include "worksheet/Worksheet.h"

#include <gtest/gtest.h>

namespace velmarin::worksheet {
namespace {

// Each kanji gets a distinct character, "k0" to "k{count-1}", so the order check below can tell
// where each one landed.
std::vector<KanjiDTO> kanjis(std::size_t count) {
    std::vector<KanjiDTO> list(count);
    for (std::size_t i = 0; i < count; ++i) list[i].ch = "k" + std::to_string(i);
    return list;
}

// The character is fixed; only the readings vary between cases.
KanjiDTO withReadings(std::vector<std::string> readings) {
    KanjiDTO kanji;
    kanji.ch = "日";
    kanji.hanViet = std::move(readings);
    return kanji;
}

TEST(WorksheetPages, FiveKanjiToAPageAndAlwaysOnePage) {
    struct Case {
        std::size_t count;
        std::int64_t pages;
        std::size_t lastPageSize;
    };
    // An empty list still makes one page, holding 0 kanji. Six kanji make 5 + 1, so two pages with
    // one on the last. Fifty kanji fill exactly ten pages of five.
    for (const Case& c : {Case{0, 1, 0}, Case{5, 1, 5}, Case{6, 2, 1}, Case{50, 10, 5}}) {
        SCOPED_TRACE(c.count);
        const auto list = kanjis(c.count);
        EXPECT_EQ(totalPages(c.count), c.pages);
        const auto all = pages(list);
        // ASSERT rather than EXPECT, since all.back() below needs a non-empty result.
        ASSERT_EQ(static_cast<std::int64_t>(all.size()), c.pages);
        EXPECT_EQ(all.back().size(), c.lastPageSize);
        std::size_t seen = 0;
        for (const auto& page : all)
            for (const auto& kanji : page) EXPECT_EQ(kanji.ch, list[seen++].ch);  // every kanji once, in order
        EXPECT_EQ(seen, c.count);
    }
}

TEST(WorksheetPages, APageBeyondTheDataIsEmpty) {
    const auto list = kanjis(6);
    // Page indices are zero-based: index 1 of six kanji holds only the sixth.
    EXPECT_EQ(pageKanjis(list, 1).size(), 1u);
    EXPECT_TRUE(pageKanjis(list, 2).empty());  // a shorter reload leaves the preview on such a page
    // A negative index yields an empty page rather than failing.
    EXPECT_TRUE(pageKanjis(list, -1).empty());
}

TEST(WorksheetTexts, HeadersAndLabels) {
    EXPECT_EQ(screenTitle("N5"), "Phiếu luyện viết N5");
    EXPECT_EQ(screenSubtitle(15), "Bố cục 5 chữ/trang · 15 chữ · lưới Mễ tự cách");
    // pageLabel adds one to a zero-based index, while pageNumber below prints its first argument
    // as given.
    EXPECT_EQ(pageLabel(0, 10), "1/10");
    EXPECT_EQ(pageTitle("N4"), "Phiếu Luyện Viết Cấp Độ N4");
    EXPECT_EQ(pageNumber(1, 10), "Trang 1 / 10");
}

// A stored level that names no level (a hand-edited settings file) is never printed as one.
TEST(WorksheetTexts, ALevelThatIsNotN5ToN1IsLeftOutOfTheTitles) {
    // Matching is exact: lower case, a trailing space, markup, an unknown number or empty text all
    // fail it.
    for (const char* level : {"a/b", "n5", "N6", "", "N5 ", "<b>N5</b>"}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(screenTitle(level), "Phiếu luyện viết");
        EXPECT_EQ(pageTitle(level), "Phiếu Luyện Viết");
    }
    EXPECT_EQ(screenTitle("N1"), "Phiếu luyện viết N1");
}

TEST(WorksheetTexts, HanVietLineTakesTwoReadingsUpperCased) {
    EXPECT_EQ(hanVietLine(withReadings({})), "");
    EXPECT_EQ(hanVietLine(withReadings({"nhật"})), "NHẬT");
    // Only the first two readings are kept, joined by ", " and upper-cased including Vietnamese
    // diacritics.
    EXPECT_EQ(hanVietLine(withReadings({"nhật", "nhựt", "ngày"})), "NHẬT, NHỰT");
    // A reading that is not valid UTF-8 is dropped before counting, so the next reading takes its
    // place.
    EXPECT_EQ(hanVietLine(withReadings({"\xff\xfe", "đại"})), "ĐẠI");  // a broken reading is left out
}

TEST(WorksheetTexts, OnlyAKnownLevelNamesTheFile) {
    EXPECT_EQ(pdfFileName("N5"), "velmarin-luyenviet-N5.pdf");
    EXPECT_EQ(pdfFileName("N1"), "velmarin-luyenviet-N1.pdf");
    // An unknown level gives no name at all, so text such as "../N5" never reaches a file path.
    for (const char* level : {"", "N6", "n5", "../N5", "N5/../../x"}) EXPECT_FALSE(pdfFileName(level)) << level;
}

}  // namespace
}  // namespace velmarin::worksheet
