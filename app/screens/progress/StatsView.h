#pragma once
// StatsView: the progress section ("Tiến độ"), seven panels over the application model: the streak
// with today's count against the daily goal (a stepper edits StreakStore's goal), the reviews of the
// last 14 days, the cards due in the next 14, the most forgotten items with a flashcard study of
// them ("Từ hay sai"), the entry to the diagnosis, the card store by memory state with the learned
// items per level, and the best mock exam per level.
//
// The streak panel and the activity chart read the streak store at every render; the other panels
// show the statistics of the last refresh, which runs each time the screen is shown (a kept section
// shown again, the weak-word study left) and on a pull and
// reads the review cache, the vault and the exam history on the pool.
// The figures and their rules (goal, scales, day labels, accuracy) are ProgressStats'; the bar
// heights and colours the panels draw with are the static functions below. Tasks the screen starts
// (a refresh, the weak deck) outlive it and land on its state only while it lives (ScreenLifetime).
// Thread safety: main actor only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appmodel/ProgressStats.h"
#include "models/Card.h"
#include "models/JLPTLevel.h"
#include "runtime/Task.h"
#include "shell/ScreenLifetime.h"
#include "stores/StudyStore.h"
#include "system/Calendar.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct StatsView {
    struct State : ScreenLifetime {
        ProgressStats stats;
        std::vector<std::pair<std::string, std::int64_t>> examBest;  // best percent per level, N5 first
        std::optional<std::vector<Card>> weakDeck;  // while set, the weak-word study is pushed
        bool loadingWeakDeck = false;
        std::shared_ptr<StudyStore> weakStudy;  // the pushed study's session, made once per deck
        std::uint64_t refreshes = 0;            // finished refreshes
    };

    // A breakdown row: the memory state it counts, its label and symbol.
    struct StateRow {
        std::int64_t state;
        const char* label;
        const char* symbol;
    };
    // New cards, cards relearning after "Quên" (the engine's state 2), reviewed cards (state 1). The
    // engine stores no other state, so no row counts one.
    static constexpr std::array<StateRow, 3> kStateRows{{
        {0, "Mới", "sparkle"},
        {2, "Học lại", "arrow.counterclockwise"},
        {1, "Ôn tập", "checkmark.circle"},
    }};

    ui::View body(State& s) const;

    static double activityBarHeight(std::int64_t count, double scale);  // max(count × 72 / scale, 4)
    static double forecastBarHeight(std::int64_t count, double scale);  // max(count × 64 / scale, 4)
    // A state's share of all cards, 0 when there are none.
    static double breakdownFraction(std::int64_t count, std::int64_t total);
    static ui::Color examColor(std::int64_t percent);  // seal below 60, matcha from 60

private:
    // What a refresh reads; it lands with `refreshed`.
    struct Read {
        ProgressStats stats;
        std::vector<std::pair<std::string, std::int64_t>> examBest;
    };
    static runtime::Task<Read> read(std::shared_ptr<AppModel> app);
    static void refreshed(State& s, Read read);
    static void weakDeckLoaded(State& s, std::vector<Card> deck);

    ui::View streakHero(AppModel& app) const;
    ui::View activityChart(AppModel& app) const;
    ui::View forecastChart(const State& s) const;
    ui::View weakItems(State& s, AppModel& app) const;
    ui::View weakRow(const WeakItem& item) const;
    ui::View diagnosticEntry() const;
    ui::View fsrsBreakdown(const State& s) const;
    ui::View examSummary(const State& s) const;
};

}  // namespace velmarin
