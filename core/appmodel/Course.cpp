/*
 * Turns course data into what the course screens show: level identifiers and roadmap states,
 * lesson lists with a placeholder fallback, row and accessibility texts, workspace tabs,
 * vocabulary positions and the kanji a look-up opens. Every function is pure and stands alone, and
 * callers chain them: workspaceTabs feeds currentTabName and tabAccessibilityLabel, and the
 * indexes from vocabPosition and vocabRows are what vocabJumpTarget steps from. Vocabulary ids are
 * compared after canonical normalisation, so ids that differ only in Unicode form count as one
 * item.
 */
#include "appmodel/Course.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "system/Normalization.h"

namespace velmarin::course {

std::string courseId(const std::string& level) {
    std::string lower = level;
    // The cast to unsigned char keeps std::tolower defined for bytes above 127; "N3" becomes
    // "jlpt-n3".
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return "jlpt-" + lower;
}

std::size_t currentIndex(const std::string& selected) {
    // Text that names no level gives index 0, so an unknown selection shows N5 as current.
    const std::optional<JLPTLevel> level = jlptLevel(selected);
    if (!level) return 0;
    return static_cast<std::size_t>(std::find(kAllJLPTLevels.begin(), kAllJLPTLevels.end(), *level) - kAllJLPTLevels.begin());
}

// Only positions are compared: with current 2, indexes 0 and 1 are passed, 2 is current, and 3 and
// above are upcoming.
LevelState levelState(std::size_t index, std::size_t current) {
    if (index < current) return LevelState::passed;
    if (index == current) return LevelState::current;
    return LevelState::upcoming;
}

std::string levelDescription(const std::string& level) {
    // Matching is exact and case-sensitive, so "n5" falls through to the empty result.
    if (level == "N5") return "Sơ cấp — nền tảng";
    if (level == "N4") return "Sơ trung cấp";
    if (level == "N3") return "Trung cấp";
    if (level == "N2") return "Trung cao cấp";
    if (level == "N1") return "Cao cấp — tinh thông";
    return {};
}

std::vector<CourseLessonDTO> placeholderLessons() {
    std::vector<CourseLessonDTO> lessons;
    for (std::int64_t n = 1; n <= 25; ++n) {
        CourseLessonDTO lesson;
        lesson.lessonNo = n;
        lesson.title = "Bài " + std::to_string(n);
        // n % 5 == 0 makes lessons 5, 10, 15, 20 and 25 review blocks; the counts keep their
        // defaults.
        lesson.isReviewBlock = n % 5 == 0;
        lessons.push_back(std::move(lesson));
    }
    return lessons;
}

std::vector<CourseLessonDTO> lessonsOrPlaceholders(std::vector<CourseLessonDTO> lessons) {
    return lessons.empty() ? placeholderLessons() : lessons;
}

std::string lessonHeading(const CourseLessonDTO& lesson) {
    // A review block's heading drops its number; the accessibility label below keeps it, so screen
    // readers can still tell the blocks apart.
    return lesson.isReviewBlock ? "Ôn tập khối" : "Bài " + std::to_string(lesson.lessonNo);
}

std::string lessonCounts(const CourseLessonDTO& lesson) {
    return std::to_string(lesson.vocabCount) + " từ · " + std::to_string(lesson.kanjiCount) + " kanji · " +
           std::to_string(lesson.grammarCount) + " ngữ pháp";
}

std::string lessonAccessibilityLabel(const CourseLessonDTO& lesson) {
    return (lesson.isReviewBlock ? "Ôn tập khối, bài " : "Bài ") + std::to_string(lesson.lessonNo);
}

std::string lessonAccessibilityHint(const CourseLessonDTO& lesson) {
    return std::to_string(lesson.vocabCount) + " từ vựng, " + std::to_string(lesson.kanjiCount) + " kanji, " +
           std::to_string(lesson.grammarCount) + " ngữ pháp";
}

std::optional<std::string> pickerSubtitle(const CourseLessonDTO& lesson) {
    // A title equal to the default "Bài <n>" built from its own lessonNo gives no subtitle, so no
    // placeholder lesson ever shows one.
    if (lesson.title.empty() || lesson.title == "Bài " + std::to_string(lesson.lessonNo)) return std::nullopt;
    return lesson.title;
}

std::vector<Card> lessonDeck(const LessonWorkspaceDTO& workspace, const std::string& level) {
    std::vector<Card> cards = workspace.deckCards();
    // Every card's level is overwritten, whatever deckCards put there.
    for (Card& card : cards) card.level = level;
    return cards;
}

std::vector<Tab> workspaceTabs(const std::optional<LessonWorkspaceDTO>& workspace,
                               const std::vector<SentencePatternDTO>& patterns) {
    std::vector<Tab> tabs;
    // With no workspace there are no tabs, even when patterns are given.
    if (!workspace) return tabs;
    const auto add = [&tabs](bool present, const char* name, std::size_t count) {
        if (present) tabs.push_back({name, static_cast<std::int64_t>(count)});
    };
    add(!workspace->vocab.empty(), "Từ vựng", workspace->vocab.size());
    add(!workspace->kanji.empty(), "Kanji", workspace->kanji.size());
    add(!workspace->grammar.empty(), "Ngữ pháp", workspace->grammar.size());
    add(!patterns.empty(), "Mẫu câu", patterns.size());
    // The reading tab carries a count of 0, so its accessibility label is just its name.
    add(workspace->reading.has_value(), "Đọc hiểu", 0);
    add(!workspace->quiz.empty(), "Quiz", workspace->quiz.size());
    return tabs;
}

std::string currentTabName(const std::vector<Tab>& tabs, std::int64_t tab) {
    if (tabs.empty()) return {};
    // A negative or too-large index falls back to the first tab: tab 5 among 3 tabs gives
    // tabs[0].name.
    if (tab >= 0 && tab < static_cast<std::int64_t>(tabs.size())) return tabs[static_cast<std::size_t>(tab)].name;
    return tabs.front().name;
}

std::string tabAccessibilityLabel(const Tab& tab) {
    return tab.count >= 1 ? tab.name + ", " + std::to_string(tab.count) + " mục" : tab.name;
}

VocabPosition vocabPosition(const std::vector<LessonVocabItemDTO>& vocab, const std::string& id) {
    // total is always the list's size; idx stays 0 when no id matches, so a missing id reads as
    // the first item.
    VocabPosition position{0, static_cast<std::int64_t>(vocab.size())};
    for (std::size_t i = 0; i < vocab.size(); ++i)
        if (platform::canonicallyEqual(vocab[i].id, id)) {
            position.idx = static_cast<std::int64_t>(i);
            break;
        }
    return position;
}

std::vector<VocabRow> vocabRows(const std::vector<LessonVocabItemDTO>& vocab, const std::optional<std::string>& expanded) {
    const auto total = static_cast<std::int64_t>(vocab.size());
    // An `expanded` id that cannot be normalised matches no row, so nothing shows as expanded.
    const std::optional<std::string> open = expanded ? platform::nfc(*expanded) : std::nullopt;
    std::unordered_map<std::string, std::int64_t> first;  // an id not valid UTF-8 equals nothing: it stays at 0
    std::vector<VocabRow> rows;
    rows.reserve(vocab.size());
    for (std::size_t i = 0; i < vocab.size(); ++i) {
        const std::optional<std::string> key = platform::nfc(vocab[i].id);
        VocabRow row{.position = {0, total}, .expanded = key && open && *key == *open};
        // try_emplace keeps the first index seen for a key, so a duplicate id at 4 after one at 1
        // gets idx 1, the same first match vocabPosition finds.
        if (key) row.position.idx = first.try_emplace(*key, static_cast<std::int64_t>(i)).first->second;
        rows.push_back(row);
    }
    return rows;
}

std::optional<std::string> vocabJumpTarget(const std::vector<LessonVocabItemDTO>& vocab, std::int64_t offset,
                                           std::int64_t from) {
    const std::int64_t target = from + offset;
    // There is no wrap-around: from 2, an offset of −3 gives −1 and so none; from 2, an offset of
    // +1 in four items gives index 3.
    if (target < 0 || target >= static_cast<std::int64_t>(vocab.size())) return std::nullopt;
    return vocab[static_cast<std::size_t>(target)].id;
}

std::string readingChips(const LessonKanjiItemDTO& kanji) {
    std::vector<std::string> parts;
    if (!kanji.on.empty()) parts.push_back("On: " + kanji.on);
    if (!kanji.kun.empty()) parts.push_back("Kun: " + kanji.kun);
    // The stroke count is always present, even when it is 0; empty readings and radical are
    // skipped, and the join adds three blanks only between parts.
    parts.push_back(std::to_string(kanji.strokes) + " nét");
    if (!kanji.radical.empty()) parts.push_back("Bộ " + kanji.radical);
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : "   ") + part;
    return line;
}

std::optional<KanjiDTO> pickLookedUpKanji(const std::vector<KanjiDTO>& results, const std::string& ch) {
    if (results.empty()) return std::nullopt;
    // Characters are compared byte for byte, without the normalisation the vocabulary ids get;
    // when none matches, the first result is used.
    for (const KanjiDTO& kanji : results)
        if (kanji.ch == ch) return kanji;
    return results.front();
}

}  // namespace velmarin::course
