#pragma once
// LessonWorkspaceView: one course lesson of a level. It asks the study server for the lesson and its
// sentence patterns at once and applies the answers in a fixed order (the lesson, then the patterns,
// then the end of loading, then the deck hydrated from the vault), again each time it comes into view,
// so that the deck carries the memory a study session left. The lesson's parts are tabs; the
// vocabulary expands one item at a time and scrolls it to the middle; the two links (flashcard study,
// the hands-free player) exist only while the deck is not empty. A kanji's look-up opens a sheet.
//
// Tabs, the expanded item and the study session survive a trip to the pushed screens (the state lives
// while the screen is on the stack); the quiz's answers are its section's own, begun afresh with the
// section. Work ending after the screen is gone touches nothing of it.
// The tab and jump rules live in core (app/Course.h). Main actor only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/LessonDTOs.h"
#include "api/SearchDTOs.h"
#include "api/ServiceDTOs.h"
#include "appmodel/Course.h"
#include "models/Card.h"
#include "runtime/Cancellation.h"
#include "runtime/Task.h"
#include "shell/ScreenLifetime.h"
#include "stores/StudyStore.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct LessonWorkspaceView {
    std::string level{};
    std::int64_t lessonNo = 0;
    // A level's lesson list, for the study session's "Lộ trình" chip: handed over by the list that opens
    // the lesson, which this screen does not include.
    std::function<ui::View(const std::string& level)> roadmap{};

    struct State : ScreenLifetime {
        std::optional<LessonWorkspaceDTO> workspace;
        bool loading = true;
        bool loadFailed = false;
        std::int64_t tab = 0;
        std::optional<KanjiDTO> kanjiDetail;
        std::vector<Card> deck;
        std::vector<SentencePatternDTO> patterns;
        std::optional<std::string> expandedVocab;
        // The study link's session, made once when it is followed, from the deck of that moment.
        std::shared_ptr<StudyStore> study;
        bool studying = false;
        bool focusing = false;     // the player is pushed
        std::uint64_t visits = 0;  // returns from a pushed screen: each one loads again
        std::uint64_t loads = 0;  // finished loads (the deck applied)
    };

    ui::View body(State& s) const;

    std::string title() const;  // "Bài 1 · N5"

    // The loading steps after both requests ended, in their fixed order. Public for the order test.
    static void applyWorkspace(State& s, std::optional<LessonWorkspaceDTO> reply);  // none: failed
    static void applyPatterns(State& s, std::optional<std::vector<SentencePatternDTO>> reply);  // none: failed

private:
    static runtime::Task<void> load(std::shared_ptr<AppModel> app, State* s, std::string level, std::int64_t lessonNo,
                                    runtime::CancellationToken token);

    ui::View content(State& s, AppModel& app) const;
    ui::View links(State& s) const;
    ui::View tabStrip(State& s) const;
    ui::View tabRows(State& s, AppModel& app) const;

    // The content cards.
    ui::View vocabCard(State& s, AppModel& app, const LessonVocabItemDTO& item, const course::VocabRow& row) const;
    ui::View kanjiCard(State& s, AppModel& app, const LessonKanjiItemDTO& item) const;
    ui::View grammarCard(const LessonGrammarItemDTO& item) const;
    ui::View patternCard(const SentencePatternDTO& item) const;
    ui::View readingCard(const LessonReadingDTO& item) const;
};

}  // namespace velmarin
