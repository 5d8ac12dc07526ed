/*
 * Exercises the wrong-answer book: which graded exam questions it keeps, their order and cap,
 * per-level queries, the JSON file it writes and rereads, merging server entries by time, and
 * syncing with a study server. A fixture pairs a test runtime that has a manual clock with a
 * temporary folder. Each test builds the book on that folder, records results as a list of
 * questions with a parallel list of picks, and reads the entries back. Sync tests configure an API
 * and a user, then settle by running the runtime until isSyncing turns false.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ScriptedServer.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "TestStudyServer.h"
#include "stores/WrongAnswerBook.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using vt::readText;
using vt::writeText;

namespace {
// Picks are zero-based while correct is one-based: with the default of 2 the right option is at
// index 1, so a pick of 1 is right, any other pick is wrong, and nullopt is unanswered.
ExamQuestionDTO missedQuestion(std::int64_t id, std::string level = "N5", std::int64_t correct = 2) {
    return ExamQuestionDTO{id, std::move(level), "kanji_reading", "Đọc kanji", "Chọn cách đọc", std::nullopt,
                           "「山」", {"かわ", "やま", "そら", "うみ"}, correct, "山 đọc là やま", std::nullopt};
}

struct BookFixture {
    vt::TestRuntime runtime;
    vt::TempFolder folder;
    std::filesystem::path file = folder / "wrong-answers.json";
    // Each call builds a fresh book on the same folder, so a second call acts as a restart that
    // rereads the file.
    std::unique_ptr<WrongAnswerBook> make() { return std::make_unique<WrongAnswerBook>(folder.path()); }
    // An ASSERT inside a void helper returns only from the helper, so the test records a timeout
    // as a failure and then keeps running.
    void settle(WrongAnswerBook& book) { ASSERT_TRUE(runtime.runUntil([&] { return !book.isSyncing(); })); }
};

std::vector<std::int64_t> ids(const std::vector<WrongAnswerBook::Entry>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& e : entries) out.push_back(e.question.id);
    return out;
}
}  // namespace

TEST(WrongAnswerBook, RecordCountsWrongAndUnansweredAndForgetsRightOnes) {
    BookFixture f;
    auto book = f.make();
    // Picks match questions by position; question 3 has no pick at all and counts as unanswered,
    // like nullopt.
    book->record({missedQuestion(1), missedQuestion(2), missedQuestion(3)}, {0, 1});  // 1 wrong, 2 right, 3 unanswered
    ASSERT_EQ(ids(book->entries()), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(book->entries()[0].picked, 0);
    EXPECT_EQ(book->entries()[0].wrongCount, 1);
    EXPECT_EQ(book->entries()[1].picked, std::nullopt);

    f.runtime.clock().advance(60s);
    // Question 3 is now wrong with pick 2 and question 1 is unanswered: both counts rise, but the
    // list keeps its first order.
    book->record({missedQuestion(3), missedQuestion(1)}, {2, std::nullopt});
    ASSERT_EQ(ids(book->entries()), (std::vector<std::int64_t>{1, 3})) << "bumped entries keep their place";
    EXPECT_EQ(book->entries()[0].wrongCount, 2);
    EXPECT_EQ(book->entries()[0].picked, std::nullopt) << "an unanswered retake clears the pick";
    EXPECT_EQ(book->entries()[0].lastWrongAt, f.runtime.now());
    EXPECT_EQ(book->entries()[1].picked, 2);

    // Pick 1 is right, so question 1 leaves the book entirely instead of having its count lowered.
    book->record({missedQuestion(1)}, {1});
    EXPECT_EQ(ids(book->entries()), std::vector<std::int64_t>{3});
}

TEST(WrongAnswerBook, AllRightAndNothingBookedSavesNothing) {
    BookFixture f;
    auto book = f.make();
    // An endpoint where nothing answers; settle waits out the sync that configure starts.
    book->configure(std::make_shared<VelmarinAPI>("http://127.0.0.1:1/api/v1", 2000ms), "u");
    f.settle(*book);
    book->record({missedQuestion(1), missedQuestion(2)}, {1, 1});
    EXPECT_FALSE(std::filesystem::exists(f.file));
    EXPECT_FALSE(book->isSyncing());
}

TEST(WrongAnswerBook, KeepsThe300MostRecentNewestFirst) {
    BookFixture f;
    auto book = f.make();
    for (int i = 0; i < 300; ++i) {
        book->record({missedQuestion(i)}, {std::nullopt});
        f.runtime.clock().advance(1s);
    }
    EXPECT_EQ(book->entries().front().question.id, 0) << "under the cap the order is the order of recording";
    // The 301st entry: the list now reads newest first and drops id 0, the oldest, so id 1 is
    // last.
    book->record({missedQuestion(1000)}, {0});
    ASSERT_EQ(book->entries().size(), 300u);
    EXPECT_EQ(book->entries().front().question.id, 1000);
    EXPECT_EQ(book->entries().back().question.id, 1) << "the oldest wrong answer is dropped";
}

TEST(WrongAnswerBook, QuestionsPerLevelOldestFirst) {
    BookFixture f;
    auto book = f.make();
    // An empty picks list leaves every question unanswered, so all of them are booked.
    book->record({missedQuestion(1, "N3"), missedQuestion(2, "N5")}, {});
    f.runtime.clock().advance(1s);
    book->record({missedQuestion(3, "N3")}, {});
    f.runtime.clock().advance(1s);
    // Recording 1 wrong again refreshes its lastWrongAt, so questions() ordered oldest first puts
    // 3 before 1.
    book->record({missedQuestion(1, "N3")}, {0});  // 1 is now the most recent
    auto n3 = book->questions("N3");
    ASSERT_EQ(n3.size(), 2u);
    EXPECT_EQ(n3[0].id, 3);
    EXPECT_EQ(n3[1].id, 1);
    // A nullopt level takes every level.
    EXPECT_EQ(book->questions(std::nullopt).size(), 3u);
    EXPECT_EQ(book->count("N3"), 2u);
    EXPECT_EQ(book->count("N1"), 0u);
}

TEST(WrongAnswerBook, FileFormatSurvivesARestartAndOneBadEntryLosesOnlyItself) {
    BookFixture f;
    // The clock moves by 1500 ms, but the written lastWrongAt carries whole seconds with no
    // fraction.
    f.runtime.clock().advance(1500ms);
    {
        auto book = f.make();
        book->record({missedQuestion(7), missedQuestion(8)}, {0});
    }
    auto json = nlohmann::json::parse(readText(f.file));
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["lastWrongAt"], "2026-01-15T09:00:01Z");
    EXPECT_EQ(json[0]["question"]["task_label"], "Đọc kanji");
    // Question 8 had no pick, so the key is left out rather than written as null.
    EXPECT_FALSE(json[1].contains("picked"));
    auto restarted = f.make();
    ASSERT_EQ(ids(restarted->entries()), (std::vector<std::int64_t>{7, 8}));
    EXPECT_EQ(restarted->entries()[0].picked, 0);

    // One entry missing a required field is skipped on reading; the other still loads.
    json[1]["question"].erase("options");
    writeText(f.file, json.dump());
    auto partly = f.make();
    EXPECT_EQ(ids(partly->entries()), std::vector<std::int64_t>{7});

    // A JSON object instead of an array loads as an empty book; after the next record, the old
    // file sits beside the new one under a name containing .corrupt-.
    writeText(f.file, R"({"missedQuestion":1})");
    auto none = f.make();
    EXPECT_TRUE(none->entries().empty());
    none->record({missedQuestion(9)}, {});
    bool aside = false;
    for (const auto& entry : std::filesystem::directory_iterator(f.folder.path()))
        aside = aside || entry.path().filename().string().find(".corrupt-") != std::string::npos;
    EXPECT_TRUE(aside) << "a file that is not an array is kept aside";
}

TEST(WrongAnswerBook, MergeTakesStrictlyLaterServerEntries) {
    BookFixture f;
    auto book = f.make();
    book->record({missedQuestion(1), missedQuestion(2)}, {0, 0});
    const auto t = f.runtime.now();
    // The fields are question, picked, wrongCount and lastWrongAt; a server time one second later
    // replaces the device's entry.
    WrongAnswerBook::Entry later{missedQuestion(1), 3, 5, t + 1s};
    WrongAnswerBook::Entry equal{missedQuestion(2), 3, 9, t};
    // An id the book lacks is added even though it is older, and it lands last because the list is
    // newest first.
    WrongAnswerBook::Entry fresh{missedQuestion(3), std::nullopt, 1, t - 1s};
    book->merge({later, equal, fresh});
    ASSERT_EQ(book->entries().size(), 3u);
    EXPECT_EQ(book->entries()[0], later);
    EXPECT_EQ(book->entries()[1].wrongCount, 1) << "equal times: the device's entry stays";
    EXPECT_EQ(book->entries()[2], fresh);

    std::vector<WrongAnswerBook::Entry> many;
    // Adding 300 newer entries makes 303; the cap keeps the 300 newest, ids 100 to 399, all at
    // level N5.
    for (int i = 100; i < 400; ++i) many.push_back({missedQuestion(i), std::nullopt, 1, t + std::chrono::seconds(i)});
    book->merge(many);
    ASSERT_EQ(book->entries().size(), 300u);
    EXPECT_EQ(book->entries().front().question.id, 399);
    EXPECT_EQ(book->count("N5"), 300u);
}

TEST(WrongAnswerBook, SyncLoopWithTheLocalStudyServer) {
    BookFixture f;
    vt::LocalStudyServer local;
    const std::string user = "hoc.vien@example.vn";
    ASSERT_TRUE(local.api()->wrongbookPush(user, {{missedQuestion(50, "N4"), 1, 2, f.runtime.now() - 3600s}}));

    auto book = f.make();
    book->record({missedQuestion(1)}, {0});
    // Configuring pulls the server's N4 entry and pushes the local one, so both sides end with 2
    // entries and the dirty flag clears.
    book->configure(local.api(), user);
    f.settle(*book);
    EXPECT_FALSE(book->isDirty());
    EXPECT_EQ(book->count("N4"), 1u);
    auto onServer = local.api()->wrongbookPull(user);
    ASSERT_TRUE(onServer);
    EXPECT_EQ(onServer->size(), 2u);

    // The server goes away: the change is kept and marked; the next change after it returns syncs.
    book->configure(std::make_shared<VelmarinAPI>("http://127.0.0.1:1/api/v1", 2000ms), user);
    f.settle(*book);
    EXPECT_TRUE(book->isDirty());
    book->configure(local.api(), user);
    // This record starts the sync that clears dirty; afterwards the server holds entries 50, 1 and
    // 2.
    book->record({missedQuestion(2)}, {std::nullopt});
    f.settle(*book);
    EXPECT_FALSE(book->isDirty());
    EXPECT_EQ(local.api()->wrongbookPull(user)->size(), 3u);
}
