// Every endpoint of the client against the local study server over a real loopback socket: the
// request as the server saw it (method, path, query order and encoding, header, body keys) and the
// decoded reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "TestStudyServer.h"

namespace velmarin::testing {
namespace {

using Items = QueryItems;
using Keys = std::vector<std::string>;

// Parses the body the server recorded for its last request. It is called only after writes, whose
// bodies the client sends as JSON, and after reads that the test knows carried one.
Json bodyOf(const studyserver::SeenRequest& request) { return Json::parse(request.body); }

// The keys of a JSON object body, sorted (the order of a written body carries no meaning).
Keys keysOf(const Json& object) {
    // The keys come in the object's own iteration order and are sorted just below. Only the key
    // set is compared, not the order the client wrote them in.
    Keys keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The helpers inspect whatever the server saw last, so each one must come straight after the call
// it checks. A second call in between would replace the recorded request.
class VelmarinAPIEndpoints : public StudyServerFixture {
protected:
    // Checks that a read is a GET under /api/v1/ with the given query items, the client header,
    // and no content type or body.
    void expectRead(const std::string& path, const Items& query) {
        auto request = seen();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/api/v1/" + path);
        // The recorded query is a decoded item list, so order counts as much as values:
        // {{"q",""},{"limit","200"}} does not match limit sent before q.
        EXPECT_EQ(request.query, query);
        EXPECT_EQ(request.clientHeader, "velmarin-apple");
        EXPECT_EQ(request.contentType, "");
        EXPECT_EQ(request.body, "");
        // A read without items must not leave a bare '?' on its target, and a read with items must
        // have one. For health, the target stays exactly "/api/v1/health".
        EXPECT_EQ(request.target.find('?') == std::string::npos, query.empty()) << request.target;
    }
    // Checks that a write is a POST with a JSON body holding exactly the given keys. It returns
    // the parsed body so a test can check values beyond the key set.
    Json expectWrite(const std::string& path, const Keys& keys) {
        auto request = seen();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/v1/" + path);
        // Requiring the target to equal the path rules out even an empty query string on a write.
        EXPECT_EQ(request.target, "/api/v1/" + path);  // no query on a write
        EXPECT_EQ(request.clientHeader, "velmarin-apple");
        EXPECT_EQ(request.contentType, "application/json");
        Json body = bodyOf(request);
        EXPECT_EQ(keysOf(body), keys);
        return body;
    }
};

// Health is the simplest read: no items at all, and a reply whose status must be "ok".
TEST_F(VelmarinAPIEndpoints, Health) {
    auto health = api().health();
    ASSERT_TRUE(health) << health.error().errorDescription();
    EXPECT_EQ(health->status, "ok");
    expectRead("health", {});
}

TEST_F(VelmarinAPIEndpoints, RegisterLoginLogoutKeepAPlusInTheEmail) {
    // The password has Vietnamese diacritics and a space, and the email has a '+'. The body check
    // below shows both reach the server as written.
    auto user = api().registerAccount("a+b@x.vn", "mật khẩu", "Lan", "N5");
    ASSERT_TRUE(user) << user.error().errorDescription();
    EXPECT_EQ(user->email, "a+b@x.vn");
    EXPECT_EQ(user->targetLevel, "N5");
    EXPECT_EQ(user->provider, "email");
    // The account was only just registered, so the server reports no earlier sign-in.
    EXPECT_FALSE(user->lastLogin);
    Json body = expectWrite("auth/register", {"email", "name", "password", "target_level"});
    EXPECT_EQ(body["password"], "mật khẩu");

    auto login = api().login("a+b@x.vn", "mật khẩu", "dev-1", "ios", "Máy của Lan", "iOS");
    ASSERT_TRUE(login) << login.error().errorDescription();
    // Login answers with the same account that register created, matched by id.
    EXPECT_EQ(login->id, user->id);
    expectWrite("auth/login", {"device_id", "device_name", "device_type", "email", "os_name", "password"});

    auto second = api().login("a+b@x.vn", "mật khẩu", "dev-1", "ios", "Máy của Lan", "iOS");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->lastLogin);  // the previous sign-in
    // The two replies must differ, since the second one now reports the first sign-in as the
    // previous one.
    EXPECT_NE(*second, *login);

    auto wrong = api().login("a+b@x.vn", "sai", "dev-1", "ios", "Máy", "iOS");
    ASSERT_FALSE(wrong);
    // A wrong password is an http error, not a transport or decoding one. Its description is "Lỗi
    // " plus the status, then the raw reply body.
    EXPECT_EQ(wrong.error().kind(), APIError::Kind::http);
    EXPECT_EQ(wrong.error().status(), 401);
    EXPECT_EQ(wrong.error().errorDescription(), "Lỗi 401: {\"detail\":\"Sai email hoặc mật khẩu\"}");

    // Registering an email that already has an account is refused with 409.
    auto duplicate = api().registerAccount("a+b@x.vn", "x", "Lan", "N5");
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().status(), 409);

    // Only logout's success is checked; its request must carry just the device and the email.
    EXPECT_TRUE(api().logout("a+b@x.vn", "dev-1"));
    expectWrite("auth/logout", {"device_id", "email"});
}

TEST_F(VelmarinAPIEndpoints, ProviderSignInSendsOnlyTheGivenOptionalKeys) {
    // The three std::nullopt arguments are left out of the body entirely. The key set therefore
    // has provider in place of password, and no name, token or avatar.
    auto bare = api().loginOAuth("apple", "an@x.vn", std::nullopt, std::nullopt, std::nullopt, "d", "ios", "M", "iOS");
    ASSERT_TRUE(bare) << bare.error().errorDescription();
    EXPECT_EQ(bare->provider, "apple");
    expectWrite("auth/login", {"device_id", "device_name", "device_type", "email", "os_name", "provider"});

    // An empty name is present but empty, so it is sent as "". Only std::nullopt drops a key, as
    // the contrast with the previous call shows.
    auto full = api().loginOAuth("google", "binh@x.vn", "", "tok", "https://x.vn/a.png", "d", "ios", "M", "iOS");
    ASSERT_TRUE(full) << full.error().errorDescription();
    Json body = expectWrite("auth/login", {"avatar_url", "device_id", "device_name", "device_type", "email", "name",
                                           "os_name", "provider", "provider_token"});
    EXPECT_EQ(body["name"], "");
    EXPECT_EQ(body["provider_token"], "tok");
    EXPECT_EQ(full->avatarUrl, "https://x.vn/a.png");
}

TEST_F(VelmarinAPIEndpoints, SearchesSendTheirItemsInOrder) {
    // Level std::nullopt and examples off leave only q and limit. An empty q is still sent as an
    // item.
    auto all = api().searchVocab("", std::nullopt, 200, false);
    ASSERT_TRUE(all) << all.error().errorDescription();
    expectRead("vocab/search", {{"q", ""}, {"limit", "200"}});
    EXPECT_GE(all->size(), 40u);
    EXPECT_FALSE(all->front().exampleJa);  // examples off

    auto n4 = api().searchVocab("kinh nghiệm", "N4", 5, true);
    ASSERT_TRUE(n4) << n4.error().errorDescription();
    // Items arrive as q, limit, level, examples, with examples on written as "1". The match on the
    // Vietnamese query shows the server searched by meaning.
    expectRead("vocab/search", {{"q", "kinh nghiệm"}, {"limit", "5"}, {"level", "N4"}, {"examples", "1"}});
    ASSERT_EQ(n4->size(), 1u);
    EXPECT_EQ(n4->front().expression, "経験");
    EXPECT_TRUE(n4->front().exampleJa);
    // A vocab card's item key is "vocab:" followed by the record's id.
    EXPECT_EQ(n4->front().card("vi", MemoryState::newState()).itemKey, "vocab:33");

    auto kanji = api().searchKanji("学", std::nullopt, 1);
    ASSERT_TRUE(kanji) << kanji.error().errorDescription();
    expectRead("kanji/search", {{"q", "学"}, {"limit", "1"}});
    ASSERT_EQ(kanji->size(), 1u);
    EXPECT_EQ(kanji->front().displayMeaning("vi"), "học");
    EXPECT_EQ(kanji->front().radicalBreakdown().size(), 3u);
    // In the raw target the kanji travels as its percent-encoded UTF-8 bytes. The server's decoded
    // query item, checked above, is still "学".
    EXPECT_TRUE(seen().target.find("q=%E5%AD%A6") != std::string::npos) << seen().target;

    // Here the level argument is "" rather than std::nullopt, so an empty level item is sent,
    // unlike in the vocab search.
    auto grammar = api().searchGrammar("", "", 30);
    ASSERT_TRUE(grammar) << grammar.error().errorDescription();
    expectRead("grammar/search", {{"q", ""}, {"limit", "30"}, {"level", ""}});
    EXPECT_GE(grammar->size(), 10u);
}

TEST_F(VelmarinAPIEndpoints, QueryValuesArriveIntact) {
    // "+" must not turn into a space, "&" and "=" must not split items, Japanese and spaces survive.
    for (const std::string value : {"a+b@x.vn", "x & y = z", "日本 語", "100%", "?#/"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(api().savedPull(value));
        // The saved pull's only item is user_id. Each value must come out of the server's query
        // decoding exactly as passed in.
        expectRead("saved", {{"user_id", value}});
    }
}

TEST_F(VelmarinAPIEndpoints, CourseAndLessonWorkspace) {
    auto lessons = api().courseLessons("jlpt-n5");
    ASSERT_TRUE(lessons) << lessons.error().errorDescription();
    // The course id becomes part of the path, and no query is sent.
    expectRead("courses/jlpt-n5/lessons", {});
    ASSERT_GE(lessons->size(), 2u);
    EXPECT_EQ(lessons->front().lessonNo, 1);
    EXPECT_GT(lessons->front().vocabCount, 0);

    auto workspace = api().lessonWorkspace("jlpt-n4", 2);
    ASSERT_TRUE(workspace) << workspace.error().errorDescription();
    expectRead("courses/jlpt-n4/lessons/2", {});
    EXPECT_EQ(workspace->courseId, "jlpt-n4");
    auto deck = workspace->deckCards();
    // The deck holds one card per vocab, kanji and grammar entry. Vocab cards come first and
    // grammar cards last, as the two checks below assume.
    ASSERT_EQ(deck.size(), workspace->vocab.size() + workspace->kanji.size() + workspace->grammar.size());
    EXPECT_EQ(deck.front().itemKey, "vocab:" + workspace->vocab.front().id);
    EXPECT_EQ(deck.back().kind, CardKind::grammar);

    // A negative lesson number is not refused by the client: it goes out as "-1" in the path, and
    // the server answers 404.
    auto missing = api().lessonWorkspace("jlpt-n5", -1);
    ASSERT_FALSE(missing);
    EXPECT_EQ(seen().path, "/api/v1/courses/jlpt-n5/lessons/-1");
    EXPECT_EQ(missing.error().status(), 404);
}

// A level is the learner's text: a course id made of it stays one path segment, so the server is asked
// for that course and answers that it has none, or nothing is sent.
TEST_F(VelmarinAPIEndpoints, ACourseIdIsOnePathSegment) {
    struct Case { std::string courseId; std::string target; };
    // These ids contain characters not allowed raw in a path. They are percent-encoded rather than
    // refused: the quote becomes %22, the space %20, and the angle brackets %3C and %3E.
    const Case sent[] = {{"jlpt-n5\"", "/api/v1/courses/jlpt-n5%22/lessons"},
                         {"jlpt-n5 x", "/api/v1/courses/jlpt-n5%20x/lessons"},
                         {"jlpt-<b>", "/api/v1/courses/jlpt-%3Cb%3E/lessons"}};
    // Each id goes to both endpoints. The server has no such course, so both answer 404, and each
    // target shows the encoded segment followed by the fixed suffix.
    for (const Case& c : sent) {
        SCOPED_TRACE(c.courseId);
        auto lessons = api().courseLessons(c.courseId);
        ASSERT_FALSE(lessons);
        EXPECT_EQ(lessons.error().status(), 404);
        EXPECT_EQ(seen().target, c.target);
        auto workspace = api().lessonWorkspace(c.courseId, 1);
        ASSERT_FALSE(workspace);
        EXPECT_EQ(workspace.error().status(), 404);
        EXPECT_EQ(seen().target, c.target + "/1");
    }
    // The last target is saved here so the check after the loop can show that none of the refused
    // ids reached the server.
    const std::string before = seen().target;
    // Ids containing a slash, or made only of "." or "..", would not stay one plain segment. The
    // client refuses each with an encoding error before any request is made.
    for (const std::string courseId : {"jlpt-n5/../../vocab", "..", ".", "a/b"}) {
        SCOPED_TRACE(courseId);
        auto lessons = api().courseLessons(courseId);
        ASSERT_FALSE(lessons);
        EXPECT_EQ(lessons.error().kind(), APIError::Kind::encoding);
        auto workspace = api().lessonWorkspace(courseId, 1);
        ASSERT_FALSE(workspace);
        EXPECT_EQ(workspace.error().kind(), APIError::Kind::encoding);
    }
    EXPECT_EQ(seen().target, before) << "nothing was sent";
}

TEST_F(VelmarinAPIEndpoints, PassiveNextAnswersACardOrNone) {
    // The result has two layers: the outer one says whether the call succeeded, the inner optional
    // whether the server had a card to give.
    auto card = api().passiveNext(std::nullopt);
    ASSERT_TRUE(card) << card.error().errorDescription();
    expectRead("passive/next", {});
    ASSERT_TRUE(*card);
    EXPECT_FALSE((*card)->meaningVi.empty());

    auto none = api().passiveNext("N6");  // a level without words: the server answers null
    ASSERT_TRUE(none) << none.error().errorDescription();
    expectRead("passive/next", {{"level", "N6"}});
    // The call succeeded, but the inner optional is empty because the server's null became no
    // card.
    EXPECT_FALSE(*none);
}

TEST_F(VelmarinAPIEndpoints, ReadingListeningAndDialogues) {
    auto conversations = api().conversations("N4", 20);
    ASSERT_TRUE(conversations) << conversations.error().errorDescription();
    // Conversations put limit before level, the reverse of the searches, which lead with q.
    expectRead("conversations", {{"limit", "20"}, {"level", "N4"}});
    ASSERT_EQ(conversations->size(), 3u);
    for (const ConversationDTO& c : *conversations) EXPECT_EQ(c.level, "N4");
    EXPECT_FALSE(conversations->front().turns.empty());

    // A std::nullopt level and genre are left out. has_questions is always sent, written as "true"
    // or "false" rather than the "1" used for examples.
    auto reading = api().readingPassages(std::nullopt, std::nullopt, 20, true);
    ASSERT_TRUE(reading) << reading.error().errorDescription();
    expectRead("reading", {{"limit", "20"}, {"has_questions", "true"}});
    EXPECT_GE(reading->size(), 3u);

    auto filtered = api().readingPassages("N5", "info_search", 20, false);
    ASSERT_TRUE(filtered) << filtered.error().errorDescription();
    // With every filter given, the items run limit, has_questions, level, genre.
    expectRead("reading", {{"limit", "20"}, {"has_questions", "false"}, {"level", "N5"}, {"genre", "info_search"}});
    ASSERT_EQ(filtered->size(), 1u);
    // The one passage of that level and genre has a first question whose answer is option 0.
    EXPECT_EQ(filtered->front().questions.front().answerOption(), 0u);

    auto listening = api().listeningPassages(std::nullopt, 20);
    ASSERT_TRUE(listening) << listening.error().errorDescription();
    expectRead("listening", {{"limit", "20"}});
    EXPECT_GE(listening->size(), 2u);
}

TEST_F(VelmarinAPIEndpoints, ExamTasksAndGeneratedExam) {
    auto tasks = api().examTasks("N5");
    ASSERT_TRUE(tasks) << tasks.error().errorDescription();
    expectRead("exam/tasks", {{"level", "N5"}});
    ASSERT_FALSE(tasks->empty());

    auto exam = api().generateExam("N5", 15, std::nullopt);
    ASSERT_TRUE(exam) << exam.error().errorDescription();
    // With no task, only level and count are sent, in that order.
    expectRead("exam/generate", {{"level", "N5"}, {"count", "15"}});
    EXPECT_GE(exam->size(), 8u);
    // Every generated question must yield a correct index, so its stored answer falls within its
    // options.
    for (const ExamQuestionDTO& question : *exam) EXPECT_TRUE(question.correctIndex());

    auto oneTask = api().generateExam("N4", 2, tasks->front().task);
    ASSERT_TRUE(oneTask) << oneTask.error().errorDescription();
    expectRead("exam/generate", {{"level", "N4"}, {"count", "2"}, {"task", tasks->front().task}});
    EXPECT_EQ(oneTask->size(), 2u);

    // An empty task is still sent as task="". It matches no task, so the server answers an empty
    // list instead of an error.
    auto emptyTask = api().generateExam("N4", 2, "");
    ASSERT_TRUE(emptyTask);
    expectRead("exam/generate", {{"level", "N4"}, {"count", "2"}, {"task", ""}});
    EXPECT_TRUE(emptyTask->empty());
}

TEST_F(VelmarinAPIEndpoints, SyncPushReplaysLogsAndCountsARepeatOnce) {
    using namespace std::chrono;
    // The manual clock's fixed start makes reviewed_at serialize to a known string.
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    // lastSyncedAt starts empty, so the first push has no last_synced_at key. Only the second log
    // carries a duration, 1500 ms, so the first is written without duration_ms.
    SyncPushRequest request{"dev-1", "lan@x.vn", std::nullopt,
                            {SyncReviewLog("log-1", "vocab:1", Rating::good, t0),
                             SyncReviewLog("log-2", "vocab:999999", Rating::again, t0, 1500)},
                            {}, "dev-1", "ios"};
    auto first = api().syncPush(request);
    ASSERT_TRUE(first) << first.error().errorDescription();
    Json body = expectWrite("sync/push", {"client_id", "device_id", "device_type", "local_card_updates", "new_logs",
                                          "user_id"});
    EXPECT_EQ(body["new_logs"][0]["rating"], "good");
    EXPECT_EQ(body["new_logs"][0]["reviewed_at"], "2026-01-15T09:00:00.000Z");
    EXPECT_FALSE(body["new_logs"][0].contains("duration_ms"));
    EXPECT_EQ(body["new_logs"][1]["duration_ms"], 1500);
    // Both logs count as accepted, but only vocab:1 comes back among the updated cards. The key
    // vocab:999999 comes back under deletedCards instead.
    EXPECT_EQ(first->logsAccepted, 2);
    ASSERT_EQ(first->updatedCards.size(), 1u);
    const CardSyncDTO& card = first->updatedCards.front();
    EXPECT_EQ(card.itemKey, "vocab:1");
    EXPECT_EQ(card.reps, 1);
    // After a single good review, reps is 1 and state 1. The last review equals the log time and
    // the due date lies after it.
    EXPECT_EQ(card.fsrsState, 1);
    EXPECT_GT(card.stability, 0);
    EXPECT_EQ(card.lastReview, t0);
    EXPECT_GT(card.dueDate, t0);
    EXPECT_EQ(first->deletedCards, std::vector<std::string>{"vocab:999999"});

    // The same log again with a new one two days later: one accepted, the state moves on.
    request.lastSyncedAt = first->serverTime;
    // log-1 is resent under the same id and counts no second time, so only log-3 is accepted. Its
    // again rating brings reps to 2 and adds one lapse.
    request.newLogs = {request.newLogs[0], SyncReviewLog("log-3", "vocab:1", Rating::again, t0 + hours(48))};
    auto second = api().syncPush(request);
    ASSERT_TRUE(second) << second.error().errorDescription();
    EXPECT_TRUE(bodyOf(seen()).contains("last_synced_at"));
    EXPECT_EQ(second->logsAccepted, 1);
    ASSERT_EQ(second->updatedCards.size(), 1u);
    EXPECT_EQ(second->updatedCards.front().reps, 2);
    EXPECT_EQ(second->updatedCards.front().lapses, 1);
    EXPECT_EQ(second->updatedCards.front().fsrsState, 2);
    // deletedCards is absent here, not an empty list.
    EXPECT_FALSE(second->deletedCards);

    // Nothing new: nothing changed since the last sync.
    request.lastSyncedAt = second->serverTime;
    request.newLogs.clear();
    auto third = api().syncPush(request);
    ASSERT_TRUE(third);
    // With no logs, new_logs is still written, as an empty array rather than left out.
    EXPECT_EQ(bodyOf(seen())["new_logs"], Json::array());
    EXPECT_EQ(third->logsAccepted, 0);
    // Nothing changed since the second push's server time, so no cards come back.
    EXPECT_TRUE(third->updatedCards.empty());
}

TEST_F(VelmarinAPIEndpoints, SavedItemsPushAndPull) {
    // The note is std::nullopt, so the pushed item has no "note" key.
    SavedItemDTO item{"kanji:日", "kanji", "日", "日", "ニチ", "mặt trời", "N5", std::nullopt,
                      runtime::ManualClock::defaultStart()};
    auto pushed = api().savedPush("lan@x.vn", {item});
    ASSERT_TRUE(pushed) << pushed.error().errorDescription();
    Json body = expectWrite("saved", {"items", "userId"});
    EXPECT_FALSE(body["items"][0].contains("note"));
    // addedAt is written with a millisecond fraction, ".000" at the clock's start.
    EXPECT_EQ(body["items"][0]["addedAt"], "2026-01-15T09:00:00.000Z");
    // The push answers with the stored list, which must equal exactly what was sent.
    EXPECT_EQ(*pushed, std::vector<SavedItemDTO>{item});

    auto pulled = api().savedPull("lan@x.vn");
    ASSERT_TRUE(pulled) << pulled.error().errorDescription();
    expectRead("saved", {{"user_id", "lan@x.vn"}});
    EXPECT_EQ(*pulled, std::vector<SavedItemDTO>{item});
    // Items are kept per user id, so another user's pull is empty.
    auto other = api().savedPull("someone@else.vn");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->empty());
}

TEST_F(VelmarinAPIEndpoints, WrongAnswerBookPushAndPull) {
    // The entry is built around a real generated question, so the wrong-answer book stores a
    // record the server itself produced.
    auto exam = api().generateExam("N5", 1, std::nullopt);
    ASSERT_TRUE(exam && exam->size() == 1);
    WrongAnswerEntry entry{exam->front(), std::nullopt, 2, runtime::ManualClock::defaultStart()};
    auto pushed = api().wrongbookPush("lan@x.vn", {entry});
    ASSERT_TRUE(pushed) << pushed.error().errorDescription();
    Json body = expectWrite("wrongbook", {"items", "userId"});
    // picked is std::nullopt, so each item has only the question, the count and the date.
    EXPECT_EQ(keysOf(body["items"][0]), (Keys{"lastWrongAt", "question", "wrongCount"}));
    EXPECT_EQ(*pushed, std::vector<WrongAnswerEntry>{entry});

    auto pulled = api().wrongbookPull("lan@x.vn");
    ASSERT_TRUE(pulled) << pulled.error().errorDescription();
    expectRead("wrongbook", {{"user_id", "lan@x.vn"}});
    EXPECT_EQ(*pulled, std::vector<WrongAnswerEntry>{entry});
}

TEST_F(VelmarinAPIEndpoints, PatternsCollocationsAndBottlenecks) {
    auto patterns = api().sentencePatterns("N5", 1, 30);
    ASSERT_TRUE(patterns) << patterns.error().errorDescription();
    // Patterns send limit, level, lesson_no in that order, and every returned pattern belongs to
    // lesson 1.
    expectRead("patterns", {{"limit", "30"}, {"level", "N5"}, {"lesson_no", "1"}});
    ASSERT_FALSE(patterns->empty());
    for (const SentencePatternDTO& p : *patterns) EXPECT_EQ(p.lessonNo, 1);

    // An empty level is still sent as level="", while a std::nullopt lesson is left out.
    ASSERT_TRUE(api().sentencePatterns("", std::nullopt, 30));
    expectRead("patterns", {{"limit", "30"}, {"level", ""}});

    // Here the empty second argument adds no item, while a lesson number of 0 is still sent as
    // "0". An empty string and zero are treated differently.
    auto collocations = api().collocations("飲む", "", 0, 8);
    ASSERT_TRUE(collocations) << collocations.error().errorDescription();
    expectRead("collocations", {{"limit", "8"}, {"vocab", "飲む"}, {"lesson_no", "0"}});
    auto byWord = api().collocations("飲む", std::nullopt, std::nullopt, 8);
    ASSERT_TRUE(byWord);
    expectRead("collocations", {{"limit", "8"}, {"vocab", "飲む"}});
    EXPECT_EQ(byWord->size(), 2u);
    // With an empty word and nothing else, only limit is sent.
    ASSERT_TRUE(api().collocations("", std::nullopt, std::nullopt, 8));
    expectRead("collocations", {{"limit", "8"}});

    auto roots = api().bottlenecks();
    ASSERT_TRUE(roots) << roots.error().errorDescription();
    expectRead("roadmap/diagnostic/bottlenecks", {});
    ASSERT_FALSE(roots->empty());
    EXPECT_GT(roots->front().impactLexiconSize, 0);
}

TEST_F(VelmarinAPIEndpoints, AnnotateCutsByLongestDictionaryMatch) {
    auto tokens = api().annotate("毎日水を飲みます");
    ASSERT_TRUE(tokens) << tokens.error().errorDescription();
    // The text goes in a one-key body; tokens come back in reading order.
    Json body = expectWrite("annotate", {"text"});
    EXPECT_EQ(body["text"], "毎日水を飲みます");
    std::vector<std::string> surfaces;
    for (const AnnotatedTokenDTO& token : *tokens) surfaces.push_back(token.surface);
    EXPECT_EQ(surfaces, (std::vector<std::string>{"毎日", "水", "を", "飲み", "ます"}));
    EXPECT_EQ((*tokens)[0].meaningVi, "mỗi ngày");  // 毎日 as one word, not 毎 + 日
    // The conjugated surface 飲み carries its dictionary form 飲む as rootForm.
    EXPECT_EQ((*tokens)[3].rootForm, "飲む");
    EXPECT_TRUE((*tokens)[3].isKanji);
    EXPECT_FALSE((*tokens)[2].isKanji);

    // Empty text is still sent as "" and yields an empty token list rather than an error.
    auto empty = api().annotate("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(bodyOf(seen())["text"], "");
    EXPECT_TRUE(empty->empty());
}

TEST_F(VelmarinAPIEndpoints, CloudExplanationSendsTheCardsFields) {
    auto words = api().searchVocab("先生", std::nullopt, 1, true);
    ASSERT_TRUE(words && words->size() == 1);
    // The card comes from a search with examples on. Its body therefore includes han_viet and both
    // example keys.
    Card vocab = words->front().card("vi", MemoryState::newState());
    auto reply = api().explainCloud("lan@x.vn", "dev-1", vocab, "vi");
    ASSERT_TRUE(reply) << reply.error().errorDescription();
    Json body = expectWrite("ai/explain", {"device_id", "email", "example_ja", "example_vi", "expression", "han_viet",
                                           "item_key", "kind", "lang", "level", "meaning", "reading"});
    EXPECT_EQ(body["kind"], "vocab");
    EXPECT_NE(reply->explanation.find("先生"), std::string::npos);
    EXPECT_NE(reply->explanation.find("TIÊN SINH"), std::string::npos);
    EXPECT_FALSE(reply->cached);
    // The identical request a second time is answered from the server's cache, while the first was
    // not.
    auto again = api().explainCloud("lan@x.vn", "dev-1", vocab, "vi");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->cached);

    // Clearing han_viet and both examples drops those three keys from the body, leaving the nine
    // that every explanation sends.
    Card kanji = vocab;
    kanji.kind = CardKind::kanji;
    kanji.hanViet.reset();
    kanji.exampleJa.reset();
    kanji.exampleVi.reset();
    ASSERT_TRUE(api().explainCloud("lan@x.vn", "dev-1", kanji, "vi"));
    body = expectWrite("ai/explain",
                       {"device_id", "email", "expression", "item_key", "kind", "lang", "level", "meaning", "reading"});
    EXPECT_EQ(body["kind"], "kanji");
}

TEST_F(VelmarinAPIEndpoints, AssetsLiveUnderTheServerRoot) {
    // Asset paths join the server root, not the /api/v1 base, whether or not they start with a
    // slash.
    auto picture = api().imageURL("img/vocab/6.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture, server().rootUrl() + "/img/vocab/6.png");
    auto strokes = api().imageURL("/assets/kanji/学.svg");
    ASSERT_TRUE(strokes);
    // Non-ASCII file names are percent-encoded as UTF-8, as in query values.
    EXPECT_EQ(*strokes, server().rootUrl() + "/assets/kanji/%E5%AD%A6.svg");
}

TEST_F(VelmarinAPIEndpoints, CallsRunAtOnceFromSeveralThreads) {
    std::vector<std::future<bool>> calls;
    // Eight calls run at once on the same const client, alternating two endpoints: odd i searches
    // kanji, even i lists exam tasks.
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [this, i] {
            return i % 2 ? api().searchKanji("", "N5", 50).has_value() : api().examTasks("N4").has_value();
        }));
    for (auto& call : calls) EXPECT_TRUE(call.get());
    // Exactly eight requests reached the server, so no concurrent call was lost or sent twice.
    EXPECT_EQ(server().seenRequests().size(), 8u);
}

}  // namespace
}  // namespace velmarin::testing
