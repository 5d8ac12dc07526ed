// The wire records: strict decoding, what is left out when written, the date forms, and the pure
// operations on the records.
#include <gtest/gtest.h>

#include "api/APIError.h"
#include "api/AccountDTOs.h"
#include "api/CollectionDTOs.h"
#include "api/ExamDTOs.h"
#include "api/ExplainDTOs.h"
#include "api/ReadingDTOs.h"
#include "api/SearchDTOs.h"
#include "api/ServiceDTOs.h"
#include "api/SyncDTOs.h"
#include "api/WrongAnswerEntry.h"

namespace velmarin::testing {
namespace {

// Returns true when T::fromJson accepts the parsed text, and false only on wire::DecodeError. Any
// other exception is not caught and fails the test.
template <class T>
bool decodes(const std::string& text) {
    try {
        T::fromJson(Json::parse(text));
        return true;
    } catch (const wire::DecodeError&) {
        return false;
    }
}

// Keeps the object's iteration order and does not sort, unlike the endpoint tests. The
// expectations below rely on this to check the order in which a record writes its keys.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(WireDecoding, RequiredOptionalAndTypes) {
    struct Case {
        // Each case holds a decodes<T> instantiation as a plain function pointer, so one table can
        // mix record types.
        bool (*decode)(const std::string&);
        std::string json;
        bool ok;
        const char* why;
    };
    // The keys every VocabDTO case shares. levels is left out here so the cases can add it, or
    // show that leaving it out fails.
    const std::string vocab = R"("id":1,"expression":"水","reading":"みず","gloss_vi":["nước"],"gloss_en":["water"])";
    const std::string user = R"("id":5,"email":"a@x.vn","name":"An")";
    // The cases show the rules: a missing required key fails while an extra key passes, and an
    // optional may be absent or null but not of the wrong type. Numbers must be whole and in
    // range, and booleans must be true or false, not 1.
    const Case cases[] = {
        {decodes<VocabDTO>, "{" + vocab + R"(,"levels":[]})", true, "empty levels"},
        {decodes<VocabDTO>, "{" + vocab + "}", false, "no levels"},
        {decodes<VocabDTO>, "{" + vocab + R"(,"levels":["N5"],"han_viet":null,"pos":null})", true, "null optionals"},
        {decodes<VocabDTO>, "{" + vocab + R"(,"levels":["N5"],"han_viet":3})", false, "optional of the wrong type"},
        {decodes<VocabDTO>, R"({"id":"1","expression":"水","reading":"みず","gloss_vi":[],"gloss_en":[],"levels":[]})",
         false, "id as a string"},
        {decodes<VocabDTO>, R"({"id":1.5,"expression":"水","reading":"みず","gloss_vi":[],"gloss_en":[],"levels":[]})",
         false, "fractional id"},
        {decodes<KanjiDTO>, R"({"ch":"日","level":"N5","on_readings":null})", true, "kanji lists may be missing or null"},
        {decodes<KanjiDTO>, R"({"ch":"日","level":"N5","radicals":"日"})", false, "a kanji list of the wrong type"},
        {decodes<KanjiDTO>, R"({"level":"N5"})", false, "kanji without ch"},
        {decodes<UserDTO>, "{" + user + R"(,"target_level":"N5","provider":"email","avatar_url":null,"x":1})", true,
         "extra keys and null optional"},
        {decodes<UserDTO>, "{" + user + R"(,"target_level":"N5"})", false, "user without provider"},
        {decodes<HealthDTO>, R"({"status":1})", false, "health status as a number"},
        {decodes<PassiveCardDTO>, R"({"id":4294967295,"expression":"a","reading":"a","meaning_vi":"","level":"N5"})", true,
         "largest passive id"},
        {decodes<PassiveCardDTO>, R"({"id":4294967296,"expression":"a","reading":"a","meaning_vi":"","level":"N5"})", false,
         "passive id past 32 bits"},
        {decodes<PassiveCardDTO>, R"({"id":-1,"expression":"a","reading":"a","meaning_vi":"","level":"N5"})", false,
         "negative passive id"},
        {decodes<AnnotatedTokenDTO>, R"({"surface":"水","is_kanji":true})", true, "token with only required keys"},
        {decodes<AnnotatedTokenDTO>, R"({"surface":"水"})", false, "token without is_kanji"},
        {decodes<AnnotatedTokenDTO>, R"({"surface":"水","is_kanji":1})", false, "1 is not true"},
        {decodes<CollocationDTO>, R"({"id":1,"vocab_expr":"a","expression":"b","meaning_vi":"c","level":"N5"})", false,
         "collocation without lesson_no"},
        {decodes<RootBottleneckDTO>,
         R"({"id":"r","category":"c","tested_root":"生","question":"q","options":["a"],"answer":"z","impact_lexicon_size":0,"explanation":"","prescription":""})",
         true, "an answer matching no option"},
        {decodes<ListeningPassageDTO>,
         R"({"id":"l","level":"N5","type_name":"t","situation_vi":"s","script_ja":"j","script_vi":"v","options":["a","b"],"answer_index":1})",
         false, "listening without explanation_vi"},
        {decodes<ComprehensionQuestionDTO>,
         R"({"q_no":1,"question_ja":"q","question_vi":null,"options":["a","b"],"answer_index":2})", false,
         "answer_index past the options"},
        {decodes<DialogueTurnDTO>, R"({"speaker":"A","text_ja":"j","text_vi":"v"})", true, "turn without reading"},
        {decodes<DialogueTurnDTO>, R"({"text_ja":"j","text_vi":"v"})", false, "turn without speaker"},
        {decodes<ExplainResponseDTO>, R"({"explanation":"x","cached":"yes"})", false, "cached as a string"},
        {decodes<SyncPushResponse>, R"({"server_time":"2024-03-05T07:08:09Z","logs_accepted":0})", false,
         "no updated_cards"},
        {decodes<SyncPushResponse>,
         R"({"server_time":"2024-03-05T07:08:09Z","logs_accepted":0,"updated_cards":[],"deleted_cards":null})", true,
         "null deleted_cards"},
        {decodes<SavedPullResponse>, R"([])", false, "a bare array"},
        {decodes<SavedPullResponse>, R"({"items":[{"id":"k:日","kind":"kanji","key":"日","title":"日","subtitle":"","meaning":""}]})",
         false, "saved item without level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // SCOPED_TRACE names the failing case by its reason, since all cases share one EXPECT.
        EXPECT_EQ(c.decode(c.json), c.ok);
    }
}

TEST(WireDecoding, SyncDatesReadBothFormsAndRejectTheRest) {
    auto logWith = [](const std::string& date) {
        // reviewed_at is spliced in as raw JSON text, so a case can put there either a quoted
        // string or a bare number.
        return R"({"id":"1","item_key":"vocab:1","rating":"later","reviewed_at":)" + date + "}";
    };
    const auto plain = SyncReviewLog::fromJson(Json::parse(logWith("\"2024-03-05T07:08:09Z\""))).reviewedAt;
    // 14:08:09 at +07:00 is the same instant as 07:08:09Z, so both forms decode to equal times.
    EXPECT_EQ(SyncReviewLog::fromJson(Json::parse(logWith("\"2024-03-05T14:08:09+07:00\""))).reviewedAt, plain);
    // A ".123" fraction adds 123 milliseconds to the whole-second time.
    EXPECT_EQ(SyncReviewLog::fromJson(Json::parse(logWith("\"2024-03-05T07:08:09.123Z\""))).reviewedAt,
              plain + std::chrono::milliseconds(123));
    // The rating text "later" is kept as written rather than refused.
    EXPECT_EQ(SyncReviewLog::fromJson(Json::parse(logWith("\"2024-03-05T07:08:09Z\""))).rating, "later");
    // Rejected forms: a space instead of 'T', a date without a time, an empty string, and a bare
    // number of seconds.
    for (const char* bad : {"\"2024-03-05 07:08:09\"", "\"2024-03-05\"", "\"\"", "1709622489"}) {
        SCOPED_TRACE(bad);
        try {
            SyncReviewLog::fromJson(Json::parse(logWith(bad)));
            ADD_FAILURE() << "decoded";
        } catch (const wire::DecodeError& error) {
            // Only the quoted cases must name the bad date. The bare number fails as the wrong
            // type, and its message is not checked.
            if (std::string(bad).front() == '"') {
                EXPECT_NE(std::string(error.what()).find("invalid RFC3339 date: "), std::string::npos);
            }
        }
    }
}

TEST(WireWriting, OptionalsAreLeftOutAndDatesCarryMilliseconds) {
    // The start time plus 123 ms is written as "2026-01-15T09:00:00.123Z".
    const runtime::WallTime at = runtime::ManualClock::defaultStart() + std::chrono::milliseconds(123);
    // With no last sync and the last two fields empty, those keys are left out of what is written.
    SyncPushRequest request{"d", "u", std::nullopt, {SyncReviewLog("1", "vocab:1", Rating::hard, at)}, {}, {}, {}};
    Json written = request.toJson();
    // Keys come out in this order. device_id and device_type are absent, while the empty card
    // updates are still written as an array.
    EXPECT_EQ(keys(written), (std::vector<std::string>{"client_id", "user_id", "new_logs", "local_card_updates"}));
    EXPECT_EQ(written["local_card_updates"], Json::array());
    EXPECT_EQ(written["new_logs"][0]["rating"], "hard");
    EXPECT_EQ(written["new_logs"][0]["reviewed_at"], "2026-01-15T09:00:00.123Z");
    // Reading the written log back gives the same instant, down to the millisecond.
    EXPECT_EQ(SyncReviewLog::fromJson(written["new_logs"][0]).reviewedAt, at);
    EXPECT_EQ(SyncReviewLog("1", "k", Rating::easy, at).rating, "easy");

    CardSyncDTO card{"vocab:1", 2.5, 5.0, 1, 1, 0, at, std::nullopt, at};
    // A card whose last review is std::nullopt has no "last_review" key and still round-trips
    // equal.
    EXPECT_FALSE(card.toJson().contains("last_review"));
    EXPECT_EQ(CardSyncDTO::fromJson(card.toJson()), card);
}

// Four options with a correct answer of 4, which correctIndex turns into index 3: the stored
// answer counts from one.
ExamQuestionDTO sampleQuestion() {
    return {7, "N5", "kanji_reading", "Đọc kanji", "＿＿の ことばは？", std::nullopt, "【水】", {"みず", "すい", "みつ", "もく"},
            4, "", std::nullopt};
}

TEST(WireWriting, ExamQuestionsKeepTheirKeyOrderAndRoundTrip) {
    ExamQuestionDTO question = sampleQuestion();
    Json written = question.toJson();
    EXPECT_EQ(keys(written), (std::vector<std::string>{"id", "level", "task", "question", "options", "task_label",
                                                       "question_title", "correct_answer", "explanation_vi"}));
    // Decoding what was written gives back an equal question, optional fields included.
    EXPECT_EQ(ExamQuestionDTO::fromJson(written), question);
    EXPECT_EQ(question.correctIndex(), 3u);
    question.correctAnswer = 5;  // built in code past the options: exposed as no index
    EXPECT_FALSE(question.correctIndex());
    // A task summary writes count before task_label.
    EXPECT_EQ(keys(ExamTaskSummaryDTO{"t", "T", 0}.toJson()), (std::vector<std::string>{"task", "count", "task_label"}));
}

TEST(WrongAnswerEntry, KeysAndBothDateForms) {
    const runtime::WallTime at = runtime::ManualClock::defaultStart();
    WrongAnswerEntry entry{sampleQuestion(), std::nullopt, 2, at};
    Json wire = entry.toJson();
    EXPECT_EQ(keys(wire), (std::vector<std::string>{"question", "wrongCount", "lastWrongAt"}));
    // By default the date carries a millisecond fraction, ".000" here.
    EXPECT_EQ(wire["lastWrongAt"], "2026-01-15T09:00:00.000Z");
    EXPECT_EQ(WrongAnswerEntry::fromJson(wire), entry);

    entry.picked = 1;
    // platform::Fraction::without writes the date with no fraction, and once picked is set it is
    // written too.
    Json file = entry.toJson(platform::Fraction::without);
    EXPECT_EQ(file["lastWrongAt"], "2026-01-15T09:00:00Z");
    EXPECT_EQ(file["picked"], 1);
    EXPECT_EQ(WrongAnswerEntry::fromJson(file, platform::Fraction::without), entry);
    // A date with a fraction is refused when read as platform::Fraction::without, so each form
    // reads only what it writes.
    EXPECT_THROW(WrongAnswerEntry::fromJson(wire, platform::Fraction::without), wire::DecodeError);

    Json noCount = wire;
    noCount.erase("wrongCount");
    // wrongCount is required when reading.
    EXPECT_THROW(WrongAnswerEntry::fromJson(noCount), wire::DecodeError);
}

TEST(VocabMeaning, GlossMapAndFallbacks) {
    VocabDTO word;
    word.glossVi = {""};
    word.glossEn = {"water"};
    // Empty glosses are dropped from the map, so a Vietnamese gloss of "" leaves only English.
    EXPECT_EQ(word.fullGlossMap(), (GlossMap{{"en", "water"}}));
    // When the Vietnamese gloss is empty, the display falls back to English.
    EXPECT_EQ(word.displayMeaning("vi"), "water");

    word.glossVi = {"nước"};
    word.glossI18n = GlossMap{{"vi", ""}, {"ja", "みず"}};
    EXPECT_EQ(word.displayMeaning("vi"), "");  // present but empty wins over the first gloss
    EXPECT_EQ(word.displayMeaning("ja"), "みず");
    // While the map exists, a language missing from it gives "" rather than a fallback gloss.
    EXPECT_EQ(word.displayMeaning("fr"), "");

    word.glossI18n.reset();
    // With no map, an unknown language falls back to the first Vietnamese gloss; with no glosses
    // at all, to "".
    EXPECT_EQ(word.displayMeaning("fr"), "nước");
    word.glossVi.clear();
    word.glossEn.clear();
    EXPECT_EQ(word.displayMeaning("fr"), "");
}

TEST(KanjiAndGrammarMeaning, Rules) {
    KanjiDTO kanji;
    kanji.meaningsEn = {"", "sun"};
    kanji.meaningsVi = {"mặt trời"};
    // An empty first English meaning falls back to Vietnamese rather than to the second English
    // entry.
    EXPECT_EQ(kanji.displayMeaning("en"), "mặt trời");
    kanji.meaningsEn = {"sun"};
    EXPECT_EQ(kanji.displayMeaning("en"), "sun");
    // A language other than English shows the Vietnamese meaning, and English when that is empty.
    EXPECT_EQ(kanji.displayMeaning("ja"), "mặt trời");
    kanji.meaningsVi = {""};
    EXPECT_EQ(kanji.displayMeaning("ja"), "sun");
    kanji.glossI18n = GlossMap{{"ja", "ひ"}};
    // A matching entry in the gloss map wins over both meaning lists.
    EXPECT_EQ(kanji.displayMeaning("ja"), "ひ");

    GrammarDTO grammar{1, "N5", "〜たい", "muốn …", "want to", std::nullopt, std::nullopt};
    EXPECT_EQ(grammar.displayMeaning("vi"), "muốn …");
    EXPECT_EQ(grammar.displayMeaning("en"), "want to");
    grammar.meaningEn = "";
    // An empty English meaning falls back to the Vietnamese one.
    EXPECT_EQ(grammar.displayMeaning("en"), "muốn …");
}

TEST(KanjiRadicalBreakdown, UndecodableTextGivesNoPieces) {
    KanjiDTO kanji;
    // Empty text, non-JSON text, an object instead of an array, and a piece whose char is not a
    // string all give no pieces. None of them throws.
    for (const char* bad : {"", "not json", R"({"char":"子"})", R"([{"char":1}])"}) {
        SCOPED_TRACE(bad);
        kanji.radicalBreakdownJson = bad;
        EXPECT_TRUE(kanji.radicalBreakdown().empty());
    }
    // Every key of a piece is optional: the second piece has only a position, so its ch is empty.
    kanji.radicalBreakdownJson = R"([{"char":"子","radical_id":39,"is_standard_radical":true},{"position":"trên"}])";
    auto pieces = kanji.radicalBreakdown();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].ch, "子");
    EXPECT_EQ(pieces[0].radicalId, 39);
    EXPECT_FALSE(pieces[1].ch);
    EXPECT_EQ(pieces[1].position, "trên");
}

TEST(VocabCard, FieldsFromTheRecord) {
    VocabDTO word = VocabDTO::fromJson(Json::parse(
        R"({"id":0,"expression":"水","reading":"みず","han_viet":"","gloss_vi":["nước"],"gloss_en":["water"],
            "levels":[],"image_urls":["",".png"],"pos":[],"mnemonic_vi":"","ex_ja":"","ex_vi":"Nước."})"));
    MemoryState memory = MemoryState::newState(runtime::ManualClock::defaultStart());
    Card card = word.card("vi", memory);
    // The item key is built from the id even when the id is 0.
    EXPECT_EQ(card.itemKey, "vocab:0");
    EXPECT_EQ(card.kind, CardKind::vocab);
    EXPECT_EQ(card.hanViet, "");  // an empty Hán-Việt stays
    EXPECT_EQ(card.meaning, "nước");
    EXPECT_EQ(card.glossI18n, (GlossMap{{"vi", "nước"}, {"en", "water"}}));
    // An empty ex_ja leaves exampleJa unset, while an empty han_viet is kept as "".
    EXPECT_FALSE(card.exampleJa);
    EXPECT_EQ(card.exampleVi, "Nước.");
    // With an empty levels list, the card's level is N5.
    EXPECT_EQ(card.level, "N5");
    EXPECT_EQ(card.imagePath, "");  // the first entry, even empty
    // An empty mnemonic and an empty pos list both leave the card without a value.
    EXPECT_FALSE(card.mnemonic);
    EXPECT_FALSE(card.pos);
    EXPECT_EQ(card.memory, memory);
}

TEST(ExplainRequest, OptionalKeysOnlyWhenTheCardHasThem) {
    Card card;
    card.itemKey = "grammar:101";
    card.kind = CardKind::grammar;
    card.hanViet = "";
    Json body = explainRequestBody("a@x.vn", "d", card, "vi");
    // That makes ten keys: the nine every request sends, plus han_viet because the card holds "",
    // even though it is empty.
    EXPECT_EQ(body.size(), 10u);
    EXPECT_EQ(body["han_viet"], "");
    EXPECT_EQ(body["kind"], "grammar");
    EXPECT_FALSE(body.contains("example_ja"));
}

TEST(BodyExcerpt, CountsCharactersAndRefusesBrokenText) {
    // The excerpt counts characters rather than bytes: "abc" cut to 2 gives "ab".
    EXPECT_EQ(bodyExcerpt("abc", 2), "ab");
    EXPECT_EQ(bodyExcerpt("e\xCC\x81x", 1), "e\xCC\x81");  // e + combining acute is one character
    // CR LF counts as one character.
    EXPECT_EQ(bodyExcerpt("\r\nz", 1), "\r\n");
    // Each three-byte Japanese character counts as one.
    EXPECT_EQ(bodyExcerpt("日本語", 2), "日本");
    EXPECT_EQ(bodyExcerpt("ok\xC0\xAF", 300), "");  // overlong encoding
    EXPECT_EQ(bodyExcerpt("\xED\xA0\x80", 300), "");  // a surrogate
    // Transport and decoding errors prefix their text with a fixed label in the learner's
    // language.
    EXPECT_EQ(APIError::transport("x").errorDescription(), "Lỗi kết nối: x");
    EXPECT_EQ(APIError::decoding("y").errorDescription(), "Lỗi dữ liệu: y");
    // Two http errors with the same status but different bodies compare unequal.
    EXPECT_NE(APIError::http(404, "a"), APIError::http(404, "b"));
}

}  // namespace
}  // namespace velmarin::testing
