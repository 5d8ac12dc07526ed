// The reading screens' own rules, without a browser: a passage's answers (first pick final, the score,
// the banner), the look-up sheet's rows and save arguments, the conversation's speaking turn and sides,
// the listening play and pick sequence; every utterance and stop as the synthesiser receives them.
#include <gtest/gtest.h>

#include "reading/ConversationPlayer.h"
#include "reading/ListeningList.h"
#include "reading/ListeningPractice.h"
#include "reading/PassageReading.h"
#include "reading/WordLookup.h"
#include "TestRuntime.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

namespace velmarin::testing {
namespace {

using platform::speech::RecordingSpeechSynthesizer;

// A synthesiser that records, behind the one speech front.
struct Voice {
    // Only a raw pointer is kept here, because ownership of the recording synthesiser passes to
    // the JapaneseTTS; the tests read what was spoken, queued and stopped through this pointer.
    RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::unique_ptr<JapaneseTTS> tts;
    Voice() {
        auto owned = std::make_unique<RecordingSpeechSynthesizer>();
        // The pointer is taken before the move, since `owned` is empty once it has been handed to
        // the speech front.
        synthesizer = owned.get();
        tts = std::make_unique<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    }
    // Texts of every recorded utterance in the order they were spoken, including utterances later
    // cut off or stopped.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& u : synthesizer->spoken()) out.push_back(u.text);
        return out;
    }
    // Every utterance at the standard rate of the default speaking speed.
    bool allAtStandardRate() const {
        for (const auto& u : synthesizer->spoken())
            if (u.rate != JapaneseTTS::kStandardRate * platform::speech::kDefaultSpeechRate || u.language != "ja-JP") return false;
        return true;
    }
};

// Options are placeholder strings numbered from 0, and answerIndex is not checked against their
// count, so a test can give an index that names no option.
ComprehensionQuestionDTO question(std::int64_t qNo, std::int64_t answerIndex, std::size_t options = 4) {
    ComprehensionQuestionDTO q;
    q.qNo = qNo;
    q.questionJa = "質問";
    for (std::size_t i = 0; i < options; ++i) q.options.push_back("選択" + std::to_string(i));
    q.answerIndex = answerIndex;
    return q;
}

// A fixed passage whose questions are the only thing that varies between tests.
ReadingPassageDTO passage(std::vector<ComprehensionQuestionDTO> questions) {
    ReadingPassageDTO p;
    p.id = "r-1";
    p.level = "N5";
    p.genre = "short";
    p.topic = "Chủ đề";
    p.passageJa = "日曜日に山へ行きました。";
    p.questions = std::move(questions);
    return p;
}

TEST(PassageReading, FirstPickIsFinalAndTheBannerScoresEveryQuestion) {
    Voice voice;
    // The correct answers are 1, 0 and 3 for questions 1, 2 and 3.
    PassageReading reading(passage({question(1, 1), question(2, 0), question(3, 3)}), voice.tts.get());
    reading.pick(1, 1);  // right
    reading.pick(2, 2);  // wrong
    EXPECT_FALSE(reading.finished()) << "two of three answered";
    reading.pick(1, 0);  // a second pick of an answered question changes nothing
    EXPECT_EQ(reading.picked(1), 1);
    reading.pick(3, 3);  // right
    EXPECT_TRUE(reading.finished());
    // Question 1 picked 1 (right), question 2 picked 2 against answer 0 (wrong), question 3 picked
    // 3 (right): 2 of 3.
    EXPECT_EQ(reading.correctCount(), 2);
    EXPECT_EQ(reading.scoreLine(), "Đúng 2/3 câu");
    // Asking for a question number the passage does not have gives no pick.
    EXPECT_FALSE(reading.picked(4));

    // A null speech front is passed where the test never speaks.
    PassageReading none(passage({}), nullptr);
    EXPECT_TRUE(none.finished()) << "no questions: the banner at once";
    EXPECT_EQ(none.scoreLine(), "Đúng 0/0 câu");

    // A hand-built question whose answer names no option (decoding refuses one) is never right.
    PassageReading outside(passage({question(1, 7), question(2, -1)}), nullptr);
    // Index 7 lies past four options and -1 lies before them, so neither pick 3 nor pick 0 can
    // match.
    outside.pick(1, 3);
    outside.pick(2, 0);
    EXPECT_EQ(outside.correctCount(), 0);
    EXPECT_EQ(outside.scoreLine(), "Đúng 0/2 câu");
}

TEST(PassageReading, SpeaksTheWholeTextFromItsStartAndStopsOnLeaving) {
    Voice voice;
    PassageReading reading(passage({}), voice.tts.get());
    // Two taps in a row: each one starts the text again from its beginning.
    reading.speak();
    reading.speak();
    EXPECT_EQ(voice.texts(), (std::vector<std::string>{"日曜日に山へ行きました。", "日曜日に山へ行きました。"}));
    EXPECT_TRUE(voice.allAtStandardRate());
    // The synthesiser recorded both utterances, but only one is still queued, because the second
    // speak stops the first before queueing itself.
    EXPECT_EQ(voice.synthesizer->queued().size(), 1u) << "the second tap cut off the first";
    // Leaving stops the speech, which empties the queue.
    reading.leave();
    EXPECT_TRUE(voice.synthesizer->queued().empty());
}

// Fields absent from the arguments stay empty optionals, and the trailing flag is always false.
AnnotatedTokenDTO token(std::string surface, std::optional<std::string> reading, std::optional<std::string> root = {},
                        std::optional<std::string> hanViet = {}, std::optional<std::string> level = {},
                        std::optional<std::string> meaning = {}) {
    return {std::move(surface), std::move(reading), std::move(root), std::move(hanViet), std::move(level), std::move(meaning), false};
}

TEST(WordLookupRows, WhatTheChipAndTheDetailShow) {
    struct Case {
        const char* name;
        AnnotatedTokenDTO token;
        std::string chip;
        std::optional<std::string> reading, root, hanViet;
        std::string spoken;
    };
    // The chip shows a single space when the reading is absent or canonically equal to the
    // surface, and the detail reading is then absent; an empty reading that differs from the
    // surface shows as empty text; root and Hán-Việt lines appear only for non-empty values that
    // differ from the surface.
    const Case cases[] = {
        {"a kanji word", token("行き", "いき", "行く", "HÀNH", "N5", "đi"), "いき", "いき", "Gốc: 行く", "Hán-Việt: HÀNH", "いき"},
        {"kana: reading equals surface", token("とても", "とても", "とても"), " ", std::nullopt, std::nullopt, std::nullopt, "とても"},
        // Canonically equal: が written as か + the combining voiced mark.
        {"an equal reading in another form", token("が", "か\u3099", "か\u3099"), " ", std::nullopt, std::nullopt, std::nullopt, "か\u3099"},
        {"no reading", token("。", std::nullopt), " ", std::nullopt, std::nullopt, std::nullopt, "。"},
        {"an empty reading that differs", token("山", ""), "", "", std::nullopt, std::nullopt, "山"},
        {"empty root form and Hán-Việt", token("本", "ほん", "", ""), "ほん", "ほん", std::nullopt, std::nullopt, "ほん"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WordLookup::chipReading(c.token), c.chip);
        EXPECT_EQ(WordLookup::detailReading(c.token), c.reading);
        EXPECT_EQ(WordLookup::rootLine(c.token), c.root);
        EXPECT_EQ(WordLookup::hanVietLine(c.token), c.hanViet);
        // The spoken text is the reading exactly as given (the が case keeps its decomposed form),
        // falling back to the surface when the reading is absent or empty.
        EXPECT_EQ(WordLookup::spokenText(c.token), c.spoken);
    }
    // Surface and reading are joined by a space, and that space stays even when there is no
    // reading.
    EXPECT_EQ(WordLookup::accessibilityLabel(token("山", std::nullopt)), "山 ");
    EXPECT_EQ(WordLookup::accessibilityLabel(token("山", "やま")), "山 やま");
}

TEST(WordLookupRows, SaveArgumentsKeyTheSurfaceAndFillWhatIsAbsentWithEmptyText) {
    using Args = WordLookup::SaveArguments;
    // The fields are kind, key, title, reading, meaning and level; the key and the title are both
    // the surface.
    EXPECT_EQ(WordLookup::saveArguments(token("行き", "いき", "行く", "HÀNH", "N5", "đi")),
              (Args{SavedItemsStore::Kind::vocab, "行き", "行き", "いき", "đi", "N5"}));
    // Absent reading, meaning and level become empty text rather than being left out.
    EXPECT_EQ(WordLookup::saveArguments(token("リン", std::nullopt)), (Args{SavedItemsStore::Kind::vocab, "リン", "リン", "", "", ""}));
    // Two readings of one surface are one saved word.
    EXPECT_EQ(WordLookup::saveArguments(token("日", "ひ")).key, WordLookup::saveArguments(token("日", "にち")).key);
}

TEST(WordLookupSelection, ATapOpensMovesOrClosesTheDetail) {
    // No store and no speech front; the test only taps chips.
    WordLookup lookup("日本", nullptr, nullptr);
    EXPECT_TRUE(lookup.loading()) << "loading before the first load starts";
    // Index 1 is selected even though no tokens have loaded, which is why selectedToken must
    // handle a selection past the end.
    lookup.tap(1);
    EXPECT_EQ(lookup.selected(), 1u);
    EXPECT_EQ(lookup.selectedToken(), nullptr) << "a selection past the tokens opens no card";
    lookup.tap(0);
    EXPECT_EQ(lookup.selected(), 0u) << "another chip moves the card";
    lookup.tap(0);
    EXPECT_FALSE(lookup.selected()) << "the open chip closes it";
}

TEST(WordLookupSpeech, SpeaksTheTokensOwnKana) {
    Voice voice;
    // speak uses the token passed in, not the lookup's own text.
    WordLookup lookup("日曜日", nullptr, voice.tts.get());
    lookup.speak(token("日曜日", "にちようび"));
    lookup.speak(token("。", std::nullopt));
    EXPECT_EQ(voice.texts(), (std::vector<std::string>{"にちようび", "。"}));
    EXPECT_TRUE(voice.allAtStandardRate());
}

ConversationDTO conversation() {
    ConversationDTO c;
    c.id = "c-1";
    c.level = "N5";
    c.categoryName = "Mua sắm";
    c.title = "Ở cửa hàng";
    c.situationVi = "Mua nước.";
    // Turn readings cover each case: absent, own kana, empty, and absent again.
    c.turns = {{"店員", "いらっしゃいませ。", std::nullopt, "Xin mời."},
               {"客", "水はどこですか。", "みずはどこですか。", "Nước ở đâu?"},
               {"店員", "あちらです。", "", "Đằng kia."},
               {"客", "どうも。", std::nullopt, "Cảm ơn."}};
    // Two equal key points, so the test can check that duplicates are kept.
    c.keyPointsVi = {"〜はどこですか", "〜はどこですか"};
    return c;
}

TEST(ConversationPlayer, TheTurnIsMarkedUntilItsSpeechEndsAndLeavingStopsIt) {
    TestRuntime runtime;
    Voice voice;
    auto player = ConversationPlayer::make(conversation(), voice.tts.get());
    EXPECT_FALSE(player->speakingTurn());
    // Turn 2 starts, then turn 1 cuts it off; the mark follows the latest call.
    player->speak(2);
    player->speak(1);
    EXPECT_EQ(player->speakingTurn(), 1u);
    // The cut-off turn's late report ends nothing.
    voice.synthesizer->reportFinished(voice.synthesizer->spoken().front().id);
    runtime.runUntilIdle();
    EXPECT_EQ(player->speakingTurn(), 1u) << "the first turn's end cleared the second's mark";
    voice.synthesizer->finishAll();
    runtime.runUntilIdle();
    EXPECT_FALSE(player->speakingTurn()) << "the turn was spoken to its end; the speaker stays filled";
    // A turn's own kana when it has some, else its text (an empty reading counts as none).
    EXPECT_EQ(voice.texts(), (std::vector<std::string>{"あちらです。", "みずはどこですか。"}));
    EXPECT_TRUE(voice.allAtStandardRate());
    // Index 9 lies past the four turns, so no turn is marked.
    player->speak(9);
    EXPECT_FALSE(player->speakingTurn()) << "no such turn";
    player->speak(0);
    const int stops = voice.synthesizer->stopCount();
    // Leaving is expected to add at least one stop and to empty the queue.
    player->leave();
    EXPECT_GT(voice.synthesizer->stopCount(), stops);
    EXPECT_TRUE(voice.synthesizer->queued().empty());
    voice.synthesizer->reportFinished(voice.synthesizer->spoken().back().id);
    runtime.runUntilIdle();
    // Even when turn 0's own utterance reports its end after leave, the mark stays on 0, so
    // leaving also stops the player from taking later reports.
    EXPECT_EQ(player->speakingTurn(), 0u) << "a report racing the stop reached the player";
}

TEST(ConversationPlayer, SidesByPositionAndTheCardsShown) {
    // Sides alternate by position only: even indexes lead and odd indexes trail, whoever the
    // speaker is.
    const std::vector<bool> trailing{false, true, false, true};
    for (std::size_t i = 0; i < trailing.size(); ++i) EXPECT_EQ(ConversationPlayer::onTrailingSide(i), trailing[i]) << i;
    ConversationDTO c = conversation();
    // Each key point gets a "・" prefix, and duplicates are kept.
    EXPECT_EQ(ConversationPlayer::keyPointLines(c), (std::vector<std::string>{"・〜はどこですか", "・〜はどこですか"}));
    EXPECT_FALSE(ConversationPlayer::showsReading(c.turns[0]));
    EXPECT_TRUE(ConversationPlayer::showsReading(c.turns[1]));
    EXPECT_FALSE(ConversationPlayer::showsReading(c.turns[2])) << "an empty reading";
    // The culture card is hidden both when the tip is absent and when it is empty.
    EXPECT_FALSE(ConversationPlayer::showsCultureCard(c));
    c.culturalTipsVi = "";
    EXPECT_FALSE(ConversationPlayer::showsCultureCard(c));
    c.culturalTipsVi = "Đặt tiền vào khay.";
    EXPECT_TRUE(ConversationPlayer::showsCultureCard(c));
}

ListeningPassageDTO listening(std::int64_t answerIndex = 2, std::string explanation = "Mười một giờ.") {
    // Four time options with the answer at index 2 by default, and an explanation that can be
    // replaced.
    return {"l-1", "N5", "Hiểu nội dung chính", "Hẹn gặp.", "十一時に会いましょう。", "Gặp lúc mười một giờ.",
            {"九時", "十時", "十一時", "十二時"}, answerIndex, std::move(explanation)};
}

TEST(ListeningPractice, PlayAndThePickSequence) {
    TestRuntime runtime;
    Voice voice;
    auto practice = ListeningPractice::make(listening(), voice.tts.get());
    // Playing speaks the Japanese script once.
    practice->togglePlay();
    EXPECT_TRUE(practice->playing());
    EXPECT_EQ(voice.texts(), std::vector<std::string>{"十一時に会いましょう。"});
    EXPECT_TRUE(voice.allAtStandardRate());
    // The script read to its end (as silent speech reports at once): the button says "Nghe" again.
    voice.synthesizer->finishAll();
    runtime.runUntilIdle();
    EXPECT_FALSE(practice->playing());
    // After the script has finished, a toggle plays again rather than stopping.
    practice->togglePlay();  // reads again from the start
    EXPECT_TRUE(practice->playing());
    EXPECT_EQ(voice.texts().size(), 2u);
    practice->togglePlay();  // stops
    EXPECT_FALSE(practice->playing());
    practice->togglePlay();  // a third play: the second's late report must not end it
    // spoken()[1] is the utterance of the second, stopped play; its late report must leave the
    // third play running.
    voice.synthesizer->reportFinished(voice.synthesizer->spoken()[1].id);
    runtime.runUntilIdle();
    EXPECT_TRUE(practice->playing()) << "a stopped play's report ended the next one";

    const int stops = voice.synthesizer->stopCount();
    EXPECT_FALSE(practice->showScript());
    EXPECT_FALSE(practice->showsExplanation());
    // Pick 1 is wrong (the answer is 2) but is still recorded; picking also stops the speech,
    // empties the queue, and opens the script and the explanation.
    practice->pick(1);
    EXPECT_EQ(practice->picked(), 1);
    EXPECT_GT(voice.synthesizer->stopCount(), stops) << "the pick stops the speech";
    EXPECT_TRUE(voice.synthesizer->queued().empty());
    EXPECT_FALSE(practice->playing());
    EXPECT_TRUE(practice->showScript()) << "the script opens with the answer";
    EXPECT_TRUE(practice->showsExplanation());
    // A second pick is ignored, so the first answer stays.
    practice->pick(2);
    EXPECT_EQ(practice->picked(), 1) << "one pick per visit";
    practice->toggleScript();
    EXPECT_FALSE(practice->showScript()) << "the script can be closed after the pick";

    // An empty explanation counts as none, so none is shown after a pick.
    auto unexplained = ListeningPractice::make(listening(2, ""), nullptr);
    unexplained->pick(2);
    EXPECT_FALSE(unexplained->showsExplanation());
}

TEST(ListeningPractice, AnEmptyScriptEndsAtOnce) {
    TestRuntime runtime;
    Voice voice;
    ListeningPassageDTO passage = listening();
    passage.scriptJa.clear();
    auto practice = ListeningPractice::make(passage, voice.tts.get());
    // An empty script reports its end at once, so playing turns off by the time the runtime is
    // idle.
    practice->togglePlay();
    runtime.runUntilIdle();
    EXPECT_FALSE(practice->playing()) << "nothing to say, and the button stayed on \"Dừng\"";
}

TEST(ListeningList, OptionCount) {
    ListeningPassageDTO four = listening();
    // The count is formatted with "lựa chọn", and zero options are shown the same way.
    EXPECT_EQ(ListeningList::optionCount(four), "4 lựa chọn");
    four.options.clear();
    EXPECT_EQ(ListeningList::optionCount(four), "0 lựa chọn");
}

}  // namespace
}  // namespace velmarin::testing
