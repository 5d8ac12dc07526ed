// The reading, listening and Kaiwa sections in the inspector over the local study server: the calls the
// lists make (level first, every level after an empty reply, the genre read at each call), the genre
// labels, the grouping by first appearance, the option states of a passage's and a listening item's
// rows, the look-up sheet's detail and a word saved into the saved items (and pushed when signed in),
// its failure and retry, the bubbles' sides, and speech stopped when a screen goes.
#include "screens/reading/ReaderView.h"

#include <gtest/gtest.h>

#include <tuple>
#include <fstream>
#include <sstream>

#include "ShellFixture.h"
#include "models/ItemKey.h"
#include "screens/reading/AnnotatedTextView.h"
#include "screens/reading/DialogueView.h"
#include "screens/reading/ListeningView.h"
#include "shell/components/OMROptionRow.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"
#include "RecordedVoice.h"

namespace velmarin::testing {
namespace {

using platform::speech::RecordingSpeechSynthesizer;
using RowState = OMROptionRow::State;

// A screen inside the navigation stack its section gives it.
template <class Screen>
struct InStack {
    Screen screen{};
    // The navigation stack gives the list screens somewhere to push rows and a stack key that
    // `host().back` can pop.
    ui::View body() const { return ui::NavigationStack(ui::View(screen)); }
};

// A screen shown while `shown` holds; clearing it takes the screen away, as leaving it does.
template <class Screen>
struct WhileShown {
    Screen screen{};
    // The flag is shared between the test and the copy of this struct that the inspector keeps.
    // Setting it false and rendering again removes the screen, as leaving it would.
    std::shared_ptr<bool> shown = std::make_shared<bool>(true);
    ui::View body() const { return *shown ? ui::View(screen) : ui::EmptyView(); }
};

TEST(ReaderGenres, LabelsByCodeAndTheCodeItselfOtherwise) {
    const std::pair<const char*, const char*> cases[] = {
        {"short", "Văn ngắn"}, {"medium", "Văn vừa"}, {"long", "Văn dài"}, {"info_search", "Tra cứu tin"},
        {"essay", "essay"}, {"", ""}, {"Tất cả", "Tất cả"},
    };
    // Known codes map to their Vietnamese labels. Any other string, including an empty one and the
    // all-genres label itself, comes back unchanged.
    for (const auto& [code, label] : cases) EXPECT_EQ(ReaderView::genreLabel(code), label) << code;
    ASSERT_EQ(ReaderView::genreLabels.size(), 5u);
    // Of the five chips, only the first has no code, and choosing it sends no genre.
    EXPECT_FALSE(ReaderView::genreLabels.front().code) << "the first chip is every genre";
}

class ReadingScreensTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The raw synthesiser pointer lets tests read what was spoken and queued; the voice is
        // what the screens get from the environment.
        std::tie(synthesizer, tts) = recordedVoice();
    }
    void TearDown() override {
        // The inspector holds the screens and their models, so it goes before ShellFixture tears
        // down what they use.
        ui.reset();
        ShellFixture::TearDown();
    }
    // The synthesiser goes into the environment before the model lets the screen show, as the
    // composition root puts it there before the first page: the screens' models take it when made.
    template <class Screen>
    void open(Screen screen) {
        ui = std::make_unique<ui::Inspector>(Gate<Screen>{std::move(screen)});
        ui->put(tts);
        ui->put(model);
    }
    void waitFor(const std::string& id) {
        serveUntil([&] { return ui->hasId(id); });
    }
    std::vector<QueryItems> queriesTo(const std::string& path) const {
        std::vector<QueryItems> out;
        // Each request's query is kept in the order it was sent, so a test can compare the whole
        // sequence of calls.
        for (const auto& request : AppModelFixture::requestsTo(path)) out.push_back(request.query);
        return out;
    }
    // A row's state and a tap on the button inside it, by the identifier its caller gave it.
    RowState stateOf(const std::string& id) const {
        // This only holds when the identifier is on an OMROptionRow component; the cast reaches
        // its current state.
        return static_cast<const ui::ComponentModelOf<OMROptionRow>&>(*ui->findId(id).as<ui::ComponentData>().model).component().state;
    }
    bool tapRow(const std::string& id) {
        const ui::Node& row = ui->findId(id);
        // Buttons whose key starts with the row's key lie inside the row. A false result means
        // either no button was found or the tap was refused, which is how answered questions are
        // shown to ignore taps.
        const auto buttons = ui->findAll([&](const ui::Node& n) { return n.kind == ui::Kind::button && n.key.starts_with(row.key); });
        return !buttons.empty() && ui->tap(*buttons.front());
    }
    ReadingPassageDTO passageNamed(const std::string& id) {
        // This asks for up to 20 passages that have questions, with no level or genre, and takes
        // the one whose id matches. If none does, the test fails and gets an empty passage, so it
        // can go on.
        auto all = model->api()->readingPassages(std::nullopt, std::nullopt, 20, true);
        EXPECT_TRUE(all);
        for (const ReadingPassageDTO& p : *all)
            if (p.id == id) return p;
        ADD_FAILURE() << id;
        return {};
    }
    std::vector<std::string> spoken() const {
        std::vector<std::string> out;
        // Only the texts are kept, in the order they were spoken; rates are left out.
        for (const auto& u : synthesizer->spoken()) out.push_back(u.text);
        return out;
    }

    RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> tts;
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(ReadingScreensTest, TheReadingListAsksTheLevelThenEveryLevelWithTheGenreChosen) {
    open(InStack<ReaderView>{});
    EXPECT_TRUE(ui->hasText("Đang tải bài đọc…"));
    EXPECT_TRUE(ui->hasText("Văn dài")) << "the chips stand above the progress";
    waitFor("reader-r-n5-sunday");
    // Opening sends exactly one request, for level N5 with no genre.
    EXPECT_EQ(queriesTo("reading"), (std::vector<QueryItems>{{{"limit", "20"}, {"has_questions", "true"}, {"level", "N5"}}}));
    EXPECT_FALSE(ui->hasId("reader-r-n4-apology"));
    // Seen more than once: as the chip and as the genre on the sunday passage's row.
    EXPECT_NE(ui->findAllText("Văn ngắn").size(), 1u) << "the chip and the sunday passage's row";
    EXPECT_TRUE(ui->hasText("3 câu"));

    // No N5 passage is long: the fallback asks every level for the same genre, and the row shows N4.
    ui->tapId("reader-genre-long");
    waitFor("reader-r-n4-hometown");
    auto sent = queriesTo("reading");
    // Three requests: the first load, N5 with the long genre, and the fallback with no level.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], (QueryItems{{"limit", "20"}, {"has_questions", "true"}, {"level", "N5"}, {"genre", "long"}}));
    EXPECT_EQ(sent[2], (QueryItems{{"limit", "20"}, {"has_questions", "true"}, {"genre", "long"}}));
    EXPECT_FALSE(ui->hasId("reader-r-n5-sunday"));
    EXPECT_TRUE(ui->hasText("N4"));

    // The chip already chosen loads again; "Tất cả" sends no genre.
    ui->tapId("reader-genre-long");
    // Tapping the chosen chip again repeats both calls, so the count goes from 3 to 5.
    serveUntil([&] { return queriesTo("reading").size() == 5u; });
    ui->tapId("reader-genre-all");
    waitFor("reader-r-n5-sunday");
    // Waiting until the loading text is gone makes sure the request checked next is one that has
    // finished.
    serveUntil([&] { return !ui->hasText("Đang tải bài đọc…"); });
    EXPECT_EQ(queriesTo("reading").back(), (QueryItems{{"limit", "20"}, {"has_questions", "true"}, {"level", "N5"}}));
}

// Back from a passage, a conversation or an item the list asks the server again: what was done there
// (and what changed meanwhile) shows. One request before the push, one after the return.
TEST_F(ReadingScreensTest, EachListLoadsAgainOnComingBackFromARow) {
    struct Case {
        std::function<void()> open;
        std::string path, row, detail;
    };
    const Case cases[] = {
        {[this] { open(InStack<ReaderView>{}); }, "reading", "reader-r-n5-sunday", "reader-passage"},
        {[this] { open(InStack<DialogueView>{}); }, "conversations", "kaiwa-c-n5-konbini", "kaiwa-detail"},
        {[this] { open(InStack<ListeningView>{}); }, "listening", "listening-l-n5-meeting", "listening-detail"},
    };
    for (const Case& c : cases) {
        c.open();
        waitFor(c.row);
        // The count is taken once the list has loaded, so any later request comes from the push or
        // the return.
        const std::size_t before = queriesTo(c.path).size();
        ui->tapId(c.row);
        waitFor(c.detail);
        EXPECT_EQ(queriesTo(c.path).size(), before) << c.path << ": the push asks nothing";
        // Popping through the host and rendering brings the list back, which starts its next load.
        ui->host().back(ui->find(ui::Kind::navigationStack).key);
        ui->render();
        // Exactly one more request: the reload on return.
        serveUntil([&] { return queriesTo(c.path).size() == before + 1; });
        waitFor(c.row);
        EXPECT_EQ(queriesTo(c.path).size(), before + 1) << c.path;
    }
}

TEST_F(ReadingScreensTest, AFailedLoadShowsItsTextAndKeepsTheChipsAndRetries) {
    open(InStack<ReaderView>{});
    waitFor("reader-r-n5-sunday");
    stopServer();
    ui->tapId("reader-genre-short");
    waitFor("reader-retry");
    EXPECT_TRUE(ui->hasText("Không tải được"));
    // One unavailable view whose description starts with the connection-error prefix.
    EXPECT_EQ(ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::unavailable && n.as<ui::UnavailableData>().description.starts_with("Lỗi kết nối: "); }).size(), 1u);
    EXPECT_TRUE(ui->hasId("reader-genre-medium"));
    EXPECT_FALSE(ui->hasId("reader-r-n5-sunday")) << "the earlier passages are held but not shown";
    startServer();
    ui->tapId("reader-retry");
    waitFor("reader-r-n5-sunday");
    // The family passage is not in the short genre, so it staying hidden shows that the retry
    // asked for short again.
    EXPECT_FALSE(ui->hasId("reader-r-n5-family")) << "the retry kept the genre";
}

TEST_F(ReadingScreensTest, APassagesRowsTakeOnePickEachAndTheBannerScoresThem) {
    auto shown = std::make_shared<bool>(true);
    open(WhileShown<PassageView>{.screen = {.passage = passageNamed("r-n5-family")}, .shown = shown});
    EXPECT_TRUE(ui->hasText("Dịch"));
    EXPECT_FALSE(ui->hasId("reader-vi"));
    ui->tapId("reader-translate");
    EXPECT_TRUE(ui->hasId("reader-vi"));
    EXPECT_TRUE(ui->hasText("Ẩn dịch"));
    EXPECT_TRUE(ui->hasText("Mỗi sáng bố rời nhà lúc mấy giờ?"));
    EXPECT_EQ(ui->findAllText("Cuối tuần gia đình đi đâu?").size(), 1u);

    // All four options are neutral before any pick.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stateOf("reader-q1-opt" + std::to_string(i)), RowState::neutral);
    ASSERT_TRUE(tapRow("reader-q1-opt1"));  // right
    // A right pick marks the chosen row pickedRight and every other row missed.
    const RowState afterRight[] = {RowState::missed, RowState::pickedRight, RowState::missed, RowState::missed};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stateOf("reader-q1-opt" + std::to_string(i)), afterRight[i]) << i;
    EXPECT_TRUE(ui->hasId("reader-q1-explain"));
    EXPECT_FALSE(tapRow("reader-q1-opt2")) << "an answered question takes no taps";
    EXPECT_EQ(stateOf("reader-q1-opt1"), RowState::pickedRight);

    ASSERT_TRUE(tapRow("reader-q2-opt0"));  // wrong: 音楽 is right
    // A wrong pick marks the chosen row pickedWrong, reveals the right answer as correct, and
    // leaves the rest missed.
    const RowState afterWrong[] = {RowState::pickedWrong, RowState::missed, RowState::correct, RowState::missed};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stateOf("reader-q2-opt" + std::to_string(i)), afterWrong[i]) << i;
    // The summary waits until every question is answered.
    EXPECT_FALSE(ui->hasId("reader-summary"));
    ASSERT_TRUE(tapRow("reader-q3-opt0"));  // right, and no explanation to show
    EXPECT_FALSE(ui->hasId("reader-q3-explain"));
    ASSERT_TRUE(ui->hasId("reader-summary"));
    // Two right out of three: q1 and q3 right, q2 wrong.
    EXPECT_TRUE(ui->hasText("Đúng 2/3 câu"));
    EXPECT_TRUE(ui->hasText("Hoàn thành"));

    ui->tapId("reader-tts");
    // The read-aloud speaks the whole Japanese passage as one utterance.
    EXPECT_EQ(spoken(), std::vector<std::string>{passageNamed("r-n5-family").passageJa});
    *shown = false;
    ui->render();
    EXPECT_TRUE(synthesizer->queued().empty()) << "leaving the passage stops the speech";
}

TEST_F(ReadingScreensTest, TheLookUpSheetOpensAWordAndSavesItIntoTheSavedItemsPushedWhenSignedIn) {
    // Signing in first is what makes saving a word also push it to the server.
    signIn();
    open(PassageView{.passage = passageNamed("r-n5-sunday")});
    ui->tapId("reader-annotate");
    ASSERT_EQ(ui->sheets().size(), 1u);
    EXPECT_EQ(ui->sheets().front()->detents, (std::vector<ui::PresentationDetent>{ui::PresentationDetent::medium, ui::PresentationDetent::large}));
    EXPECT_TRUE(ui->hasText("Đang phân tích…"));
    waitFor("anno-token-0");
    serveUntil([&] { return !ui->hasText("Đang phân tích…"); });
    // The annotation is asked for once per opening of the sheet.
    EXPECT_EQ(requestsTo("annotate"), 1u);
    EXPECT_TRUE(ui->hasText("Chữ Hán"));
    EXPECT_TRUE(ui->hasText("にちようび"));
    EXPECT_FALSE(ui->hasId("anno-detail"));

    ui->tapId("anno-token-0");
    ASSERT_TRUE(ui->hasId("anno-detail"));
    const auto detail = ui->texts(ui->findId("anno-detail"));
    // The detail card lists the surface form, the kana, the level, the Hán-Việt reading and the
    // meaning, in that order.
    EXPECT_EQ(detail, (std::vector<std::string>{"日曜日", "にちようび", "N5", "Hán-Việt: NHẬT DIỆU NHẬT", "chủ nhật"}));
    ui->tapId("anno-speak");
    EXPECT_EQ(spoken(), std::vector<std::string>{"にちようび"}) << "the token's own kana";

    const std::size_t pushes = requestsTo("saved");
    // The push count is taken before the save, so the growth checked after settle() comes from
    // this save.
    ui->tapId("anno-save");
    ASSERT_EQ(model->savedItems().items().size(), 1u);
    const SavedItemsStore::Item& saved = model->savedItems().items().front();
    // The saved item's key is built from the kind "vocab" and the surface form.
    EXPECT_EQ(splitItemKey(saved.id()), (ItemKeyParts{"vocab", "日曜日"}));
    EXPECT_EQ(saved.subtitle, "にちようび");
    EXPECT_EQ(saved.meaning, "chủ nhật");
    EXPECT_EQ(saved.level, "N5");
    // Once the word is saved, the button's accessibility label changes to the unsave wording.
    EXPECT_EQ(ui->findId("anno-save").modifier<ui::mod::AccessibilityLabel>()->text, "Bỏ lưu 日曜日");
    std::ifstream file(model->savedItems().file());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("日曜日"), std::string::npos) << "the word is in the saved-items file";
    settle();
    EXPECT_GT(requestsTo("saved"), pushes) << "and pushed to the server";

    // Another chip moves the card; the open one closes it.
    ui->tapId("anno-token-1");
    // The detail card moves to the newly tapped token. Tapping the same token again closes the
    // card.
    EXPECT_EQ(ui->texts(ui->findId("anno-detail")).front(), "に");
    ui->tapId("anno-token-1");
    EXPECT_FALSE(ui->hasId("anno-detail"));
}

TEST_F(ReadingScreensTest, TheLookUpSheetFailsWithItsOwnTextAndRetries) {
    // The server is down before the sheet opens, so the very first annotation request fails.
    stopServer();
    open(AnnotatedTextView{.text = "日曜日に山へ行きました。"});
    waitFor("anno-retry");
    EXPECT_TRUE(ui->hasText("Không phân tích được"));
    EXPECT_EQ(ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::unavailable && n.as<ui::UnavailableData>().description == "Kiểm tra server rồi thử lại."; }).size(), 1u);
    // With no analysis, the word count shows zero.
    EXPECT_TRUE(ui->hasText("0 từ"));
    startServer();
    ui->tapId("anno-retry");
    waitFor("anno-token-0");
    EXPECT_FALSE(ui->hasText("Không phân tích được"));
}

TEST_F(ReadingScreensTest, KaiwaGroupsByFirstCategoryAndDrawsTurnsLeftAndRight) {
    open(InStack<DialogueView>{});
    EXPECT_TRUE(ui->hasText("Đang tải kịch bản…"));
    waitFor("kaiwa-c-n5-konbini");
    EXPECT_EQ(queriesTo("conversations"), (std::vector<QueryItems>{{{"limit", "20"}, {"level", "N5"}}}));
    // Mua sắm, Chào hỏi, Mua sắm: two sections, the shopping one first with both its conversations.
    std::vector<std::string> headers;
    // Sections appear in the order their category first appears, and a later item with a repeated
    // category joins the earlier section.
    for (const ui::Node* section : ui->findAll(ui::Kind::section)) headers.push_back(section->text);
    EXPECT_EQ(headers, (std::vector<std::string>{"Mua sắm", "Chào hỏi"}));
    const ui::Node& shopping = *ui->findAll(ui::Kind::section).front();
    // The kippu conversation comes third in the reply but sits under the first section, Mua sắm.
    EXPECT_TRUE(ui->findId("kaiwa-c-n5-kippu").key.starts_with(shopping.key));

    auto conversations = model->api()->conversations("N5", 20);
    ASSERT_TRUE(conversations);
    auto shown = std::make_shared<bool>(true);
    open(WhileShown<ConversationDetailView>{.screen = {.conversation = conversations->at(0)}, .shown = shown});
    for (int i = 0; i < 4; ++i) {
        const ui::Node& row = ui->findId("kaiwa-turn-" + std::to_string(i));
        const bool spacerFirst = row.children.front().node().kind == ui::Kind::spacer;
        const bool spacerLast = row.children.back().node().kind == ui::Kind::spacer;
        // Even turns have the spacer last and odd turns have it first, so the speakers alternate
        // sides starting on the left.
        EXPECT_EQ(spacerFirst, i % 2 == 1) << i;
        EXPECT_EQ(spacerLast, i % 2 == 0) << i;
    }
    EXPECT_TRUE(ui->hasText("・いくらですか: hỏi giá."));
    EXPECT_TRUE(ui->hasId("kaiwa-culture"));
    ui->tapId("kaiwa-tts-2");
    EXPECT_EQ(spoken(), std::vector<std::string>{"あちらのれいぞうこにあります。"});
    // The filled speaker icon appears only inside the last turn tapped.
    const auto filled = ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::image && n.symbol == "speaker.wave.2.fill"; });
    ASSERT_EQ(filled.size(), 1u) << "the turn tapped last shows the filled speaker";
    EXPECT_TRUE(filled.front()->key.starts_with(ui->findId("kaiwa-tts-2").key));
    *shown = false;
    ui->render();
    EXPECT_TRUE(synthesizer->queued().empty()) << "leaving stops the speech";

    // With an empty culture tip, the culture card is left out, but the key points still show.
    open(ConversationDetailView{.conversation = conversations->at(2)});  // a tip that is empty
    EXPECT_FALSE(ui->hasId("kaiwa-culture"));
    EXPECT_TRUE(ui->hasId("kaiwa-points"));
}

TEST_F(ReadingScreensTest, ListeningGroupsByTypeAndAPickStopsTheSpeechAndOpensTheScript) {
    open(InStack<ListeningView>{});
    waitFor("listening-l-n5-meeting");
    EXPECT_EQ(queriesTo("listening"), (std::vector<QueryItems>{{{"limit", "20"}, {"level", "N5"}}}));
    std::vector<std::string> headers;
    for (const ui::Node* section : ui->findAll(ui::Kind::section)) headers.push_back(section->text);
    EXPECT_EQ(headers, (std::vector<std::string>{"Hiểu nội dung chính", "Hiểu điểm chính"}));
    // The heya item is placed in the first section, Hiểu nội dung chính.
    EXPECT_TRUE(ui->findId("listening-l-n5-heya").key.starts_with(ui->findAll(ui::Kind::section).front()->key));
    EXPECT_TRUE(ui->hasText("3 lựa chọn"));

    auto passages = model->api()->listeningPassages("N5", 20);
    ASSERT_TRUE(passages);
    auto shown = std::make_shared<bool>(true);
    open(WhileShown<ListeningDetailView>{.screen = {.passage = passages->at(0)}, .shown = shown});
    EXPECT_TRUE(ui->hasText("Nghe"));
    ui->tapId("listening-play");
    EXPECT_TRUE(ui->hasText("Dừng"));
    // Finishing the utterance does not reset the button; it still reads Dừng until it is tapped.
    synthesizer->finishAll();
    ui->render();
    EXPECT_TRUE(ui->hasText("Dừng")) << "the script read to its end still says Dừng";
    // The first tap stops and the second plays again, so two utterances have been spoken in all.
    ui->tapId("listening-play");
    ui->tapId("listening-play");
    EXPECT_EQ(spoken().size(), 2u);
    EXPECT_FALSE(ui->hasId("listening-script-card"));

    // Picking an option stops the speech, sets the button back to Nghe and opens the script with
    // its explanation.
    ASSERT_TRUE(tapRow("listening-opt1"));  // 十時, wrong
    EXPECT_TRUE(synthesizer->queued().empty());
    EXPECT_TRUE(ui->hasText("Nghe"));
    EXPECT_TRUE(ui->hasId("listening-script-card"));
    EXPECT_TRUE(ui->hasText("Ẩn lời thoại"));
    EXPECT_TRUE(ui->hasId("listening-explain"));
    const RowState states[] = {RowState::missed, RowState::pickedWrong, RowState::correct, RowState::missed};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stateOf("listening-opt" + std::to_string(i)), states[i]) << i;
    // Once answered, the item takes no further picks.
    EXPECT_FALSE(tapRow("listening-opt2"));
    ui->tapId("listening-script");
    EXPECT_FALSE(ui->hasId("listening-script-card"));

    // Playing again before the screen goes checks that leaving stops speech that is still running.
    ui->tapId("listening-play");
    *shown = false;
    ui->render();
    EXPECT_TRUE(synthesizer->queued().empty()) << "leaving stops the speech";

    // The third passage has no explanation, so a right pick shows none.
    open(ListeningDetailView{.passage = passages->at(2)});  // no explanation
    ASSERT_TRUE(tapRow("listening-opt0"));
    EXPECT_EQ(stateOf("listening-opt0"), RowState::pickedRight);
    EXPECT_FALSE(ui->hasId("listening-explain"));
}

}  // namespace
}  // namespace velmarin::testing
