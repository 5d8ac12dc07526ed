#pragma once
// Course: the rules the course screens draw by (the roadmap, the lesson lists, the lesson workspace),
// kept apart from the views so they are tested without a page. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/LessonDTOs.h"
#include "api/SearchDTOs.h"
#include "api/ServiceDTOs.h"
#include "models/Card.h"
#include "models/JLPTLevel.h"

namespace velmarin::course {

// "jlpt-" and the level in lower case: the one course identifier of a level.
std::string courseId(const std::string& level);

// The roadmap's current level: the index of `selected` among kAllJLPTLevels by exact text, else 0 (N5).
std::size_t currentIndex(const std::string& selected);

enum class LevelState { passed, current, upcoming };
LevelState levelState(std::size_t index, std::size_t current);
// The description of a level on its roadmap card; empty for a level the roadmap does not hold.
std::string levelDescription(const std::string& level);

// The 25 lessons shown when the server has none for a level or cannot be reached: "Bài n", no
// counts, every fifth a review block.
std::vector<CourseLessonDTO> placeholderLessons();
// A lesson list's answer, or the placeholders when it is empty.
std::vector<CourseLessonDTO> lessonsOrPlaceholders(std::vector<CourseLessonDTO> lessons);

// A lesson row's heading, counts line and accessibility texts.
std::string lessonHeading(const CourseLessonDTO& lesson);
std::string lessonCounts(const CourseLessonDTO& lesson);
std::string lessonAccessibilityLabel(const CourseLessonDTO& lesson);
std::string lessonAccessibilityHint(const CourseLessonDTO& lesson);
// The picker's subtitle: the title, unless it is empty or just "Bài <n>".
std::optional<std::string> pickerSubtitle(const CourseLessonDTO& lesson);

// The cards of a lesson, carrying the lesson's level (the wire leaves it to the caller).
std::vector<Card> lessonDeck(const LessonWorkspaceDTO& workspace, const std::string& level);

// The workspace's tabs in their fixed order, each only when it has something to show.
struct Tab {
    std::string name;
    std::int64_t count = 0;
    friend bool operator==(const Tab&, const Tab&) = default;
};
std::vector<Tab> workspaceTabs(const std::optional<LessonWorkspaceDTO>& workspace,
                               const std::vector<SentencePatternDTO>& patterns);
// The selected tab's name: `tab` when it is in range, else the first tab's; empty without tabs.
// A stale index after a reload that changed the tabs is kept as it is.
std::string currentTabName(const std::vector<Tab>& tabs, std::int64_t tab);
// A chip's accessibility label: "Từ vựng, 12 mục"; just the name for a count of 0.
std::string tabAccessibilityLabel(const Tab& tab);

// Where an item stands in the vocabulary: the first item with that id (canonically equal), else 0.
struct VocabPosition {
    std::int64_t idx = 0;
    std::int64_t total = 0;
};
VocabPosition vocabPosition(const std::vector<LessonVocabItemDTO>& vocab, const std::string& id);
// Every item's position and whether it is the expanded one (canonically equal to `expanded`), each id
// normalised once: drawing the tab asks this of every row, and a pair-by-pair comparison normalised
// both ids of every pair.
struct VocabRow {
    VocabPosition position;
    bool expanded = false;
};
std::vector<VocabRow> vocabRows(const std::vector<LessonVocabItemDTO>& vocab, const std::optional<std::string>& expanded);
// The id a jump by `offset` from `from` lands on; none past either end (no wrap-around).
std::optional<std::string> vocabJumpTarget(const std::vector<LessonVocabItemDTO>& vocab, std::int64_t offset,
                                           std::int64_t from);

// A kanji card's facts line: "On: …", "Kun: …", "<n> nét" (always), "Bộ …", three blanks apart.
std::string readingChips(const LessonKanjiItemDTO& kanji);
// The kanji a look-up opens: the first result with the card's character, else the first result.
std::optional<KanjiDTO> pickLookedUpKanji(const std::vector<KanjiDTO>& results, const std::string& ch);

}  // namespace velmarin::course
