/*
 * Maps each AppSection to the screen it shows. appSectionView switches over the sections to a
 * newly made screen value; for study it gives OwnStudyScreen, whose state builds its own
 * StudyStore and keeps it while that state lives. sectionScreen catches study first, so the study
 * view runs on the store the caller passes in, and hands every other section to appSectionView. A
 * section value that matches no case gets SectionPlaceholder.
 */
#include "sections/SectionTable.h"

#include "screens/course/CourseView.h"
#include "screens/course/LessonListView.h"
#include "screens/reading/DialogueView.h"
#include "screens/dictionary/DictionaryView.h"
#include "screens/exam/ExamView.h"
#include "screens/games/GamesView.h"
#include "screens/reading/ListeningView.h"
#include "screens/pronunciation/PronunciationView.h"
#include "screens/study/RapidReviewView.h"
#include "screens/reading/ReaderView.h"
#include "screens/progress/SavedItemsView.h"
#include "screens/progress/StatsView.h"
#include "screens/study/StudyView.h"
#include "screens/writing/WorksheetView.h"
#include "screens/writing/WriterView.h"
#include "shell/flow/SectionPlaceholder.h"
#include "shell/settings/SettingsView.h"

namespace velmarin {

namespace {

// The roadmap callback both study variants are given: for a level, the lesson list of that level.
ui::View courseRoadmap(const std::string& level) { return LessonListView{.level = level}; }

// A study screen that owns the new store it was built on, for as long as it is shown.
struct OwnStudyScreen {
    struct State {
        // The store is made with the state and destroyed with it; StudyView only receives its raw
        // address.
        std::unique_ptr<StudyStore> store = std::make_unique<StudyStore>();
    };
    ui::View body(State& s) const { return StudyView{.store = s.store.get(), .title = "Ôn tập", .roadmap = courseRoadmap}; }
};

}  // namespace

ui::View appSectionView(AppSection section) {
    switch (section) {
        case AppSection::study: return OwnStudyScreen{};
        case AppSection::skim: return RapidReviewView{};
        case AppSection::progress: return StatsView{};
        case AppSection::saved: return SavedItemsView{};
        case AppSection::settings: return SettingsView{};
        case AppSection::course: return CourseView{};
        case AppSection::dictionary: return DictionaryView{};
        case AppSection::exam: return ExamView{};
        case AppSection::worksheet: return WorksheetView{};
        case AppSection::writer: return WriterView{};
        case AppSection::reader: return ReaderView{};
        case AppSection::comprehension: return ListeningView{};
        case AppSection::dialogue: return DialogueView{};
        case AppSection::games: return GamesView{};
        case AppSection::pronunciation: return PronunciationView{};
    }
    // Reached only by a section value that matches none of the cases above, since each case
    // returns.
    return SectionPlaceholder{.section = section};
}

ui::View sectionScreen(AppSection section, StudyStore& studyStore) {
    // Study is caught before appSectionView, so this path never uses OwnStudyScreen's private
    // store and the study view works on the store the caller owns.
    if (section == AppSection::study) return StudyView{.store = &studyStore, .title = "Ôn tập", .roadmap = courseRoadmap};
    return appSectionView(section);
}

}  // namespace velmarin
