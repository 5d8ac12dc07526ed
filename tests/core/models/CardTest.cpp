/*
 * Checks Card and MemoryState: JSON round trips under both JsonCoder date codings, which epoch
 * each coder writes dates in, key order and the omission of absent optionals, which changes to a
 * good document still decode, refusal of non-finite numbers, how resolved picks a meaning, the
 * retrievability curve and its guards, and that a card's id ignores its memory. sampleCard fills
 * every field with fractional dates; bareCard clears the optionals and uses a fresh memory state,
 * so each test can cover both shapes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "models/Card.h"
#include "models/JsonCoder.h"
#include "system/DateCoding.h"

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

WallTime at1970(double seconds) { return platform::fromSecondsSince1970(seconds); }

// Every optional is set and both dates carry fractions, so a round trip shows that nothing is
// dropped or rounded.
Card sampleCard() {
    return Card{
        .itemKey = "vocab:42",
        .kind = CardKind::vocab,
        .expression = "食べる",
        .reading = "たべる",
        .hanViet = "THỰC",
        .meaning = "ăn",
        .glossI18n = {{"vi", "ăn"}, {"en", "to eat"}},
        .exampleJa = "ご飯を食べる。",
        .exampleVi = "Ăn cơm.",
        .level = "N5",
        .imagePath = "/assets/taberu.png",
        .mnemonic = "**ta**be",
        .pos = std::vector<std::string>{"v1", "vt"},
        .memory = MemoryState{.stability = 2.5,
                              .difficulty = 4.75,
                              .reps = 3,
                              .lapses = 1,
                              .fsrsState = 1,
                              .due = at1970(1768500000.25),
                              .lastReview = at1970(1768400000.5)},
    };
}

// newState leaves lastReview absent, so this card also has no lastReview to encode.
Card bareCard() {
    Card card = sampleCard();
    card.hanViet = card.exampleJa = card.exampleVi = card.imagePath = card.mnemonic = std::nullopt;
    card.pos = std::nullopt;
    card.glossI18n.clear();
    card.memory = MemoryState::newState(at1970(1768500000));
    return card;
}

TEST(CardJson, RoundTripsInBothDateCodings) {
    // Four round trips: each coder with each card.
    for (const JsonCoder* coder : {&JsonCoder::review(), &JsonCoder::standard()}) {
        for (const Card& card : {sampleCard(), bareCard()}) {
            SCOPED_TRACE(coder == &JsonCoder::review() ? "review" : "standard");
            auto text = coder->encode(card);
            ASSERT_TRUE(text) << text.error().message;
            auto back = coder->decode<Card>(*text);
            ASSERT_TRUE(back) << back.error().message;
            EXPECT_EQ(*back, card);
        }
    }
}

// lastReview is the 2001 epoch, 978307200 seconds after 1970. The review coder writes seconds
// since 1970 (1.5 and 978307200); the standard coder writes seconds since 2001 (1.5 - 978307200
// and 0).
TEST(CardJson, DatesFollowTheCoder) {
    Card card = sampleCard();
    card.memory.due = at1970(1.5);
    card.memory.lastReview = platform::fromSecondsSince2001(0);
    auto review = json::parse(*JsonCoder::review().encode(card));
    EXPECT_EQ(review["memory"]["due"], 1.5);
    EXPECT_EQ(review["memory"]["lastReview"], 978307200.0);
    auto standard = json::parse(*JsonCoder::standard().encode(card));
    EXPECT_EQ(standard["memory"]["due"], 1.5 - 978307200.0);
    EXPECT_EQ(standard["memory"]["lastReview"], 0.0);
    // A plain conversion outside any coder is the platform's default, seconds since 2001.
    json plain = card;
    EXPECT_EQ(plain["memory"]["lastReview"], 0.0);
}

TEST(CardJson, KeysInFieldOrderAndAbsentOptionalsLeftOut) {
    auto full = JsonCoder::review().encode(sampleCard());
    ASSERT_TRUE(full);
    const char* order[] = {"\"itemKey\"", "\"kind\"", "\"expression\"", "\"reading\"", "\"hanViet\"",
                           "\"meaning\"", "\"glossI18n\"", "\"exampleJa\"", "\"exampleVi\"", "\"level\"",
                           "\"imagePath\"", "\"mnemonic\"", "\"pos\"", "\"memory\""};
    // Keys are searched with their quotes, and each must come after the one before; the first must
    // come after the opening brace at 0.
    std::size_t last = 0;
    for (const char* key : order) {
        auto at = full->find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_LT(full->find("\"due\""), full->find("\"lastReview\""));

    // In the bare card absent optionals and lastReview are left out, not written as null, while
    // the empty gloss map is still written as an empty object.
    auto bare = JsonCoder::review().encode(bareCard());
    ASSERT_TRUE(bare);
    auto document = json::parse(*bare);
    for (const char* key : {"hanViet", "exampleJa", "exampleVi", "imagePath", "mnemonic", "pos"})
        EXPECT_FALSE(document.contains(key)) << key;
    EXPECT_FALSE(document["memory"].contains("lastReview"));
    EXPECT_EQ(document["glossI18n"], json::object());
    EXPECT_EQ(bare->find("null"), std::string::npos);
}

// Required fields missing or null, a kind in the wrong case, or a value of the wrong type fail
// with the code "decoding"; optional fields may be missing or null, unknown keys are ignored, and
// 3.0 is accepted as a whole reps count while 1.5 is not.
TEST(CardJson, DecodingIsStrictWhereRequired) {
    json good = json::parse(*JsonCoder::review().encode(sampleCard()));
    struct Case { const char* name; std::function<void(json&)> change; bool decodes; };
    const Case cases[] = {
        {"glossI18n missing", [](json& j) { j.erase("glossI18n"); }, false},
        {"glossI18n null", [](json& j) { j["glossI18n"] = nullptr; }, false},
        {"gloss value not text", [](json& j) { j["glossI18n"]["vi"] = 3; }, false},
        {"kind capitalised", [](json& j) { j["kind"] = "Vocab"; }, false},
        {"level missing", [](json& j) { j.erase("level"); }, false},
        {"memory missing", [](json& j) { j.erase("memory"); }, false},
        {"reps fractional", [](json& j) { j["memory"]["reps"] = 1.5; }, false},
        {"stability as text", [](json& j) { j["memory"]["stability"] = "2"; }, false},
        {"stability Boolean", [](json& j) { j["memory"]["stability"] = true; }, false},
        {"due missing", [](json& j) { j["memory"].erase("due"); }, false},
        {"pos not a list", [](json& j) { j["pos"] = "v1"; }, false},
        {"hanViet missing", [](json& j) { j.erase("hanViet"); }, true},
        {"hanViet null", [](json& j) { j["hanViet"] = nullptr; }, true},
        {"lastReview null", [](json& j) { j["memory"]["lastReview"] = nullptr; }, true},
        {"unknown key", [](json& j) { j["extra"] = {1, 2}; }, true},
        {"whole reps as float", [](json& j) { j["memory"]["reps"] = 3.0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json changed = good;
        c.change(changed);
        auto decoded = JsonCoder::review().decode<Card>(changed.dump());
        EXPECT_EQ(decoded.has_value(), c.decodes);
        if (!decoded) {
            EXPECT_EQ(decoded.error().code, "decoding");
        }
    }
}

TEST(CardJson, NonFiniteNumbersAreNotEncoded) {
    Card card = sampleCard();
    // A NaN stability makes encode fail with the code "encoding" rather than write text.
    card.memory.stability = std::nan("");
    auto text = JsonCoder::review().encode(card);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().code, "encoding");
}

// resolved takes the gloss in the asked language, then vi, then en, then the card's meaning; an
// empty text in the asked language still wins, as the last case shows. The given map becomes
// glossI18n and the memory is kept.
TEST(CardResolved, PicksLanguageThenViThenEnThenOldMeaning) {
    Card card = sampleCard();
    card.meaning = "cũ";
    struct Case { std::map<std::string, std::string> gloss; const char* expected; };
    const Case cases[] = {
        {{{"ja", "食べる"}, {"vi", "ăn"}, {"en", "eat"}}, "食べる"},
        {{{"vi", "ăn"}, {"en", "eat"}}, "ăn"},
        {{{"en", "eat"}}, "eat"},
        {{{"fr", "manger"}}, "cũ"},
        {{}, "cũ"},
        {{{"ja", ""}, {"vi", "ăn"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Card resolved = card.resolved("ja", c.gloss);
        EXPECT_EQ(resolved.meaning, c.expected);
        EXPECT_EQ(resolved.glossI18n, c.gloss);
        EXPECT_EQ(resolved.memory, card.memory);
    }
    // Without a map the card's own gloss decides and stays as it was.
    Card own = card.resolved("en");
    EXPECT_EQ(own.meaning, "to eat");
    EXPECT_EQ(own.glossI18n, card.glossI18n);
}

TEST(CardRetrievability, CurveAndItsGuards) {
    WallTime review = at1970(1768400000);
    Card card = sampleCard();
    card.memory.stability = 3;
    card.memory.lastReview = review;
    // At the review time the value is 1; 72 hours is three days, equal to the stability 3, and
    // gives e^-1; a time before the review gives more than 1.
    EXPECT_DOUBLE_EQ(card.retrievability(review), 1.0);
    EXPECT_NEAR(card.retrievability(review + 72h), std::exp(-1.0), 1e-12);
    EXPECT_GT(card.retrievability(review - 24h), 1.0);

    // A stability of 0 or NaN gives 0, and so does the bare card with its fresh memory.
    card.memory.stability = 0;
    EXPECT_EQ(card.retrievability(review + 1h), 0.0);
    card.memory.stability = std::nan("");
    EXPECT_EQ(card.retrievability(review + 1h), 0.0);
    EXPECT_EQ(bareCard().retrievability(review), 0.0);
}

// Equality compares the whole value, memory included, while id stays the same when only the memory
// changes.
TEST(CardIdentity, SameKeyNewerMemoryIsAnotherValue) {
    Card old = sampleCard();
    Card rescheduled = old;
    rescheduled.memory.reps += 1;
    EXPECT_NE(old, rescheduled);
    EXPECT_EQ(old.id(), rescheduled.id());
}

TEST(MemoryState, NewStateIsZeroAndDueNow) {
    WallTime now = at1970(1768400000);
    MemoryState fresh = MemoryState::newState(now);
    // A fresh state has all numbers zero, is due at the given time and has no lastReview.
    EXPECT_EQ(fresh, (MemoryState{0, 0, 0, 0, 0, now, std::nullopt}));
}

}  // namespace
}  // namespace velmarin
