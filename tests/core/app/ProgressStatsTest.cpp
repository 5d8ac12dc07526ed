// Progress statistics over vault rows, and the weak deck built from weak items.
#include <gtest/gtest.h>

#include <chrono>

#include "AppModelFixture.h"
#include "app/ProgressStats.h"
#include "stores/ReviewCache.h"
#include "system/DateCoding.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {

// Gives the time as fractional seconds since the system clock's epoch, the form `dueUnix` holds.
// For example, a time half a second past the epoch gives 0.5.
double unix(runtime::WallTime time) { return std::chrono::duration<double>(time.time_since_epoch()).count(); }

// Local noon, so "later today" and "yesterday" stay on their days in any time zone.
runtime::WallTime localNoon() {
    // Takes the current time and breaks it into local calendar fields. It sets them to 12:00:00
    // and turns them back into a time point with `mktime`. Offsets of three hours or one day from
    // this point then cannot cross a local midnight.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    local.tm_hour = 12;
    local.tm_min = local.tm_sec = 0;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Builds a vocab row whose display term and Vietnamese meaning come from the key. For example, key
// "3" gives the meaning "nghĩa 3", which the gloss test expects as the fallback text.
VaultItemState row(std::string key, std::string level, std::int64_t reps, std::int64_t lapses, std::int64_t state,
                   runtime::WallTime due) {
    VaultItemState item;
    item.itemType = "vocab";
    item.itemKey = std::move(key);
    item.termDisplay = "語" + item.itemKey;
    item.meaningVi = "nghĩa " + item.itemKey;
    item.level = std::move(level);
    item.reps = reps;
    item.lapses = lapses;
    item.fsrsState = state;
    item.dueUnix = unix(due);
    return item;
}

}  // namespace

TEST(ProgressStats, EmptyVaultGivesTheEmptyValues) {
    const ProgressStats stats = computeProgressStats({}, localNoon(), "vi", std::nullopt);
    // An empty vault must equal a default-built ProgressStats. The forecast is a fixed array, so
    // it still has 14 slots, all zero.
    EXPECT_EQ(stats, ProgressStats{});
    EXPECT_EQ(stats.dueForecast.size(), 14u);
}

TEST(ProgressStats, CountsAndForecastByLocalDay) {
    const auto now = localNoon();
    const std::vector<VaultItemState> rows = {
        row("1", "N5", 2, 0, 1, now - 24h),     // yesterday: due now, day 0
        row("2", "N5", 0, 0, 0, now + 3h),      // later today: day 0, not due now
        row("3", "N4", 1, 0, 1, now + 20 * 24h),  // in 20 days: day 13
        row("4", "N5", 4, 1, 2, now + 2 * 24h),   // day 2
    };
    // Traced through the rows, learned counts reps above zero: rows 1, 3 and 4 give 3. Only row 1
    // is due before now, so `dueNow` is 1. Row 2 has no reps, so N5 has only 2 learned. The
    // forecast puts the overdue row 1 and the later-today row 2 on day 0. Row 3, 20 days ahead,
    // goes into the last slot, 13.
    const ProgressStats stats = computeProgressStats(rows, now, "vi", std::nullopt);
    EXPECT_EQ(stats.total, 4);
    EXPECT_EQ(stats.learned, 3);
    EXPECT_EQ(stats.dueNow, 1);
    EXPECT_EQ(stats.byState, (std::map<std::int64_t, std::int64_t>{{0, 1}, {1, 2}, {2, 1}}));
    EXPECT_EQ(stats.learnedByLevel, (std::map<std::string, std::int64_t>{{"N4", 1}, {"N5", 2}}));
    std::array<std::int64_t, 14> forecast{};
    forecast[0] = 2;
    forecast[2] = 1;
    forecast[13] = 1;
    EXPECT_EQ(stats.dueForecast, forecast);
}

TEST(ProgressStats, WeakItemsMostLapsesFirstThenFewestReviewsThenVaultOrder) {
    const auto now = localNoon();
    std::vector<VaultItemState> rows;
    for (int i = 0; i < 9; ++i) rows.push_back(row("w" + std::to_string(i), "N5", 5, 1, 1, now));
    rows.push_back(row("strong", "N5", 9, 0, 1, now));          // no lapse: never weak
    rows.push_back(row("early", "N5", 6, 3, 2, now - 1h));      // 3 lapses, 6 reviews, due first
    rows.push_back(row("late", "N5", 6, 3, 2, now));            // same, due later
    rows.push_back(row("fewer", "N5", 4, 3, 2, now + 1h));      // 3 lapses, fewer reviews
    // 12 of the 13 rows have a lapse, but the list holds only 10. Three lapses outrank one. Among
    // the three-lapse rows, "fewer" (4 reps) leads "early" and "late" (6 reps), and those two keep
    // their vault order. Then w0 through w6 fill the last seven slots, so w7 and w8 are dropped.
    const ProgressStats stats = computeProgressStats(rows, now, "vi", std::nullopt);
    ASSERT_EQ(stats.weakItems.size(), 10u);
    EXPECT_EQ(stats.weakItems[0].id, "vocab:fewer");
    EXPECT_EQ(stats.weakItems[1].id, "vocab:early");
    EXPECT_EQ(stats.weakItems[2].id, "vocab:late");
    EXPECT_EQ(stats.weakItems[3].id, "vocab:w0");
    EXPECT_EQ(stats.weakItems[9].id, "vocab:w6");
    // The expected accuracy is (reps − lapses) / reps. For "fewer" that is (4 − 3) / 4 = 0.25, and
    // for one lapse in four reviews it is 0.75. With zero reps the result must be 0.0.
    EXPECT_DOUBLE_EQ(stats.weakItems[0].accuracy(), 0.25);
    WeakItem fourReviews;
    fourReviews.reps = 4;
    fourReviews.lapses = 1;
    EXPECT_DOUBLE_EQ(fourReviews.accuracy(), 0.75);
    EXPECT_DOUBLE_EQ(WeakItem{}.accuracy(), 0.0);
}

TEST(ProgressStats, WeakItemMeaningFollowsTheGlossLanguage) {
    const auto now = localNoon();
    const std::vector<VaultItemState> rows = {row("1", "N5", 2, 1, 2, now), row("2", "N5", 2, 1, 2, now),
                                              row("3", "N5", 2, 1, 2, now)};
    // vocab:1 has a "ja" entry, so with "ja" asked it gives "ja-1". vocab:2 has no "ja", and its
    // only entry "en-2" is expected. vocab:3 is not in the table and falls back to the row's
    // Vietnamese meaning, as all three do when no table is given.
    const GlossTable gloss = {{"vocab:1", {{"vi", "vi-1"}, {"ja", "ja-1"}}}, {"vocab:2", {{"en", "en-2"}}}};
    auto meanings = [&](const std::optional<GlossTable>& table) {
        std::vector<std::optional<std::string>> found;
        for (const WeakItem& item : computeProgressStats(rows, now, "ja", table).weakItems) found.push_back(item.meaning);
        return found;
    };
    EXPECT_EQ(meanings(gloss), (std::vector<std::optional<std::string>>{"ja-1", "en-2", "nghĩa 3"}));
    EXPECT_EQ(meanings(std::nullopt), (std::vector<std::optional<std::string>>{"nghĩa 1", "nghĩa 2", "nghĩa 3"}));
}

TEST_F(AppModelFixture, WeakDeckTakesCachedCardsElseBuildsThemByKind) {
    startServer();
    makeModel();
    Card cached = makeCard("vocab:1", "先生", "giáo viên", "N5");
    cached.memory.reps = 3;
    cached.memory.lapses = 2;
    cached.memory.stability = 1.5;
    model->reviewCache()->save(cached);
    const std::vector<WeakItem> items = {
        {.id = "vocab:1", .term = "?", .reading = {}, .meaning = {}, .level = "N5", .reps = 3, .lapses = 2},
        {.id = "kanji:山", .term = "山", .reading = "やま", .meaning = "núi", .level = "N5", .reps = 2, .lapses = 1},
        {.id = "mystery", .term = "謎", .reading = {}, .meaning = {}, .level = "N3", .reps = 1, .lapses = 1},
    };
    runtime.advance(1min);  // rows the vault adds are dated by the real clock: let them be due
    const auto cards = runTask(runtime, model->weakDeck(items));
    ASSERT_EQ(cards.size(), 3u);
    // vocab:1 is in the review cache, so its card keeps the cached expression rather than the
    // item's "?" term.
    EXPECT_EQ(cards[0].expression, "先生");  // the cached card, not one built from the item
    // Hydration puts a due vault row before the cache: the row the upsert just made is due now.
    EXPECT_EQ(cards[0].memory.reps, 0);
    // "kanji:山" gives a kanji card built from the item's reading. "mystery" has no type prefix and
    // is built as a vocab card that keeps level N3.
    EXPECT_EQ(cards[1].kind, CardKind::kanji);
    EXPECT_EQ(cards[1].reading, "やま");
    EXPECT_EQ(cards[1].memory.reps, 0);
    EXPECT_EQ(cards[2].kind, CardKind::vocab);
    EXPECT_EQ(cards[2].level, "N3");
    EXPECT_EQ(model->progressStats(std::nullopt).total, 3);  // each reached the vault ("mystery" as a word)
}
