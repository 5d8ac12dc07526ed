// The dictionary: its rules as tables (reading line, share texts, save arguments), the searches it
// sends per kind, query and level against the local study server, the expansion's one collocation
// request per word, and the screens in the inspector: a kanji found, opened and drawn stroke by stroke,
// a word expanded and saved.
#include "screens/dictionary/DictionaryView.h"

#include <tuple>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/dictionary/DictionarySearch.h"
#include "screens/dictionary/KanjiDetailView.h"
#include "shell/ScreenLifetime.h"
#include "shell/components/StrokeOrderView.h"
#include "strokeorder/StrokeDrawing.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"
#include "RecordedVoice.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;
using platform::speech::RecordingSpeechSynthesizer;

// The dictionary inside the navigation stack its section gives it, so its kanji cards can push.
struct DictionaryInStack {
    ui::View body() const { return ui::NavigationStack(DictionaryView{}); }
};

KanjiDTO kanji(std::vector<std::string> on, std::vector<std::string> kun, std::optional<std::int64_t> strokes) {
    KanjiDTO k;
    k.ch = "納";
    k.level = "N3";
    k.onReadings = std::move(on);
    k.kunReadings = std::move(kun);
    k.strokes = strokes;
    return k;
}

TEST(DictionaryRules, TheReadingLine) {
    struct Case { KanjiDTO k; const char* line; };
    const Case cases[] = {
        {kanji({"ノウ", "ナッ", "ナ", "ナン", "トウ"}, {"おさ.める"}, 10), "On: ノウ・ナッ・ナ   Kun: おさ.める   10 nét"},
        {kanji({}, {"ひ", "か", "び", "び2"}, std::nullopt), "Kun: ひ・か・び"},
        {kanji({"ニチ"}, {}, std::nullopt), "On: ニチ"},
        {kanji({}, {}, 4), "4 nét"},
        {kanji({}, {}, std::nullopt), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DictionarySearch::readingLine(c.k), c.line);
}

TEST(DictionaryRules, ShareTextsAndSaveArgumentsFollowTheGlossLanguage) {
    VocabDTO same;
    same.id = 47;
    same.expression = "コピー";
    same.reading = "コピー";
    same.glossVi = {"bản sao"};
    same.glossEn = {"copy"};
    EXPECT_EQ(DictionarySearch::shareText(same, "vi"), "コピー (コピー) — bản sao") << "the reading is repeated";
    EXPECT_EQ(DictionarySearch::shareText(same, "en"), "コピー (コピー) — copy");
    EXPECT_EQ(DictionarySearch::saveArguments(same, "vi"),
              (DictionarySearch::SaveArguments{SavedItemsStore::Kind::vocab, "コピー", "コピー", "コピー", "bản sao", ""}))
        << "no level saves an empty one";
    same.levels = {"N4", "N5"};
    EXPECT_EQ(DictionarySearch::saveArguments(same, "vi").level, "N4");

    KanjiDTO k = kanji({"ノウ"}, {}, 10);
    k.hanViet = {"NẠP", "NẠP2"};
    k.meaningsVi = {"nộp"};
    EXPECT_EQ(DictionarySearch::shareText(k, "vi"), "納 — nộp");
    EXPECT_EQ(DictionarySearch::saveArguments(k, "vi"),
              (DictionarySearch::SaveArguments{SavedItemsStore::Kind::kanji, "納", "納", "NẠP・NẠP2", "nộp", "N3"}));

    GrammarDTO g;
    g.id = 3;
    g.level = "N4";
    g.pattern = "〜ながら";
    g.explanationVi = "vừa… vừa…";
    g.meaningEn = "while";
    EXPECT_EQ(DictionarySearch::shareText(g, "vi"), "〜ながら — vừa… vừa…");
    EXPECT_EQ(DictionarySearch::shareText(g, "en"), "〜ながら — while");
    EXPECT_EQ(DictionarySearch::saveArguments(g, "vi"),
              (DictionarySearch::SaveArguments{SavedItemsStore::Kind::grammar, "〜ながら", "〜ながら", "", "vừa… vừa…", "N4"}));
}

class DictionaryTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        search = std::make_shared<DictionarySearch>(model->api());
        std::tie(synthesizer, tts) = recordedVoice();
    }
    void TearDown() override {
        ui.reset();
        search.reset();
        ShellFixture::TearDown();
    }
    std::size_t searches() const { return requestsTo("vocab/search") + requestsTo("kanji/search") + requestsTo("grammar/search"); }
    void finish() {
        runtime.runUntilIdle();
        serveUntil([&] { return !search->searching(); });
    }
    template <class Screen>
    void open(Screen screen) {
        ui = show(std::move(screen));
        ui->put(tts);
    }
    // A stroke of the stroke-order view: drawn (its trim whole and shown) or hidden.
    bool drawn(std::size_t k) const {
        const ui::Node& stroke = ui->findId("stroke-" + std::to_string(k));
        const auto* opacity = stroke.modifier<ui::mod::Opacity>();
        return stroke.as<ui::ShapeData>().shape.trimTo == 1 && opacity && opacity->value == 1;
    }
    std::vector<bool> strokes() const {
        std::vector<bool> out;
        for (std::size_t k = 0; ui->hasId("stroke-" + std::to_string(k)); ++k) out.push_back(drawn(k));
        return out;
    }

    ScreenLifetime screen;  // the dictionary screen's, which runs the search's work
    std::shared_ptr<DictionarySearch> search;
    RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> tts;
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(DictionaryTest, SearchesPerKindQueryAndLevel) {
    struct Case { int mode; std::string query; std::optional<std::string> level; const char* path; QueryItems sent; };
    const Case cases[] = {
        {0, "先生", std::nullopt, "/api/v1/vocab/search", {{"q", "先生"}, {"limit", "50"}}},
        {1, "日", std::nullopt, "/api/v1/kanji/search", {{"q", "日"}, {"limit", "30"}}},
        {2, "", "N4", "/api/v1/grammar/search", {{"q", ""}, {"limit", "30"}, {"level", "N4"}}},
        {0, "  ", std::nullopt, "/api/v1/vocab/search", {{"q", "  "}, {"limit", "50"}}},  // spaces are a query
        {1, "", "N3", "/api/v1/kanji/search", {{"q", ""}, {"limit", "30"}, {"level", "N3"}}},
    };
    for (const Case& c : cases) {
        search->query = c.query;
        search->levelFilter = c.level;
        search->chooseMode(screen, c.mode);
        EXPECT_TRUE(search->searching());
        EXPECT_FALSE(search->isEmpty()) << "the placeholder hides while searching";
        finish();
        EXPECT_EQ(server->seenRequests().back().path, c.path) << c.query;
        EXPECT_EQ(server->seenRequests().back().query, c.sent) << c.query;
        // Only the searched kind's list may hold anything afterwards.
        EXPECT_EQ(!search->vocab().empty() + !search->kanji().empty() + !search->grammar().empty(),
                  c.mode == 0 ? !search->vocab().empty() : c.mode == 1 ? !search->kanji().empty() : !search->grammar().empty());
    }
    EXPECT_FALSE(search->kanji().empty()) << "N3 kanji exist (納)";

    // No query and every level: the lists empty, nothing sent, whichever way the search starts.
    const std::size_t before = searches();
    search->query.clear();
    search->chooseLevel(screen, std::nullopt);
    search->chooseMode(screen, 0);
    search->search(screen);
    finish();
    EXPECT_EQ(searches(), before);
    EXPECT_TRUE(search->isEmpty());

    // A search reads what is asked when it runs: a mode changed before the task starts wins.
    search->query = "日";
    search->search(screen);
    search->mode = DictionarySearch::kanjiMode;
    finish();
    EXPECT_EQ(server->seenRequests().back().path, "/api/v1/kanji/search");
}

TEST_F(DictionaryTest, ClearingFailingAndTheCollocationsFetchedOncePerWord) {
    search->query = "先生";
    search->search(screen);
    finish();
    ASSERT_FALSE(search->vocab().empty());
    const VocabDTO teacher = search->vocab().front();
    ASSERT_EQ(teacher.expression, "先生");

    search->toggleExpansion(screen, teacher);
    EXPECT_EQ(search->expandedVocab(), teacher.id);
    serveUntil([&] { return search->collocations(teacher.id) != nullptr; });
    EXPECT_EQ(server->seenRequests().back().query,
              (QueryItems{{"limit", "8"}, {"vocab", "先生"}}));
    ASSERT_EQ(search->collocations(teacher.id)->size(), 1u);
    EXPECT_FALSE(search->collocations(teacher.id)->front().reading) << "the sample without a reading";

    const std::size_t asked = requestsTo("collocations");
    search->toggleExpansion(screen, teacher);  // collapses, sends nothing
    EXPECT_FALSE(search->expandedVocab());
    search->toggleExpansion(screen, teacher);  // expands from the cache
    runtime.runUntilIdle();
    EXPECT_EQ(requestsTo("collocations"), asked);

    // Clearing the field empties the lists at once and keeps the expanded word and the cache.
    search->query = "";
    search->queryChanged("");
    EXPECT_TRUE(search->vocab().empty());
    EXPECT_EQ(search->expandedVocab(), teacher.id);
    EXPECT_NE(search->collocations(teacher.id), nullptr);

    // Failures: a search empties every list and says why; a word's collocations are stored empty and
    // never asked again.
    VocabDTO other = teacher;
    other.id = 999;
    server->stop();
    search->toggleExpansion(screen, other);
    serveUntil([&] { return search->collocations(other.id) != nullptr; });
    EXPECT_TRUE(search->collocations(other.id)->empty());
    search->toggleExpansion(screen, other);
    search->toggleExpansion(screen, other);
    runtime.runUntilIdle();
    search->query = "先生";
    search->search(screen);
    finish();
    EXPECT_TRUE(search->vocab().empty() && search->kanji().empty() && search->grammar().empty());
    ASSERT_TRUE(search->failure());
    EXPECT_NE(search->failure()->find("Không kết nối được máy chủ"), std::string::npos) << *search->failure();
    EXPECT_FALSE(search->isEmpty()) << "the idle placeholder over a failed search";
    search->search(screen);  // "Thử lại"
    EXPECT_FALSE(search->failure()) << "the failure stays while the search runs again";
    finish();
    EXPECT_TRUE(search->failure());
    // An emptied field, or a search of nothing, is idle again.
    search->query = "";
    search->queryChanged("");
    EXPECT_TRUE(search->isEmpty());
    search->query = "先生";
    search->search(screen);
    finish();
    search->query = "";
    search->search(screen);
    EXPECT_TRUE(search->isEmpty());
}

// A reply that comes after its screen is gone lands nowhere: the request goes, the search keeps what
// it showed.
TEST_F(DictionaryTest, RepliesAfterTheScreenIsGoneLandNothing) {
    search->query = "先生";
    search->search(screen);
    finish();
    ASSERT_FALSE(search->vocab().empty());
    const VocabDTO teacher = search->vocab().front();

    auto gone = std::make_unique<ScreenLifetime>();
    search->query = "日";
    search->chooseMode(*gone, DictionarySearch::kanjiMode);
    search->toggleExpansion(*gone, teacher);
    gone.reset();
    serveUntil([&] { return search.use_count() == 1; });  // both works ended: they held the search until then
    EXPECT_EQ(requestsTo("kanji/search"), 1u);
    EXPECT_EQ(requestsTo("collocations"), 1u);
    EXPECT_EQ(search->vocab().front().expression, "先生");
    EXPECT_TRUE(search->kanji().empty());
    EXPECT_EQ(search->collocations(teacher.id), nullptr);
}

TEST_F(DictionaryTest, AKanjiFoundOpenedAndDrawnStrokeByStroke) {
    open(DictionaryInStack{});
    ui->select(ui->findId("dict-mode"), 1);
    EXPECT_EQ(searches(), 0u) << "no query and every level: nothing is sent";
    ui->type(ui->findId("dict-search"), "日");
    ui->submit(ui->findId("dict-search"));
    runtime.runUntilIdle();
    serveUntil([&] { ui->render(); return ui->hasId("dict-kanji-日"); });
    EXPECT_FALSE(ui->hasText("Tra cứu Velmarin"));
    EXPECT_TRUE(ui->hasText("On: ニチ・ジツ   Kun: ひ・か   4 nét"));

    ui->tapId("dict-kanji-日");
    ASSERT_TRUE(ui->hasId("kanji-screen"));
    serveUntil([&] { ui->render(); return ui->hasId("stroke-0"); });  // fetched and read off the main actor
    EXPECT_EQ(strokes(), (std::vector<bool>{false, false, false, false})) << "all hidden at first";
    ui->advance(380ms);
    EXPECT_EQ(strokes(), (std::vector<bool>{true, false, false, false}));
    ui->advance(380ms);
    EXPECT_EQ(strokes(), (std::vector<bool>{true, true, false, false}));
    // "Vẽ lại" hides everything and starts again from the first stroke.
    ui->tapId("kanji-stroke-replay");
    EXPECT_EQ(strokes(), (std::vector<bool>{false, false, false, false}));
    ui->advance(380ms);
    EXPECT_EQ(strokes(), (std::vector<bool>{true, false, false, false}));
    ui->advance(3s);
    EXPECT_EQ(strokes(), (std::vector<bool>{true, true, true, true}));
    const auto* animated = ui->findId("stroke-0").modifier<ui::mod::AnimationMod>();
    ASSERT_TRUE(animated && animated->animation);
    EXPECT_EQ(*animated->animation, ui::Animation::ease(0.32));

    // The hero, the related words (the first eight of ten, each spoken) and the share text.
    EXPECT_TRUE(ui->hasText("JLPT N5"));
    EXPECT_TRUE(ui->hasText("4 nét"));
    EXPECT_TRUE(ui->hasText("ニチ・ジツ"));
    EXPECT_TRUE(ui->hasId("kanji-related-7"));
    EXPECT_FALSE(ui->hasId("kanji-related-8"));
    ui->tapId("kanji-related-7");
    ASSERT_FALSE(synthesizer->spoken().empty());
    EXPECT_EQ(synthesizer->spoken().back().text, "誕生日");
    EXPECT_FALSE(ui->hasText("CÔNG THỨC")) << "日 has no formula";
}

TEST_F(DictionaryTest, AWordExpandedWithItsPitchAndCollocationsAndSaved) {
    open(DictionaryInStack{});
    ui->type(ui->findId("dict-search"), "先生");
    ui->submit(ui->findId("dict-search"));
    runtime.runUntilIdle();
    serveUntil([&] { ui->render(); return ui->hasId("dict-vocab-1"); });
    ui->tap(ui->findId("dict-vocab-1"));
    EXPECT_TRUE(ui->hasId("dict-pitch-1"));
    serveUntil([&] { ui->render(); return ui->hasText("CỤM TỪ HAY DÙNG"); });
    EXPECT_TRUE(ui->hasText("先生に聞く"));
    EXPECT_TRUE(ui->hasText("hỏi thầy cô"));

    ui->tapId("dict-save-vocab-先生");
    EXPECT_TRUE(model->savedItems().isSaved(SavedItemsStore::Kind::vocab, "先生"));
    EXPECT_EQ(ui->findId("dict-save-vocab-先生").modifier<ui::mod::AccessibilityLabel>()->text, "Bỏ lưu 先生");
    ASSERT_TRUE(ui->openContextMenu(ui->findId("dict-vocab-1")));

    // Clearing the field shows the placeholder again without a request.
    const std::size_t before = searches();
    ui->type(ui->findId("dict-search"), "");
    EXPECT_TRUE(ui->hasText("Tra cứu Velmarin"));
    EXPECT_EQ(searches(), before);
}

TEST_F(DictionaryTest, TheKanjiScreensSectionsFromItsData) {
    const auto find = [&](const std::string& ch) {
        auto found = model->api()->searchKanji(ch, std::nullopt, 30);
        EXPECT_TRUE(found && !found->empty());
        return found->front();
    };
    // 見 has a valid breakdown and a formula; 木's breakdown does not read, so its section goes.
    const KanjiDTO seen = find("見");
    open(KanjiDetailView{.kanji = seen});
    EXPECT_TRUE(ui->hasText("PHÂN GIẢI BỘ THỦ"));
    EXPECT_TRUE(ui->hasText("CÔNG THỨC"));
    ui.reset();
    open(KanjiDetailView{.kanji = find("木")});
    EXPECT_FALSE(ui->hasText("PHÂN GIẢI BỘ THỦ"));
    ui.reset();

    KanjiDTO bare;
    bare.ch = "☃";
    bare.radicalBreakdownJson = R"([{"han_viet": "CHỦ"}, {"char": "丿"}])";
    open(KanjiDetailView{.kanji = bare});
    EXPECT_TRUE(ui->hasText("JLPT "));
    EXPECT_FALSE(ui->hasText("TỪ LIÊN QUAN"));
    EXPECT_EQ(ui->texts(ui->findId("kanji-breakdown")), (std::vector<std::string>{"?", "CHỦ", "丿"}));
    EXPECT_TRUE(ui->hasId("kanji-meaning")) << "an empty meaning keeps its line";
    // A character the server has no drawing for leaves the view empty: no stroke, no crash.
    runtime.runUntil([&] { return false; }, 300ms);
    ui->render();
    EXPECT_FALSE(ui->hasId("stroke-0"));
}

TEST(KanjiDetailShareText, ThePiecesThatHaveText) {
    KanjiDTO k;
    k.ch = "見";
    EXPECT_EQ(KanjiDetailView::shareText(k, "vi"), "見");
    k.hanViet = {"KIẾN", "HIỆN"};
    k.meaningsVi = {"nhìn"};
    k.structureFormula = "目 + 儿";
    EXPECT_EQ(KanjiDetailView::shareText(k, "vi"), "見 · KIẾN・HIỆN — nhìn (目 + 儿)");
    k.structureFormula = "";
    k.meaningsVi.clear();
    EXPECT_EQ(KanjiDetailView::shareText(k, "vi"), "見 · KIẾN・HIỆN");
}

// Japanese-only kanji draw from the Japanese edition; the sample drawing's script never reaches the
// view: the strokes come, the background holds no script.
TEST_F(DictionaryTest, DrawingsFromTheJapaneseEditionAndASampleWithAScript) {
    for (const auto& [ch, count] : {std::pair{"駅", 14u}, {"火", 4u}}) {
        const auto url = model->imageURL(strokeDrawingPath(ch));
        ASSERT_TRUE(url);
        const auto prepared = StrokeOrderView::prepare(*url);
        ASSERT_TRUE(prepared) << ch;
        EXPECT_EQ(prepared->strokes.size(), count) << ch;
        ASSERT_TRUE(prepared->backgroundFile) << ch;
    }
    auto fire = VelmarinAPI::download(*model->imageURL(strokeDrawingPath("火")));
    ASSERT_TRUE(fire);
    EXPECT_NE(fire->body.find("<script>"), std::string::npos) << "the server does send one";
    const auto read = StrokeDrawing::read(fire->body);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->background.find("__strokeScriptRan"), std::string::npos);
    EXPECT_EQ(read->background.find("127.0.0.1:9"), std::string::npos);
    EXPECT_FALSE(StrokeOrderView::prepare(*model->imageURL(strokeDrawingPath("☃")))) << "a 404";
}

}  // namespace
}  // namespace velmarin::testing
