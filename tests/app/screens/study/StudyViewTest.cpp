// The study screen as a whole: what it shows for each phase of its store, the rating callback it
// installs on every appearance, the start flow and the lesson pick, the seal and its namespace, and
// the study activity's payload.
#include <gtest/gtest.h>

#include "StudyFixture.h"
#include "shell/components/CardFace.h"
#include "shell/design/VLTheme.h"
#include "shell/flow/AppSection.h"
#include "stores/StreakStore.h"

namespace velmarin::testing {
namespace {

using Phase = StudyStore::Phase;

// Adds nothing to StudyFixture; every test here drives the fixture's store, screen and model.
class StudyViewTest : public StudyFixture {};

TEST_F(StudyViewTest, ShowsWhatThePhaseOfTheStoreCallsFor) {
    EXPECT_TRUE(ui->hasId("study-start"));
    EXPECT_FALSE(ui->hasId("study-close"));

    // Starting the store directly, with no start button, is enough for the screen to switch to the
    // card view.
    store->start(cards(2), StudyStore::Mode::flashcard);
    ui->render();
    EXPECT_FALSE(ui->hasId("study-start"));
    EXPECT_TRUE(ui->hasId("study-close"));
    EXPECT_EQ(textOf("card-expression"), "語1");

    // Two good ratings finish the two-card session, which moves the store to its summary.
    store->rate(Rating::good, runtime.now());
    store->rate(Rating::good, runtime.now());
    ui->render();
    EXPECT_EQ(store->phase(), Phase::summary());
    EXPECT_TRUE(ui->hasText("Hoàn thành phiên ôn tập"));
    EXPECT_FALSE(ui->hasId("study-close"));

    ui->tapId("summary-home");
    EXPECT_EQ(store->phase(), Phase::idle());
    EXPECT_TRUE(ui->hasId("study-start"));

    // Each phase switch is animated by the screen's 0.2 s ease.
    std::size_t phaseAnimations = 0;
    // Only value-change transactions with the 0.2 s ease are counted. The three phase switches are
    // idle to reviewing, reviewing to summary, and summary to idle.
    for (const auto& t : ui->transactions())
        if (t.source == ui::TransactionRecord::Source::valueChange && t.animation == ui::Animation::easeInOut(0.2))
            ++phaseAnimations;
    EXPECT_EQ(phaseAnimations, 3u);
}

TEST_F(StudyViewTest, AStoreAlreadyReviewingOrFinishedIsShownAsItIs) {
    // The store is changed while the screen is off, so the reappearing screen must build straight
    // from the store's current phase.
    shown = false;
    ui->render();
    store->start(cards(1), StudyStore::Mode::flashcard);
    store->reveal();
    shown = true;
    ui->render();
    EXPECT_TRUE(ui->hasId("study-close"));
    EXPECT_TRUE(showingBack()) << "a revealed card stands turned on the first look";
    // flipAngle 180 is the turned card, showing its back face. The fixture's showingBack checks
    // that face's opacity.
    EXPECT_EQ(screen().flipAngle, 180);

    shown = false;
    ui->render();
    store->rate(Rating::easy, runtime.now());
    shown = true;
    ui->render();
    EXPECT_TRUE(ui->hasId("summary-continue"));
}

TEST_F(StudyViewTest, TheRatingCallbackIsInstalledOnEveryAppearanceAndRecordsEachRatingOnce) {
    shown = false;
    ui->render();
    // Clears any callback first, so the assertion below can only pass if the screen's appearance
    // installed one.
    store->setOnCardRated({});
    store->start(cards(4), StudyStore::Mode::flashcard);  // a session started while the screen is away
    shown = true;
    ui->render();
    ASSERT_TRUE(store->onCardRated()) << "installed when the screen comes on screen, before any rating";

    const auto reviewsBefore = model->streak().todayCount();
    // Space turns the card and a digit key grades it. Each grading shows up as exactly one more
    // review in today's streak count.
    ui->pressKey("space");
    ui->pressKey("3");
    EXPECT_EQ(model->streak().todayCount(), reviewsBefore + 1);

    // If the callback were added again instead of replaced, this second grading would count twice
    // and the total would be +3.
    shown = false;  // leave and come back: the callback is replaced, not added to
    ui->render();
    shown = true;
    ui->render();
    ui->pressKey("space");
    ui->pressKey("1");
    EXPECT_EQ(model->streak().todayCount(), reviewsBefore + 2);
    settle();
    // Both gradings wait to be synced once the loop has settled.
    EXPECT_EQ(model->pendingSyncCount(), 2);
}

TEST_F(StudyViewTest, TheStartButtonLoadsTheLevelsDeckAndStartsOnItInDueOrder) {
    // Picker index 0 is flashcard, as the mode check after loading confirms.
    ui->select(ui->findId("mode-picker"), 0);
    const ui::Node& start = ui->findId("study-start");
    EXPECT_EQ(ui->texts(start).at(0), "Bắt đầu ôn tập");
    ui->tap(start);
    // The tap only starts the load: the deck has not arrived yet, and the same button now reads as
    // loading and is disabled.
    EXPECT_TRUE(screen().loading);
    const ui::Node& loading = ui->findId("study-start");
    EXPECT_EQ(ui->texts(loading).at(0), "Đang tải…");
    EXPECT_FALSE(ui->isEnabled(loading));
    EXPECT_FALSE(ui->tap(loading)) << "a second start cannot begin while the deck loads";

    serveUntilLoaded();
    ui->render();
    EXPECT_EQ(requestsTo("vocab/search"), 1u);
    ASSERT_FALSE(model->dueQueue().isEmpty());
    EXPECT_EQ(store->phase(), Phase::reviewing(Phase::Side::question));
    EXPECT_EQ(store->mode(), StudyStore::Mode::flashcard);
    const auto ordered = model->dueQueue().ordered(runtime.now());
    ASSERT_EQ(store->queue().size(), ordered.size());
    // Compares the queue key by key with the due queue's ordering, not just its size.
    for (std::size_t i = 0; i < ordered.size(); ++i) EXPECT_EQ(store->queue()[i].itemKey, ordered[i].itemKey);
    EXPECT_EQ(textOf("study-title"), "JLPT N5 • Từ vựng");
    EXPECT_EQ(textOf("study-count"), "0/" + std::to_string(ordered.size()) + " thẻ");
    EXPECT_FALSE(ui->hasId("offline-notice"));
}

TEST_F(StudyViewTest, TheChosenLevelIsLoadedAndTheOfflineNoticeFollowsTheDeck) {
    // Picker index 1 selects N4 on the model right away, while fetching is left to the start
    // button.
    ui->select(ui->findId("level-picker"), 1);
    EXPECT_EQ(model->selectedLevel(), "N4");
    EXPECT_EQ(requestsTo("vocab/search"), 0u) << "choosing a level loads nothing";
    ui->tapId("study-start");
    serveUntilLoaded();
    ui->render();
    for (const Card& card : store->queue()) EXPECT_EQ(card.level, "N4");
    EXPECT_EQ(textOf("study-title"), "JLPT N4 • Từ vựng");

    ui->tapId("study-close");
    // The vault dates a new row by the real clock, which has run ahead of the test's: a due listing at
    // the test's time could miss rows stored within its last second.
    runtime.clock().advance(std::chrono::seconds(2));
    // With the server gone, the next start must fall back to the vault. The offline notice appears
    // on the picker once the session is closed.
    server.reset();  // the server gone: the deck comes from the vault, and the picker says so
    ui->tapId("study-start");
    serveUntilLoaded();
    ui->render();
    EXPECT_TRUE(model->isOfflineDeck());
    EXPECT_TRUE(store->phase().isReviewing());
    ui->tapId("study-close");
    EXPECT_TRUE(ui->hasId("offline-notice"));
}

TEST_F(StudyViewTest, ALessonPickedWhileTheLevelDeckLoadsKeepsItsSession) {
    // The fixture says a quiz needs four or more distinct meanings. The three-card lesson
    // therefore runs as flashcards, while the picker's own state keeps quiz.
    ui->select(ui->findId("mode-picker"), 1);  // quiz, but the lesson has too few meanings for one
    ui->tapId("study-start");
    ASSERT_TRUE(screen().loading);
    // Calls pickLesson directly on a temporary view over the live screen state, while the level
    // deck's load is still pending.
    StudyView{.store = store.get()}.pickLesson(screen(), *model, 3, cards(3));
    ui->render();
    EXPECT_EQ(store->mode(), StudyStore::Mode::flashcard);
    EXPECT_EQ(screen().mode, StudyStore::Mode::quiz) << "the picker keeps its choice";
    EXPECT_EQ(textOf("study-title"), "Bài 3 · N5");

    serveUntilLoaded();
    ui->render();
    EXPECT_FALSE(model->dueQueue().isEmpty()) << "the level's deck arrived";
    // The level deck still fills the model's due queue, but it does not replace the lesson's
    // three-card session.
    ASSERT_EQ(store->queue().size(), 3u) << "and was dropped: the lesson's session stays";
    EXPECT_EQ(store->current()->itemKey, "vocab:1");
    EXPECT_EQ(textOf("study-title"), "Bài 3 · N5");
    EXPECT_EQ(textOf("study-count"), "0/3 thẻ");

    // The lesson's title stays for "Tiếp tục bộ thẻ mới"; only the start button clears it.
    for (int i = 0; i < 3; ++i) store->rate(Rating::good, runtime.now());
    ui->render();
    ui->tapId("summary-continue");
    serveUntil([&] { return store->phase().isReviewing(); });
    ui->render();
    EXPECT_EQ(textOf("study-title"), "Bài 3 · N5");
    ui->tapId("study-close");
    ui->tapId("study-start");
    // The start button clears the lesson title as soon as it is tapped, before its deck arrives.
    // The pending load is then served before the test ends.
    EXPECT_FALSE(screen().lessonTitle.has_value());
    serveUntilLoaded();
}

TEST_F(StudyViewTest, ALessonSessionClosedBeforeTheLevelDeckArrivesLeavesThePickerIdle) {
    ui->tapId("study-start");
    // A lesson session replaces the pending level load as the latest start, and closing it leaves
    // nothing that the late deck may start.
    StudyView{.store = store.get()}.pickLesson(screen(), *model, 1, cards(2));
    ui->render();
    ui->tapId("study-close");
    serveUntilLoaded();
    ui->render();
    EXPECT_EQ(store->phase(), Phase::idle()) << "the late deck belongs to a start that is no longer the last";
    EXPECT_TRUE(ui->hasId("study-start"));
}

TEST_F(StudyViewTest, ASessionStartedElsewhereWhileTheDeckLoadsIsLeftAlone) {
    ui->tapId("study-start");
    // A session started straight on the shared store during the load counts as newer. The late
    // deck must leave its single card in place.
    store->start(cards(1), StudyStore::Mode::flashcard);  // a card notification on the shared store
    serveUntilLoaded();
    ui->render();
    ASSERT_EQ(store->queue().size(), 1u);
    EXPECT_EQ(store->current()->itemKey, "vocab:1");
}

TEST_F(StudyViewTest, TheLessonChipsPickerStartsTheLessonItHandsOver) {
    // The lesson chip opens one sheet, and its lesson list appears only after the loop has served
    // it.
    ui->tapId("chip-lesson");
    ASSERT_EQ(ui->sheets().size(), 1u);
    serveUntil([&] {
        ui->render();
        return ui->hasId("lesson-pick-1");
    });
    ui->tapId("lesson-picker-close");
    EXPECT_TRUE(ui->sheets().empty());
    // Closing the sheet resets the screen's lessonPicker flag and starts nothing.
    EXPECT_FALSE(screen().lessonPicker);
    EXPECT_EQ(store->phase(), Phase::idle());

    ui->tapId("chip-lesson");
    serveUntil([&] {
        ui->render();
        return ui->hasId("lesson-pick-1");
    });
    ui->tapId("lesson-pick-1");
    serveUntil([&] { return store->phase().isReviewing(); });
    ui->render();
    EXPECT_TRUE(ui->sheets().empty()) << "the sheet closes once the deck is handed over";
    EXPECT_EQ(textOf("study-title"), "Bài 1 · N5");
    // Lesson 1 hands over 18 cards, led by vocab:1 at level N5, and the sheet closes once the
    // session is running.
    ASSERT_EQ(store->queue().size(), 18u) << "12 words, 4 kanji, 2 grammar points";
    EXPECT_EQ(store->current()->itemKey, "vocab:1");
    EXPECT_EQ(store->current()->level, "N5");
}

TEST_F(StudyViewTest, TheSealFliesFromThePickerToTheFirstCardUnlessMotionIsReduced) {
    // Gives the namespace of a seal's MatchedGeometry effect, or nullopt when it has none. Any
    // effect present must use the "vl.seal" id.
    auto namespaceOf = [&](const ui::Node& seal) -> std::optional<std::string> {
        const auto* effect = seal.modifier<ui::mod::MatchedGeometry>();
        if (!effect) return std::nullopt;
        EXPECT_EQ(effect->id, "vl.seal");
        return effect->nameSpace;
    };
    // Finds card seals as seal-glyph texts whose parent is a VLHanko component, which leaves out
    // the picker's corner seal.
    auto cardSeals = [&] {
        std::vector<const ui::Node*> seals;
        for (const ui::Node* node : ui->findAllText(kStudySealGlyph))
            if (node->parent && node->parent->dataIf<ui::ComponentData>() && node->parent->as<ui::ComponentData>().model->type() == typeid(VLHanko))
                seals.push_back(node->parent);
        return seals;
    };
    const auto pickerNamespace = namespaceOf(ui->findId("picker-seal"));
    ASSERT_TRUE(pickerNamespace);
    store->start(cards(1), StudyStore::Mode::flashcard);
    ui->render();
    // The back face appears only after kBackFaceLater, so time is advanced before the two seals
    // are counted.
    runtime.advance(StudyView::kBackFaceLater);  // the back face is built a moment after the front
    ui->render();
    auto seals = cardSeals();
    ASSERT_EQ(seals.size(), 2u);  // the front's, the back's
    EXPECT_EQ(namespaceOf(*seals[0]), pickerNamespace) << "the front's seal pairs with the corner seal";
    EXPECT_FALSE(namespaceOf(*seals[1])) << "the back's takes part in none";

    ui->tapId("study-close");
    // With reduced motion, the corner seal goes away altogether, and neither card seal takes part
    // in a geometry match.
    ui->setReduceMotion(true);
    EXPECT_FALSE(ui->hasId("picker-seal"));
    EXPECT_FALSE(ui->hasText(kStudySealGlyph)) << "no corner seal at all";
    store->start(cards(1), StudyStore::Mode::flashcard);
    ui->render();
    runtime.advance(StudyView::kBackFaceLater);
    ui->render();
    seals = cardSeals();
    ASSERT_EQ(seals.size(), 2u);
    EXPECT_FALSE(namespaceOf(*seals[0]));
    EXPECT_FALSE(namespaceOf(*seals[1]));
}

TEST_F(StudyViewTest, TheReviewingViewAdvertisesTheStudyActivityWithTheShownCard) {
    using Info = std::map<std::string, std::variant<std::string, std::int64_t>>;
    // Only the reviewing phase advertises an activity, so the idle picker and, below, the summary
    // advertise none.
    EXPECT_TRUE(ui->host().userActivities().empty()) << "the deck picker advertises nothing";
    model->selectLevel("N4");
    store->start(cards(1), StudyStore::Mode::flashcard);
    ui->render();
    ASSERT_EQ(ui->host().userActivities().size(), 1u);
    const auto& advertised = ui->host().userActivities()[0];
    EXPECT_EQ(advertised.type, VLActivity::study);
    EXPECT_EQ(advertised.activity.title, "Ôn tập · JLPT N4");
    // The payload carries the shown card's key and the model's selected level, which here is N4
    // rather than the card's own.
    EXPECT_EQ(advertised.activity.userInfo, (Info{{"itemKey", "vocab:1"}, {"level", "N4"}}));
    EXPECT_TRUE(advertised.activity.isEligibleForHandoff);

    // A reviewing phase with an empty deck still advertises, with an empty item key.
    store->start({}, StudyStore::Mode::flashcard);  // reviewing, no card
    ui->render();
    ASSERT_EQ(ui->host().userActivities().size(), 1u);
    EXPECT_EQ(ui->host().userActivities()[0].activity.userInfo, (Info{{"itemKey", ""}, {"level", "N4"}}));

    ui->tapId("study-close");
    EXPECT_TRUE(ui->host().userActivities().empty());
    store->start(cards(1), StudyStore::Mode::flashcard);
    store->rate(Rating::good, runtime.now());
    ui->render();
    EXPECT_TRUE(ui->host().userActivities().empty()) << "nor does the summary";
}

TEST_F(StudyViewTest, LuotNhanhPushesTheRapidReviewOfTheLevel) {
    // The rapid chip pushes the skim screen of the selected level over the picker, rather than
    // starting a session.
    ui->tapId("chip-rapid");
    EXPECT_TRUE(ui->hasId("skim-screen")) << "the rapid review of the selected level's deck";
    EXPECT_FALSE(ui->hasId("study-start")) << "pushed over the picker";
}

}  // namespace
}  // namespace velmarin::testing
