// Every section that loads, dropped in the middle of its load and of its retry: by a sign-out (the
// sections' screens are gone when the reply comes) and by a change of section (the screen is kept,
// its load's reply comes while another section shows). The replies are held on a scripted server
// until the drop is done, and each check waits for the work the reply went to to end. After a sign-out
// the sign-in screen must show what it showed before the reply; under the sanitizers a reply that
// writes into a gone screen's state fails too.
#include "shell/flow/RootView.h"
#include "sections/SectionTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "HeldReplies.h"
#include "ShellFixture.h"
#include "runtime/BackgroundPool.h"
#include "shell/flow/SceneEvents.h"
#include "system/notifications/NotificationCenter.h"
#include "writing/KanjiStrokeStore.h"

namespace velmarin::testing {
namespace {

struct Loading {
    AppSection section;
    std::vector<std::string> taps;  // from the section's first screen to the one that loads
    std::string path;               // the request held
    std::string shown;              // once loaded (an empty list: a game's summary, a lesson that failed)
    std::string retry;              // the failed view's retry; empty: the screen has none
    std::string reply = "[]";       // the held request's answer, once released
    std::vector<std::pair<std::string, std::string>> answered = {};  // paths the way there needs answered
    // A tap that loads the path again once `loaded` shows (the first load answered from `answered`):
    // the load held is that tap's.
    std::string again = {}, loaded = {};
};

// One word of the deck and of the dictionary, one kanji, one collocation of the word.
constexpr const char* kWord =
    R"([{"id":1,"expression":"先生","reading":"せんせい","gloss_vi":["giáo viên"],"gloss_en":["teacher"],"levels":["N5"]}])";
constexpr const char* kKanji =
    R"([{"ch":"人","level":"N5","strokes":2,"han_viet":["NHÂN"],"meanings_vi":["người"]}])";
// A reading passage, first the one the section opens with, then the one a genre chip brings.
constexpr const char* kPassageFirst =
    R"([{"id":"p0","level":"N5","genre":"short","topic":"Chủ nhật","passage_ja":"日曜日","questions":[]}])";
constexpr const char* kPassageShort =
    R"([{"id":"p1","level":"N5","genre":"short","topic":"Trường","passage_ja":"学校","questions":[]}])";
constexpr const char* kCollocation =
    R"([{"id":1,"vocab_expr":"先生","expression":"先生に聞く","meaning_vi":"hỏi thầy","level":"N5","lesson_no":1}])";

// A path held stays held for the rest of a test: a row that passes through another's screen comes first.
// Not here, as they load nothing from the server: the progress figures (the review cache and the exam
// history on the device), the saved items and their skim (the device's store), pronunciation (the
// bank is built in; the recogniser is the device's).
const Loading kLoadings[] = {
    {AppSection::skim, {}, "vocab/search", "skim-session", "", kWord},
    {AppSection::study, {"study-start"}, "vocab/search", "study-card", "", kWord},
    {AppSection::progress, {"stats-diagnostic"}, "roadmap/diagnostic/bottlenecks", "diag-empty", "diag-reload"},
    {AppSection::writer, {}, "kanji/search", "writer-kanji-人", "", kKanji},
    {AppSection::dictionary, {"dict-level-N5"}, "vocab/search", "dict-vocab-1", "", kWord},
    {AppSection::dictionary, {"dict-level-N5", "dict-vocab-1"}, "collocations", "dict-colloc-1", "", kCollocation,
     {{"vocab/search", kWord}}},
    {AppSection::worksheet, {}, "kanji/search", "worksheet", "worksheet-retry"},
    {AppSection::course, {"course-level-N5", "lesson-row-1"}, "courses/jlpt-n5/lessons/1", "lesson-failed", ""},
    {AppSection::course, {"course-level-N5"}, "courses/jlpt-n5/lessons", "lesson-list", ""},
    {AppSection::reader, {}, "reading", "reader-screen", "reader-retry"},
    {AppSection::reader, {}, "reading", "reader-p1", "", kPassageShort, {{"reading", kPassageFirst}}, "reader-genre-short",
     "reader-p0"},
    {AppSection::comprehension, {}, "listening", "listening-screen", "listening-retry"},
    {AppSection::dialogue, {}, "conversations", "kaiwa-screen", "kaiwa-retry"},
    {AppSection::exam, {}, "exam/tasks", "exam-setup", ""},
    {AppSection::games, {"game-VocabRush"}, "vocab/search", "rush-replay", ""},
    {AppSection::games, {"game-ConjugationBattle"}, "vocab/search", "battle-replay", ""},
    {AppSection::games, {"game-Karuta"}, "vocab/search", "karuta-summary", "karuta-retry"},
    {AppSection::games, {"game-KanjiConnect"}, "kanji/search", "connect-summary", "connect-retry"},
};

enum class Drop { signOut, otherSection };

std::string trace(const Loading& row, bool retrying) {
    const std::string& tapped = row.again.empty() ? (row.taps.empty() ? "" : row.taps.back()) : row.again;
    return row.path + (tapped.empty() ? "" : " after " + tapped) + (retrying ? " (retry)" : "");
}

class DropMidLoad : public ShellFixture {
protected:
    // A new learner, registered on the local study server, signed in through the scripted one, which
    // answers the sign-in with the local server's own answer.
    void newSession() {
        ui.reset();
        const std::string email = "learner" + std::to_string(++learners) + "@velmarin.app";
        const VelmarinAPI local(apiBase(), std::chrono::milliseconds(5000));
        ASSERT_TRUE(local.registerAccount(email, "matkhau", "Người học", "N5"));
        auto user = local.login(email, "matkhau", "device-" + std::to_string(learners), "desktop", "test", "Linux");
        ASSERT_TRUE(user) << user.error().errorDescription();
        held.answer("auth/login", user->toJson().dump(), "POST");
        if (!scripted) {
            model.reset();
            runtime.runUntilIdle();
            model = AppModel::create(std::make_shared<VelmarinAPI>(held.base(), std::chrono::milliseconds(5000)), defaults,
                                     standardDefaults);
            scripted = true;
        }
        runTask(runtime, model->login(email, "matkhau"));
        settle();
        ASSERT_TRUE(model->isLoggedIn());
    }
    void TearDown() override {
        ui.reset();
        held.releaseAll();
        settle();
        ShellFixture::TearDown();
    }
    void showRoot() {
        ui = show<RootView>(RootView{.screens = sectionScreen}, sceneEvents, notices, platform::DefaultsStore::standard(), strokes);
        ui->render();
    }
    void selectTab(AppSection section) {
        const auto& order = iOSTabs();
        ui->select(ui->find(ui::Kind::tabView), std::find(order.begin(), order.end(), section) - order.begin());
        ui->render();
    }
    void renderUntil(const std::function<bool()>& done) {
        serveUntil([&] {
            ui->render();
            return done();
        });
    }
    // The loop is served in short spans: a request reaching the server posts nothing to wake it.
    bool serveUntilReached(int arrived, int answered) {
        for (int i = 0; i < 400 && !held.reached(arrived, answered); ++i)
            runtime.runUntil([&] {
                ui->render();
                return held.reached(arrived, answered);
            }, std::chrono::milliseconds(25));
        return held.reached(arrived, answered);
    }
    // The section's loading screen, its request out and held; with a retry, the first request failed
    // and the retry's is the one held.
    void reachLoad(const Loading& row, bool retrying) {
        newSession();
        held.rearm();
        for (const auto& [path, body] : row.answered) held.answer(path, body);
        if (retrying) held.fail(row.path);
        else if (row.again.empty()) held.hold(row.path, row.reply);
        showRoot();
        selectTab(row.section);
        for (const std::string& id : row.taps) {
            renderUntil([&] { return ui->hasId(id); });  // a list's rows come with its load
            ui->tapId(id);
        }
        if (!row.again.empty()) {
            renderUntil([&] { return ui->hasId(row.loaded); });
            held.hold(row.path, row.reply);
            ui->tapId(row.again);
        }
        if (retrying) {
            renderUntil([&] { return ui->hasId(row.retry); });
            held.hold(row.path, row.reply);
            ui->tapId(row.retry);
        }
        ASSERT_TRUE(serveUntilReached(1, 0));
    }
    // Serves until the pool has no job and the loop nothing to run: the work the reply went to has
    // ended, a request it made after the reply (a list's fallback to every level) included.
    bool workEnded() {
        const auto poolIdle = [] { return runtime::BackgroundPool::shared().idle(); };
        for (int i = 0; i < 400; ++i) {
            const bool ran = runtime.runUntilIdle() > 0;
            if (!ran && poolIdle() && runtime.runUntilIdle() == 0) return true;
            runtime.runUntil(poolIdle, std::chrono::milliseconds(25));
        }
        return false;
    }
    // What the window shows: every shown node's words in drawing order, and how many presentations.
    std::vector<std::string> shownWords() const {
        std::vector<std::string> words;
        for (const ui::Node* node : ui->all())
            if (!node->text.empty()) words.push_back(node->text);
        words.push_back(std::to_string(ui->presentations().size()) + " presented");
        return words;
    }
    void drop(const Loading& row, Drop how) {
        if (how == Drop::signOut) {
            runtime::spawn(model->logout());
            renderUntil([&] { return ui->hasId("auth-submit"); });
            settle();
            ui->render();
            beforeReply = shownWords();
        } else {
            selectTab(row.section == AppSection::study ? AppSection::progress : AppSection::study);
        }
        held.release(row.path);
        ASSERT_TRUE(serveUntilReached(1, 1));
        settle();
        ASSERT_TRUE(workEnded());
        ui->render();
    }

    HeldReplies held;
    int learners = 0;
    bool scripted = false;  // the model talks to the scripted server
    std::shared_ptr<SceneEvents> sceneEvents = std::make_shared<SceneEvents>();
    std::shared_ptr<platform::NotificationCenter> notices = std::make_shared<platform::NotificationCenter>();
    std::shared_ptr<KanjiStrokeStore> strokes = std::make_shared<KanjiStrokeStore>(held.base());  // the handwriting screen's
    std::unique_ptr<ui::Inspector> ui;
    std::vector<std::string> beforeReply;  // the sign-in screen as the signed-out section's reply comes
};

TEST_F(DropMidLoad, ASignOutDuringALoadOrARetryLeavesTheSignInScreen) {
    for (const Loading& row : kLoadings) {
        for (bool retrying : {false, true}) {
            if (retrying && row.retry.empty()) continue;
            SCOPED_TRACE(trace(row, retrying));
            reachLoad(row, retrying);
            drop(row, Drop::signOut);
            EXPECT_TRUE(ui->hasId("auth-submit"));
            EXPECT_FALSE(ui->hasId(row.shown));
            // A reply that landed anywhere after the sign-out (a gone screen's state, the application's
            // messages) would show here.
            EXPECT_EQ(shownWords(), beforeReply) << "the sign-in screen holds what it held before the late reply";
        }
    }
}

TEST_F(DropMidLoad, AnotherSectionDuringALoadOrARetryFindsTheScreenLoadedOnReturn) {
    for (const Loading& row : kLoadings) {
        for (bool retrying : {false, true}) {
            if (retrying && row.retry.empty()) continue;
            SCOPED_TRACE(trace(row, retrying));
            reachLoad(row, retrying);
            drop(row, Drop::otherSection);
            selectTab(row.section);
            renderUntil([&] { return ui->hasId(row.shown); });
            if (!row.retry.empty()) {
                EXPECT_FALSE(ui->hasId(row.retry));
            }
        }
    }
}

}  // namespace
}  // namespace velmarin::testing
