/*
 * Tests for the exam history store and the JSON form of a single exam result. They cover how
 * percent rounds, which keys the encoder writes and which it requires, newest-first order with a
 * cap of 100, how load merges with results added before it, how a corrupt file is set aside, and
 * how clear deletes the file. Each test works in a temporary folder. A second ExamHistory on the
 * same path reads back what the first one wrote, which acts as a restart.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "models/JsonCoder.h"
#include "stores/ExamHistory.h"
#include "system/DateCoding.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using vt::readText;
using vt::writeText;

namespace {
// Builds a result whose id, seconds and finish time all derive from n, so each n gives a distinct
// id and finish time. For example, n = 3 gives an id ending in 100000000003, 63 seconds, and a
// finish time 1700000000.25 + 3 seconds since 1970. The id is 36 characters long, and the per-task
// map holds one Kanji entry formatted correct/total.
ExamResult result(std::string level, std::int64_t correct, std::int64_t total, int n = 0) {
    return ExamResult{"00000000-0000-4000-8000-" + std::to_string(100000000000LL + n), std::move(level),
                      std::nullopt, correct, total, 60 + n, {{"Kanji", std::to_string(correct) + "/" + std::to_string(total)}},
                      platform::fromSecondsSince1970(1700000000.25 + n)};
}

std::vector<std::string> ids(const std::vector<ExamResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.id);
    return out;
}
}  // namespace

TEST(ExamResult, PercentDropsTheFraction) {
    struct Case { std::int64_t correct, total, percent; };
    // The expected values show that percent truncates: 2/3 gives 66, not 67. A zero or negative
    // total gives 0 instead of being divided by.
    for (const Case& c : {Case{2, 3, 66}, Case{0, 0, 0}, Case{3, 3, 100}, Case{1, -1, 0}})
        EXPECT_EQ(result("N5", c.correct, c.total).percent(), c.percent) << c.correct << "/" << c.total;
}

TEST(ExamResult, JsonKeysAndReviewDates) {
    auto r = result("N3", 2, 3);
    // encode gives back an optional value, and the ASSERT stops the test before a failed encoding
    // is dereferenced.
    auto text = JsonCoder::review().encode(r);
    ASSERT_TRUE(text);
    auto json = nlohmann::json::parse(*text);
    EXPECT_FALSE(json.contains("taskFilter")) << "an absent filter is left out";
    // finishedAt is written as a plain number of seconds since 1970, and the .25 fraction is kept.
    EXPECT_DOUBLE_EQ(json["finishedAt"].get<double>(), 1700000000.25);
    EXPECT_EQ(json["perTask"]["Kanji"], "2/3");
    // Decoding the encoded text must give back a result equal to the original in every field.
    auto back = JsonCoder::review().decode<ExamResult>(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);

    r.taskFilter = "kanji_reading";
    auto withFilter = JsonCoder::review().decode<ExamResult>(*JsonCoder::review().encode(r));
    ASSERT_TRUE(withFilter);
    EXPECT_EQ(withFilter->taskFilter, "kanji_reading");
    // An explicit null taskFilter decodes the same as an absent key.
    json["taskFilter"] = nullptr;
    EXPECT_EQ(JsonCoder::review().decode<ExamResult>(json.dump())->taskFilter, std::nullopt);
    // This json still holds the null taskFilter set above, so the decode failure comes from the
    // missing seconds alone.
    json.erase("seconds");
    EXPECT_FALSE(JsonCoder::review().decode<ExamResult>(json.dump())) << "every other key is required";
}

TEST(ExamHistory, NewestFirstCappedAt100AndTheFileFollows) {
    vt::TempFolder folder;
    const auto file = folder / "velmarin/exam_history.json";
    ExamHistory history(file);
    history.load();
    // This makes 101 adds, with n running from 0 to 100. The cap of 100 drops the first one added
    // (n = 0), so the newest kept is n = 100 and the oldest kept is n = 1. Only ids are compared
    // later, so the correct count passed here does not matter.
    for (int i = 0; i < 101; ++i) history.add(result("N5", i % 4, 3, i));
    EXPECT_EQ(history.count(), 100u);
    // A limit above the count returns every stored result.
    auto all = history.recent(1000);
    EXPECT_EQ(all.front().id, result("N5", 0, 3, 100).id);
    EXPECT_EQ(all.back().id, result("N5", 0, 3, 1).id) << "the oldest is gone";

    // A second instance with no explicit save reads the same list, which shows that add alone
    // wrote the file.
    ExamHistory restarted(file);
    restarted.load();
    EXPECT_EQ(restarted.recent(1000), all);
    auto json = nlohmann::json::parse(readText(file));
    ASSERT_TRUE(json.is_array());
    // Dates in the file are numbers, matching the encoder's fractional seconds.
    EXPECT_TRUE(json[0]["finishedAt"].is_number());
}

TEST(ExamHistory, LoadKeepsAnOversizedFileWholeAndAddTrims) {
    vt::TempFolder folder;
    const auto file = folder / "exam_history.json";
    std::vector<ExamResult> many;
    // The file holds 150 results in order n = 0 to 149. It is written directly, so the store never
    // trimmed it.
    for (int i = 0; i < 150; ++i) many.push_back(result("N4", 1, 2, i));
    writeText(file, *JsonCoder::review().encode(many));
    ExamHistory history(file);
    history.load();
    EXPECT_EQ(history.count(), 150u);
    // recent returns the first elements of the stored array exactly as the file lists them. The
    // file's order is therefore taken as newest first.
    EXPECT_EQ(ids(history.recent(3)), ids({many[0], many[1], many[2]})) << "no sorting on load";
    history.add(result("N4", 2, 2, 999));
    // The first add after load brings the count back down to the cap.
    EXPECT_EQ(history.count(), 100u);
}

TEST(ExamHistory, BestPercentAndRecent) {
    vt::TempFolder folder;
    ExamHistory history(folder / "h.json");
    // A level with no results gives nullopt rather than 0.
    EXPECT_EQ(history.bestPercent("N3"), std::nullopt);
    history.add(result("N3", 2, 5, 1));  // 40
    history.add(result("N2", 5, 5, 2));  // other level
    history.add(result("N3", 4, 5, 3));  // 80
    EXPECT_EQ(history.bestPercent("N3"), 80);
    EXPECT_EQ(history.bestPercent("n3"), std::nullopt) << "levels compare exactly";
    // recent lists results newest first, whatever their level.
    EXPECT_EQ(ids(history.recent(10)), ids({result("N3", 4, 5, 3), result("N2", 5, 5, 2), result("N3", 2, 5, 1)}));
    EXPECT_EQ(history.recent(1).size(), 1u);
}

// A result finished before the start-up load completes must not replace the stored history.
TEST(ExamHistory, AddBeforeLoadKeepsTheFilesResults) {
    vt::TempFolder folder;
    const auto file = folder / "exam_history.json";
    writeText(file, *JsonCoder::review().encode(std::vector<ExamResult>{result("N5", 1, 1, 1)}));
    ExamHistory history(file);
    // add runs before load here. The expected order puts the added result first and the file's
    // result after it, so load merged the two lists instead of replacing one with the other.
    history.add(result("N5", 0, 1, 2));
    history.load();
    EXPECT_EQ(ids(history.recent(10)), ids({result("N5", 0, 1, 2), result("N5", 1, 1, 1)}));
    ExamHistory restarted(file);
    restarted.load();
    // A count of 2 on restart shows the merged list was also written back to the file.
    EXPECT_EQ(restarted.count(), 2u);
}

TEST(ExamHistory, CorruptFileIsKeptAsideAndClearRemovesTheFile) {
    vt::TempFolder folder;
    const auto file = folder / "exam_history.json";
    // This is a valid JSON array, but its one element lacks required keys, so load keeps nothing
    // from it.
    writeText(file, R"([{"id":"x"}])");
    ExamHistory history(file);
    history.load();
    EXPECT_EQ(history.count(), 0u);
    // The folder is checked after this add has written the history file. Exactly one file with
    // .corrupt- in its name should be present.
    history.add(result("N5", 1, 1));
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 1);

    history.clear();
    EXPECT_EQ(history.count(), 0u);
    // clear deletes the file rather than writing an empty array.
    EXPECT_FALSE(std::filesystem::exists(file));
    history.clear();  // no file: still fine
    EXPECT_EQ(history.count(), 0u);
}
