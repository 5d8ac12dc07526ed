// The local study server's sample content, as the screens read it: every level offers something of each
// kind (kanji, words, grammar, passages with questions, listening, conversations, exam questions and a
// course whose lessons are real), every passage's genre is one the reading screen names, and no lesson
// listed is an empty shell.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "models/JLPTLevel.h"
#include "screens/reading/ReaderView.h"
#include "system/CaseMapping.h"

namespace velmarin::testing {
namespace {

class SampleContent : public ShellFixture {};

TEST_F(SampleContent, EveryLevelOffersSomethingOfEachKind) {
    const VelmarinAPI& api = *model->api();
    for (JLPTLevel each : kAllJLPTLevels) {
        const std::string level = levelText(each);
        SCOPED_TRACE(level);
        const auto kanji = api.searchKanji("", level, 50);
        ASSERT_TRUE(kanji);
        EXPECT_FALSE(kanji->empty());
        const auto words = api.searchVocab("", level, 50, false);
        ASSERT_TRUE(words);
        EXPECT_FALSE(words->empty());
        const auto grammar = api.searchGrammar("", level, 50);
        ASSERT_TRUE(grammar);
        EXPECT_FALSE(grammar->empty());
        const auto passages = api.readingPassages(level, std::nullopt, 20, true);
        ASSERT_TRUE(passages);
        EXPECT_FALSE(passages->empty());
        const auto listening = api.listeningPassages(level, 20);
        ASSERT_TRUE(listening);
        EXPECT_FALSE(listening->empty());
        const auto conversations = api.conversations(level, 20);
        ASSERT_TRUE(conversations);
        EXPECT_FALSE(conversations->empty());
        const auto exam = api.generateExam(level, 10, std::nullopt);
        ASSERT_TRUE(exam);
        EXPECT_GE(exam->size(), 4u);

        const std::string course = "jlpt-" + platform::lowercased(level);
        const auto lessons = api.courseLessons(course);
        ASSERT_TRUE(lessons) << lessons.error().errorDescription();
        ASSERT_FALSE(lessons->empty());
        for (const CourseLessonDTO& lesson : *lessons) {
            SCOPED_TRACE(lesson.lessonNo);
            EXPECT_NE(lesson.title, "Bài " + std::to_string(lesson.lessonNo)) << "a title of its own";
            EXPECT_TRUE(lesson.isReviewBlock || (lesson.vocabCount > 0 && lesson.grammarCount > 0));
            const auto workspace = api.lessonWorkspace(course, lesson.lessonNo);
            ASSERT_TRUE(workspace) << "every lesson listed opens";
            EXPECT_FALSE(workspace->quiz.empty());
        }
    }
}

// A genre the reading screen cannot name would show as its raw code.
TEST_F(SampleContent, EveryPassagesGenreIsOneTheReadingScreenNames) {
    const auto passages = model->api()->readingPassages(std::nullopt, std::nullopt, 100, false);
    ASSERT_TRUE(passages);
    for (const ReadingPassageDTO& passage : *passages) {
        SCOPED_TRACE(passage.id);
        EXPECT_NE(ReaderView::genreLabel(passage.genre), passage.genre);
        for (const ComprehensionQuestionDTO& q : passage.questions) {
            ASSERT_GE(q.answerIndex, 0);
            EXPECT_LT(static_cast<std::size_t>(q.answerIndex), q.options.size());
        }
    }
}

}  // namespace
}  // namespace velmarin::testing
