// Progress statistics counted by the vault, against the figures of every row listed and counted one
// by one, over a table of vaults and time zones; the rules the screen draws them by; and the weak deck
// built from weak items.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "AppModelFixture.h"
#include "TempFolder.h"
#include "api/SyncDTOs.h"
#include "appmodel/ProgressStats.h"
#include "native/NativeCore.h"
#include "stores/ReviewCache.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {

double unix(runtime::WallTime time) { return std::chrono::duration<double>(time.time_since_epoch()).count(); }

// The figures computed from every row as listed by the due listing, in its order: how the screen
// counted them before the vault did. The vault's own counts must agree with it.
ProgressStats countedRowByRow(const std::vector<VaultItemState>& rows, runtime::WallTime now, const std::string& glossLang,
                              const std::optional<GlossTable>& gloss, const platform::Calendar& calendar) {
    ProgressStats stats;
    stats.total = std::int64_t(rows.size());
    for (const VaultItemState& row : rows) {
        stats.byState[row.fsrsState] += 1;
        if (row.reps >= 1) {
            stats.learned += 1;
            stats.learnedByLevel[row.level] += 1;
        }
        if (row.dueUnix <= unix(now)) stats.dueNow += 1;
        const auto due = runtime::WallTime(std::chrono::duration_cast<runtime::WallTime::duration>(
            std::chrono::duration<double>(row.dueUnix)));
        const std::int64_t days = (calendar.localDay(due) - calendar.localDay(now)).count();
        stats.dueForecast[std::size_t(std::clamp<std::int64_t>(days, 0, ProgressStats::kForecastDays - 1))] += 1;
    }
    std::vector<const VaultItemState*> lapsed;
    for (const VaultItemState& row : rows)
        if (row.lapses >= 1) lapsed.push_back(&row);
    std::stable_sort(lapsed.begin(), lapsed.end(), [](const VaultItemState* a, const VaultItemState* b) {
        return a->lapses != b->lapses ? a->lapses > b->lapses : a->reps < b->reps;
    });
    if (lapsed.size() > ProgressStats::kWeakItems) lapsed.resize(ProgressStats::kWeakItems);
    for (const VaultItemState* row : lapsed) {
        WeakItem item{.id = row->itemType + ":" + row->itemKey, .term = row->termDisplay, .reading = row->reading,
                      .meaning = row->meaningVi, .level = row->level, .reps = row->reps, .lapses = row->lapses};
        if (gloss) {
            if (auto entry = gloss->find(item.id); entry != gloss->end()) {
                for (const std::string& code : {glossLang, std::string("vi"), std::string("en")}) {
                    if (auto text = entry->second.find(code); text != entry->second.end()) {
                        item.meaning = text->second;
                        break;
                    }
                }
            }
        }
        stats.weakItems.push_back(std::move(item));
    }
    return stats;
}

struct Row {
    std::string key;
    std::string level;
    std::int64_t reps = 0, lapses = 0, state = 0;
    runtime::WallTime due;
};

// A fresh vault holding exactly the given rows, each in the given state.
class ProgressVault : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(NativeCore::initializeVault(folder / "vault.sqlite")); }

    void put(const Row& row) {
        Card card = makeCard("vocab:" + row.key, "語" + row.key, "nghĩa " + row.key, row.level);
        card.reading = "ご";
        ASSERT_TRUE(NativeCore::vaultUpsert(card));
        CardSyncDTO state;
        state.stability = 2.5;
        state.difficulty = 5;
        state.fsrsState = row.state;
        state.reps = row.reps;
        state.lapses = row.lapses;
        state.dueDate = row.due;
        if (row.reps >= 1) state.lastReview = row.due - 24h;
        state.updatedAt = row.due;
        ASSERT_TRUE(NativeCore::vaultApply("vocab", row.key, state));
    }
    void put(const std::vector<Row>& rows) {
        for (const Row& row : rows) put(row);
    }
    static ProgressStats counted(runtime::WallTime now, const platform::Calendar& calendar, const std::string& glossLang = "vi",
                                 const std::optional<GlossTable>& gloss = std::nullopt) {
        return AppModel::progressStats(gloss, glossLang, now, calendar);
    }
    // The same figures from the listing of every row.
    static ProgressStats listed(runtime::WallTime now, const platform::Calendar& calendar, const std::string& glossLang = "vi",
                                const std::optional<GlossTable>& gloss = std::nullopt) {
        auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
        EXPECT_TRUE(rows);
        return countedRowByRow(rows ? *rows : std::vector<VaultItemState>{}, now, glossLang, gloss, calendar);
    }

    TempFolder folder;
};

runtime::WallTime utc(int year, unsigned month, unsigned day, std::chrono::seconds time = 12h) {
    return runtime::WallTime(std::chrono::sys_days(std::chrono::year(year) / month / day) + time);
}

platform::Calendar zone(const char* name) {
    auto calendar = platform::Calendar::inZone(name);
    EXPECT_TRUE(calendar) << name;
    return calendar ? *calendar : platform::Calendar::utc();
}

}  // namespace

TEST_F(ProgressVault, AnEmptyVaultGivesTheEmptyValues) {
    const ProgressStats stats = counted(utc(2026, 5, 1), platform::Calendar::utc());
    EXPECT_EQ(stats, ProgressStats{});
    EXPECT_EQ(stats, listed(utc(2026, 5, 1), platform::Calendar::utc()));
}

TEST_F(ProgressVault, CountsAndForecastByLocalDay) {
    const auto calendar = zone("Asia/Ho_Chi_Minh");
    const auto now = utc(2026, 5, 1, 5h);  // local noon
    put({
        {"1", "N5", 2, 0, 1, now - 24h},      // yesterday: due now, day 0
        {"2", "N5", 0, 0, 0, now + 3h},       // later today: day 0, not due now
        {"3", "N4", 1, 0, 1, now + 20 * 24h}, // in 20 days: day 13
        {"4", "N5", 4, 1, 2, now + 2 * 24h},  // day 2
        {"5", "N3", 3, 0, 1, now + 12h},      // local midnight: day 1
        {"6", "N3", 0, 0, 0, now + 12h - 1s}, // a second before it: day 0
    });
    const ProgressStats stats = counted(now, calendar);
    EXPECT_EQ(stats.total, 6);
    EXPECT_EQ(stats.learned, 4);
    EXPECT_EQ(stats.dueNow, 1);
    EXPECT_EQ(stats.byState, (std::map<std::int64_t, std::int64_t>{{0, 2}, {1, 3}, {2, 1}}));
    EXPECT_EQ(stats.learnedByLevel, (std::map<std::string, std::int64_t>{{"N3", 1}, {"N4", 1}, {"N5", 2}}));
    std::array<std::int64_t, 14> forecast{};
    forecast[0] = 3;
    forecast[1] = 1;
    forecast[2] = 1;
    forecast[13] = 1;
    EXPECT_EQ(stats.dueForecast, forecast);
    EXPECT_EQ(stats, listed(now, calendar));
}

TEST_F(ProgressVault, WeakItemsMostLapsesFirstThenFewestReviewsThenVaultOrder) {
    const auto now = utc(2026, 5, 1);
    for (int i = 0; i < 9; ++i) put({"w" + std::to_string(i), "N5", 5, 1, 1, now});
    put({
        {"strong", "N5", 9, 0, 1, now},      // no lapse: never weak
        {"late", "N5", 6, 3, 2, now},        // 3 lapses, 6 reviews, due after "early"
        {"early", "N5", 6, 3, 2, now - 1h},  // the same, due first
        {"fewer", "N5", 4, 3, 2, now + 1h},  // 3 lapses, fewer reviews
    });
    const ProgressStats stats = counted(now, platform::Calendar::utc());
    std::vector<std::string> ids;
    for (const WeakItem& item : stats.weakItems) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"vocab:fewer", "vocab:early", "vocab:late", "vocab:w0", "vocab:w1", "vocab:w2",
                                             "vocab:w3", "vocab:w4", "vocab:w5", "vocab:w6"}));
    EXPECT_EQ(stats.weakItems[0], (WeakItem{.id = "vocab:fewer", .term = "語fewer", .reading = "ご", .meaning = "nghĩa fewer",
                                            .level = "N5", .reps = 4, .lapses = 3}));
    EXPECT_EQ(stats, listed(now, platform::Calendar::utc()));
}

TEST_F(ProgressVault, WeakItemMeaningFollowsTheGlossLanguage) {
    const auto now = utc(2026, 5, 1);
    put({{"1", "N5", 2, 1, 2, now}, {"2", "N5", 2, 1, 2, now}, {"3", "N5", 2, 1, 2, now}});
    const GlossTable gloss = {{"vocab:1", {{"vi", "vi-1"}, {"ja", "ja-1"}}}, {"vocab:2", {{"en", "en-2"}}}};
    auto meanings = [&](const std::optional<GlossTable>& table) {
        std::vector<std::optional<std::string>> found;
        for (const WeakItem& item : counted(now, platform::Calendar::utc(), "ja", table).weakItems) found.push_back(item.meaning);
        return found;
    };
    EXPECT_EQ(meanings(gloss), (std::vector<std::optional<std::string>>{"ja-1", "en-2", "nghĩa 3"}));
    EXPECT_EQ(meanings(std::nullopt), (std::vector<std::optional<std::string>>{"nghĩa 1", "nghĩa 2", "nghĩa 3"}));
    EXPECT_EQ(counted(now, platform::Calendar::utc(), "ja", gloss), listed(now, platform::Calendar::utc(), "ja", gloss));
}

// Around clock changes and local midnights in several zones, the vault's figures are the listing's.
TEST_F(ProgressVault, AgreesWithTheListingAcrossZonesAndClockChanges) {
    struct Case { const char* zone; runtime::WallTime now; };
    const Case cases[] = {
        {"UTC", utc(2026, 1, 30, 20h)},
        {"Asia/Ho_Chi_Minh", utc(2026, 1, 30, 20h)},             // already the 31st there
        {"America/New_York", utc(2026, 3, 1, 4h + 59min)},       // the spring change a week on
        {"America/New_York", utc(2026, 10, 26, 3h)},             // the autumn change within the fortnight
        {"Australia/Lord_Howe", utc(2026, 3, 30)},               // a half-hour change
        {"America/Santiago", utc(2026, 8, 30)},                  // a change at midnight
        {"Pacific/Apia", utc(2011, 12, 24)},                     // the 30th of December 2011 skipped whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        TempFolder caseFolder;
        ASSERT_TRUE(NativeCore::initializeVault(caseFolder / "vault.sqlite"));
        const auto calendar = zone(c.zone);
        // Rows every 5 hours and at each local midnight and the second before it, over 16 days.
        std::vector<Row> rows;
        int n = 0;
        for (auto due = c.now - 30h; due < c.now + 16 * 24h; due += 5h, ++n)
            rows.push_back({std::to_string(n), n % 3 ? "N5" : "N4", n % 4, n % 5 == 0 ? n % 4 : 0, n % 3, due});
        for (std::int64_t day = 0; day <= 15; ++day) {
            const auto midnight = calendar.startOfDay(*calendar.addingDays(day, c.now));
            ASSERT_TRUE(midnight);
            rows.push_back({std::to_string(n++), "N3", 1, 1, 1, *midnight});
            rows.push_back({std::to_string(n++), "N2", 0, 0, 0, *midnight - 1s});
        }
        put(rows);
        const ProgressStats stats = counted(c.now, calendar);
        EXPECT_EQ(stats.total, std::int64_t(rows.size()));
        EXPECT_EQ(stats, listed(c.now, calendar));
        // The same moment with a fraction of a second: due now is decided by whole seconds either way.
        EXPECT_EQ(counted(c.now + 500ms, calendar), listed(c.now + 500ms, calendar));
    }
}

TEST(ForecastDayStarts, ThirteenLocalMidnightsEvenWhereADayIsSkipped) {
    const auto apia = zone("Pacific/Apia");
    const auto starts = forecastDayStarts(utc(2011, 12, 28), apia);  // the 28th, local
    ASSERT_EQ(starts.size(), 13u);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(apia.startOfDay(starts[i]), starts[i]) << "a first moment of a day";
        EXPECT_NE(apia.localDay(starts[i] - 1s), apia.localDay(starts[i]));
    }
    // The 29th starts, the 30th holds no moment (it starts where the 31st does), then the 31st.
    EXPECT_EQ(apia.components(starts[0]).date, std::chrono::year(2011) / 12 / 29);
    EXPECT_EQ(starts[1], starts[2]);
    EXPECT_EQ(apia.components(starts[2]).date, std::chrono::year(2011) / 12 / 31);
}

TEST(ProgressStatsRules, GoalFractionIsCappedAtOne) {
    struct Case { std::int64_t today, goal; double fraction; };
    const Case cases[] = {{0, 20, 0}, {10, 20, 0.5}, {20, 20, 1}, {45, 20, 1}, {3, 0, 1}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ProgressStats::goalFraction(c.today, c.goal), c.fraction) << c.today << "/" << c.goal;
}

TEST(ProgressStatsRules, ChartScalesAreTheHeaviestDayOrOne) {
    using Days = std::vector<std::pair<std::string, std::int64_t>>;
    struct Case { Days days; double scale; };
    const Case activity[] = {{{}, 1}, {{{"2026-01-01", 0}, {"2026-01-02", 0}}, 1}, {{{"a", 1}, {"b", 0}}, 1}, {{{"a", 2}, {"b", 8}}, 8}};
    for (const Case& c : activity) EXPECT_DOUBLE_EQ(ProgressStats::activityScale(c.days), c.scale);

    ProgressStats stats;
    EXPECT_DOUBLE_EQ(stats.forecastScale(), 1);
    stats.dueForecast[5] = 1;
    EXPECT_DOUBLE_EQ(stats.forecastScale(), 1);
    stats.dueForecast[0] = 30;
    EXPECT_DOUBLE_EQ(stats.forecastScale(), 30);
}

TEST(ProgressStatsRules, ForecastLabelsCrossTheMonthInTheLocalZone) {
    // 2026-01-30 20:00 UTC is already the 31st in Hà Nội (UTC+7).
    const auto now = runtime::WallTime(std::chrono::sys_days(std::chrono::year(2026) / 1 / 30) + 20h);
    struct Case { const char* zone; std::vector<std::string> labels; };
    const Case cases[] = {{"UTC", {"nay", "31", "01", "02"}}, {"Asia/Ho_Chi_Minh", {"nay", "01", "02", "03"}},
                          {"America/New_York", {"nay", "31", "01", "02"}}};
    for (const Case& c : cases) {
        auto calendar = platform::Calendar::inZone(c.zone);
        ASSERT_TRUE(calendar) << c.zone;
        std::vector<std::string> labels;
        for (int offset = 0; offset < 4; ++offset) labels.push_back(ProgressStats::forecastLabel(offset, now, *calendar));
        EXPECT_EQ(labels, c.labels) << c.zone;
    }
    EXPECT_EQ(ProgressStats::forecastLabel(-3, now, platform::Calendar::utc()), "nay");
}

TEST(ProgressStatsRules, AccuracyIsTheShareRememberedTruncatedToAPercent) {
    struct Case { std::int64_t reps, lapses; double accuracy; std::int64_t percent; };
    const Case cases[] = {{0, 0, 0, 0}, {3, 1, 2.0 / 3, 66}, {2, 1, 0.5, 50}, {4, 1, 0.75, 75}, {7, 0, 1, 100}, {3, 3, 0, 0}};
    for (const Case& c : cases) {
        WeakItem item;
        item.reps = c.reps;
        item.lapses = c.lapses;
        EXPECT_DOUBLE_EQ(item.accuracy(), c.accuracy) << c.reps << "/" << c.lapses;
        EXPECT_EQ(item.accuracyPercent(), c.percent) << c.reps << "/" << c.lapses;
    }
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
    EXPECT_EQ(cards[0].expression, "先生");  // the cached card, not one built from the item
    // Hydration puts a due vault row before the cache: the row the upsert just made is due now.
    EXPECT_EQ(cards[0].memory.reps, 0);
    EXPECT_EQ(cards[1].kind, CardKind::kanji);
    EXPECT_EQ(cards[1].reading, "やま");
    EXPECT_EQ(cards[1].memory.reps, 0);
    EXPECT_EQ(cards[2].kind, CardKind::vocab);
    EXPECT_EQ(cards[2].level, "N3");
    EXPECT_EQ(model->progressStats(std::nullopt).total, 3);  // each reached the vault ("mystery" as a word)
}
