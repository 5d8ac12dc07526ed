/*
 * Tests worksheet export end to end: exportPdf writes a PDF into a folder, and the test reads it
 * back through poppler's pdfinfo, pdftotext and pdffonts, run through a shell pipe, to check page
 * count, page size, visible text and font embedding. It also checks that a bad level or a folder
 * that cannot be made gives an error, and that pageSvg draws one page as vectors. The tools must
 * be on the path; otherwise their output is empty and the checks fail.
 */
#include "worksheet/WorksheetFiles.h"

#include "worksheet/Worksheet.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace velmarin::worksheet {
namespace {

namespace fs = std::filesystem;

// What a poppler tool prints about the file.
std::string run(const std::string& command) {
    std::string output;
    // pclose as the deleter closes the pipe on every return; if popen fails the output is simply
    // empty.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return output;
    std::array<char, 4096> buffer{};
    while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), read);
    return output;
}

// The value of a "Name:   value" line of pdfinfo's report.
std::string field(const std::string& report, const std::string& name) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 matches only lines that start with name; "Pages:          10" with
        // name "Pages:" yields "10", and a line with nothing after the name yields an empty
        // string.
        if (line.rfind(name, 0) != 0) continue;
        const auto start = line.find_first_not_of(' ', name.size());
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

std::vector<KanjiDTO> fiftyKanji() {
    // 50 distinct characters from 一 on, each with one reading with diacritics.
    std::vector<KanjiDTO> list;
    for (char32_t code = 0x4E00; list.size() < 50; ++code) {
        KanjiDTO kanji;
        // Builds the three-byte UTF-8 form, which fits this range: 0x4E00 gives E4 B8 80;
        // consecutive codes keep all 50 distinct.
        kanji.ch = {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
        kanji.hanViet = {"nhật"};
        list.push_back(kanji);
    }
    return list;
}

TEST(WorksheetFiles, ThePdfHasAPagePerFiveKanjiAtThePagesSizeWithItsFontsEmbedded) {
    testing::TempFolder folder;
    const auto kanjis = fiftyKanji();
    const auto file = exportPdf(kanjis, "N5", folder.path());
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(*file, folder / "velmarin-luyenviet-N5.pdf");

    const std::string info = run("pdfinfo '" + file->string() + "'");
    // Fifty kanji at five per page make ten pages.
    EXPECT_EQ(field(info, "Pages:"), "10") << info;
    EXPECT_EQ(field(info, "Page size:"), "794 x 1123 pts") << info;

    const std::string firstPage = run("pdftotext -f 1 -l 1 '" + file->string() + "' -");
    EXPECT_NE(firstPage.find("Trang 1 / 10"), std::string::npos) << firstPage;
    EXPECT_NE(firstPage.find("Phiếu Luyện Viết Cấp Độ N5"), std::string::npos);
    EXPECT_NE(firstPage.find("NHẬT"), std::string::npos);
    EXPECT_NE(firstPage.find(kanjis.front().ch), std::string::npos);
    const std::string lastPage = run("pdftotext -f 10 -l 10 '" + file->string() + "' -");
    EXPECT_NE(lastPage.find(kanjis.back().ch), std::string::npos);

    const std::string fonts = run("pdffonts '" + file->string() + "'");
    std::istringstream lines(fonts);
    std::string line;
    int listed = 0;
    for (int index = 0; std::getline(lines, line); ++index) {
        // The first two lines of pdffonts' output are the table's heading; each later non-empty
        // line is one font and must carry " yes ".
        if (index < 2 || line.empty()) continue;  // the table's heading
        ++listed;
        EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << line;
    }
    EXPECT_GT(listed, 0) << fonts;
}

TEST(WorksheetFiles, NoFileForAnUnknownLevelOrAFolderThatCannotBeWritten) {
    testing::TempFolder folder;
    const auto kanjis = fiftyKanji();
    // A level containing a path step is refused with code "level" before anything is written, so
    // the folder stays empty.
    const auto refused = exportPdf(kanjis, "../N5", folder.path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "level");
    EXPECT_TRUE(fs::is_empty(folder.path()));

    std::ofstream(folder / "plain-file") << "x";
    // A folder cannot be made under a regular file, so the export fails; only the failure is
    // checked, not its code.
    const auto unwritable = exportPdf(kanjis, "N5", folder / "plain-file" / "inside");
    EXPECT_FALSE(unwritable);
}

TEST(WorksheetFiles, ThePreviewIsOnePageOfVectors) {
    const auto page = pageSvg(pageKanjis(fiftyKanji(), 0), "N5", 1, 10);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_NE(page->find("<svg"), std::string::npos);
    EXPECT_NE(page->find("width=\"794"), std::string::npos);
    EXPECT_NE(page->find("height=\"1123"), std::string::npos);
    EXPECT_EQ(page->find("<image"), std::string::npos);  // nothing rasterised
}

}  // namespace
}  // namespace velmarin::worksheet
