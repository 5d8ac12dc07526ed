// JsonWriter against the writer the core used before it (ReferenceAnswers.h): values at the edges
// of every type, a few thousand generated ones, and whole answers of every entry point, compared
// byte for byte.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FfiSupport.h"
#include "ReferenceAnswers.h"
#include "SqlProbe.h"
#include "system/Utf8.h"
#include "ffi/AnswerData.h"
#include "ffi/Envelope.h"

using namespace velmarin::native;
namespace reference = velmarin::testing::reference;
using velmarin::testing::FfiVaultTest;
using velmarin::testing::SqlProbe;
using velmarin::testing::take;

namespace {

// Spells one float through a fresh JsonWriter with single(), so each call starts from an empty
// buffer and the text is the float's spelling alone.
std::string singleText(float value) {
    JsonWriter out;
    out.single(value);
    return std::string(out.text());
}

// Same as singleText, but through number(), the double path that times and any other double take.
std::string numberText(double value) {
    JsonWriter out;
    out.number(value);
    return std::string(out.text());
}

// The writer's outcome for a text: its JSON string, or the message it refuses the text with.
std::string stringOutcome(const std::string& text) {
    // JsonWriter::string throws InvalidUtf8 on a text it refuses; the message is kept so that a
    // refusal can be compared word for word with the reference's refusal.
    try {
        JsonWriter out;
        out.string(text);
        return std::string(out.text());
    } catch (const InvalidUtf8& e) {
        return std::string("refused: ") + e.what();
    }
}

// Mirror of stringOutcome for the reference writer: any nlohmann::json::exception raised while
// building or dumping the value gets the same "refused: " prefix, so refusals compare as plain
// strings.
std::string referenceStringOutcome(const std::string& text) {
    try {
        return reference::Json(text).dump();
    } catch (const nlohmann::json::exception& e) {
        return std::string("refused: ") + e.what();
    }
}

// The float whose bits these are.
float fromBits(uint32_t bits) {
    // memcpy turns the bits into a float without a pointer cast, so every 32-bit pattern, NaN
    // payloads included, becomes a float.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Builds the float corpus from hand-picked edge values, neighbours of layout edges, every power of
// two, every decimal power, and seeded random draws. The fixed seeds give the same list on every
// run, so a failure can be replayed.
std::vector<float> generatedFloats() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f,    -0.0f,     NAN,          -NAN,     inf,      -inf,         FLT_MIN,
                                 -FLT_MIN, FLT_MAX,  -FLT_MAX,     FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_EPSILON, 1.0f,
                                 8.0f,    36500.0f,  0.01f,        0.212f,   2.3065f,  6.4133f,      16777216.0f,
                                 1e15f,   1e16f,     1e-4f,        1e-5f,    134217776.0f, 0.1f, 100.0f, 1.5e-40f};
    // A few steps either side of every edge of the layout and of the range.
    for (float edge : {FLT_MIN, FLT_MAX, FLT_TRUE_MIN, 1.0f, 1e15f, 1e16f, 1e-4f, 1e-5f, 16777216.0f, 0.01f}) {
        // Each of the four steps moves one more ulp outward, so below walks toward zero and above
        // toward infinity, giving the edge minus and plus 1 to 4 ulps; for FLT_TRUE_MIN, below
        // reaches 0.0f after one step and then stays there.
        float below = edge, above = edge;
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, inf);
            values.push_back(below);
            values.push_back(above);
        }
    }
    // 2^-149 is the smallest subnormal and 2^127 the largest power of two a float holds, so this
    // adds every exact power of two, 277 values.
    for (int exponent = -149; exponent <= 127; ++exponent) values.push_back(std::ldexp(1.0f, exponent));
    for (int exponent = -45; exponent <= 38; ++exponent) {
        // strtof rounds each "1eN" to the nearest float: 1e-45 lands on the smallest subnormal and
        // 1e38 stays finite, so the loop spans the decimal range.
        values.push_back(std::strtof(("1e" + std::to_string(exponent)).c_str(), nullptr));
    }
    std::mt19937 random{24};
    // anyBits covers the whole uint32 range, so NaNs, infinities and negatives appear;
    // subnormalBits keeps the exponent field zero and the mantissa nonzero, giving only positive
    // subnormals.
    std::uniform_int_distribution<uint32_t> anyBits, subnormalBits{1, 0x007FFFFF};
    std::uniform_real_distribution<float> stability{0.01f, 36500.0f};
    // The draw is a base-10 exponent, so values spread evenly over decades instead of clustering
    // near the top of the range.
    std::uniform_real_distribution<double> magnitude{-30.0, 38.5};
    for (int i = 0; i < 3000; ++i) values.push_back(fromBits(anyBits(random)));
    for (int i = 0; i < 500; ++i) values.push_back(fromBits(subnormalBits(random)));
    for (int i = 0; i < 1500; ++i) values.push_back(stability(random));
    for (int i = 0; i < 500; ++i) values.push_back(float(std::pow(10.0, magnitude(random))));
    return values;
}

// Whether the old writer spelled `value` as the new one does. It did not for about one float in
// 150, where its shortest-digit search on the widened double fell short (see below).
bool spelledAlike(float value) { return singleText(value) == reference::single_precision(value).dump(); }

// Counts mantissa digits only: it stops at the exponent, skips sign and point, and drops leading
// zeros, while trailing zeros count. "0.000649" gives 3, "1e-05" gives 1 and "8.0" gives 2.
int significantDigits(const std::string& number) {
    int count = 0;
    bool leading = true;
    for (char c : number) {
        if (c == 'e') break;
        if (c < '0' || c > '9') continue;
        if (c == '0' && leading) continue;
        leading = false;
        ++count;
    }
    return count;
}

// Builds the text corpus from fixed valid and invalid cases, all control characters in one string,
// every single byte on its own, and 3000 seeded random mixes of pieces.
std::vector<std::string> generatedTexts() {
    std::vector<std::string> texts = {
        "", "plain", "\"", "\\", "/", "\x7F", std::string("a\0b", 3), "x\ty\nz\r\b\f\x01\x1f\x7f end",
        "Tiếng Việt có dấu: ắ ằ ẳ ẵ ặ", "日本語の勉強", "😀👍🏽🇻🇳", "𠮷野家", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80",
        "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
        // Not UTF-8: overlong forms, surrogates, past U+10FFFF, stray and missing continuation bytes.
        "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xFE", "\x80", "\xBF", "abc\xE6\x97",
        "abc\xE6", "\xF0\x9F\x98", "\xC3(", "\xE6\x97(", "ok\xE6\x97\xA5\x80", "日本\xFF語", "\"\\\n\xC3",
    };
    std::string controls;
    // Bytes 0x00 to 0x1F all need escaping in JSON; one string holding all of them, the NUL
    // included, checks the escapes one after another.
    for (int byte = 0; byte < 0x20; ++byte) controls += char(byte);
    texts.push_back(controls);
    // Alone, bytes below 0x80 are whole characters, while each byte from 0x80 up is a lone lead or
    // continuation byte and must be refused.
    for (int byte = 0; byte < 256; ++byte) texts.push_back(std::string(1, char(byte)));

    // Random texts from pieces of every class, whole characters often enough to give valid ones.
    const std::vector<std::string> pieces = {
        "a", "Z", " ", "\"", "\\", "\n", "\t", "\x01", "\x1F", "\x7F", "é", "ặ", "日", "語", "😀", "𠮷",
        "\x80", "\xBF", "\xC0", "\xC2", "\xDF", "\xE0", "\xE6", "\xED", "\xEF", "\xF0", "\xF3", "\xF4", "\xF5", "\xFF"};
    std::mt19937 random{7};
    // length is only a target: a multibyte piece is appended whole, so a text can pass its target
    // by the last piece.
    std::uniform_int_distribution<size_t> piece{0, pieces.size() - 1}, length{0, 12};
    std::uniform_int_distribution<int> wholeOnly{0, 3};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // One text in four is built from whole characters only.
        const bool valid = wholeOnly(random) == 0;
        const size_t count = length(random);
        while (text.size() < count) {
            const std::string& next = pieces[piece(random)];
            // The single-byte pieces at 0x80 or above are the partial characters; skipping them
            // leaves only ASCII and complete multibyte pieces, so a text meant to be valid is
            // UTF-8. The other texts may still happen to be valid.
            if (valid && (static_cast<unsigned char>(next[0]) >= 0x80 && next.size() == 1)) continue;
            text += next;
        }
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

// Where the old writer's float is already the shortest decimal (all but about one float in 150),
// the bytes are the same. Where it is not, the old writer printed up to 17 digits ("0.0006489999999999999"
// for 0.000649f) because its digit search ran on the widened double; the new text is the shortest,
// reads back to the same float, and even to the same double.
TEST(AnswerBytes, FloatsAreTheOldBytesOrTheShorterSpellingOfTheSameValue) {
    for (float value : generatedFloats()) {
        // SCOPED_TRACE labels any failure below with the reference spelling of the same float.
        const std::string now = singleText(value);
        const std::string before = reference::single_precision(value).dump();
        SCOPED_TRACE(before);
        // A non-finite float has no JSON number, so NaN and both infinities must come out as null.
        if (!std::isfinite(value)) {
            EXPECT_EQ(now, "null");
            continue;
        }
        // The new text must read back to the exact bits, which also tells -0.0 from 0.0, something
        // comparing with == would not.
        const float back = std::strtof(now.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << now;
        if (now == before) continue;
        // Where the spellings differ, the new one must have strictly fewer digits and denote the
        // same double as the reference text: "0.000649" has 3 digits against the reference's 16.
        EXPECT_LT(significantDigits(now), significantDigits(before)) << now;
        EXPECT_EQ(std::strtod(now.c_str(), nullptr), std::strtod(before.c_str(), nullptr)) << now;
    }
    // Pins the example on both writers, so the rule above rests on at least one known case where
    // the spellings differ.
    EXPECT_EQ(singleText(0.000649f), "0.000649");
    EXPECT_EQ(reference::single_precision(0.000649f).dump(), "0.0006489999999999999");
}

TEST(AnswerBytes, TimesAndIntegersAreTheOldBytes) {
    // Every time an answer carries is a whole second of the years 0001 to 9999.
    const double first = -62135596800.0, last = 253402300799.0;
    // Both year bounds, the epoch and its neighbours, and 3000 seeded whole seconds; each is
    // integral, so both writers must print the same digits.
    std::vector<double> times = {first, last, 0.0, -1.0, 1.0, 1714557600.0, 1e10, 99999999999.0};
    std::mt19937_64 random{3};
    // Every second in this range is far below 2^53, so the double holds each drawn value exactly.
    std::uniform_int_distribution<int64_t> second{int64_t(first), int64_t(last)};
    for (int i = 0; i < 3000; ++i) times.push_back(double(second(random)));
    for (double time : times) EXPECT_EQ(numberText(time), reference::Json(time).dump());

    // Integers at both int64 limits and unsigned values up to UINT64_MAX must match exactly; no
    // float spelling is involved here.
    for (int64_t value : {int64_t{0}, int64_t{-1}, int64_t{36500}, std::numeric_limits<int64_t>::min(),
                          std::numeric_limits<int64_t>::max()}) {
        JsonWriter out;
        out.integer(value);
        EXPECT_EQ(out.text(), reference::Json(value).dump());
    }
    for (uint64_t value : {uint64_t{0}, uint64_t{2}, uint64_t{std::numeric_limits<uint32_t>::max()},
                           std::numeric_limits<uint64_t>::max()}) {
        JsonWriter out;
        out.unsigned_integer(value);
        EXPECT_EQ(out.text(), reference::Json(value).dump());
    }
}

// No answer carries another double today; should one, it follows the floats' rule: the old bytes,
// or the shortest spelling of the same value (where 17 digits are needed, the one nearest to it).
TEST(AnswerBytes, DoublesAreTheOldBytesOrTheShortestSpellingOfTheSameValue) {
    // Named edge doubles plus 3000 arbitrary bit patterns, which include NaNs and infinities; a
    // non-finite value passes only if both writers spell it alike, since "null" would not read
    // back to it.
    std::vector<double> values = {0.1, -0.0, 1e300, 1e15, 1e16, 1e-5, 1e-4, 123456.789, DBL_MAX, DBL_MIN,
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity()};
    std::mt19937_64 random{11};
    for (int i = 0; i < 3000; ++i) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    for (double value : values) {
        const std::string now = numberText(value), before = reference::Json(value).dump();
        SCOPED_TRACE(before);
        if (now == before) continue;
        // LE rather than LT: where 17 digits are needed, both spellings can have 17, so the test
        // asks only that the new text read back to the very same double.
        EXPECT_LE(significantDigits(now), significantDigits(before)) << now;
        EXPECT_EQ(std::strtod(now.c_str(), nullptr), value) << now;
    }
}

TEST(AnswerBytes, TextsAreTheOldBytesAndBadOnesAreRefusedWithTheOldMessage) {
    for (const std::string& text : generatedTexts()) {
        // Every corpus text must give the same JSON string, or the same refusal message, as the
        // reference.
        EXPECT_EQ(stringOutcome(text), referenceStringOutcome(text)) << testing::PrintToString(text);
    }
}

TEST(AnswerBytes, EnvelopesAreTheOldBytesFallbackIncluded) {
    for (const std::string& text : generatedTexts()) {
        SCOPED_TRACE(testing::PrintToString(text));
        // failure_answer must match the reference failure envelope for every text, including texts
        // that are not UTF-8.
        EXPECT_EQ(failure_answer(text).text(), reference::failure_text(text));
        std::string success;
        try {
            success = std::string(success_answer([&](JsonWriter& out) { out.string(text); }).text());
        } catch (const InvalidUtf8& e) {
            success = std::string(fallback_answer(e).text());
        }
        EXPECT_EQ(success, reference::success_text(text));
    }
}

TEST(AnswerBytes, CalculateFsrsAnswersAreTheOldBytes) {
    const float inf = std::numeric_limits<float>::infinity();
    // About one draw in ten per argument takes an odd value instead: zero, a negative, NaN, an
    // infinity or an extreme.
    std::vector<float> odd = {0.0f, -1.0f, NAN, inf, -inf, FLT_MAX, FLT_TRUE_MIN, 1e30f, 1e-30f};
    std::mt19937 random{5};
    std::uniform_real_distribution<float> stability{0.01f, 400.0f}, difficulty{1.0f, 10.0f}, elapsed{-2.0f, 90.0f};
    // rating spans 0 to 5, so about one call in three has a rating outside 1 to 4 and must get the
    // failure envelope.
    std::uniform_int_distribution<int> rating{0, 5}, pick{0, int(odd.size()) - 1}, oddOne{0, 9};
    const uint32_t repsChoices[] = {0, 1, 7};
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const uint8_t r = uint8_t(rating(random));
        // reps cycles through 0, 1 and 7; with 0 the scheduler gets no previous memory, so s and d
        // go into the FFI call but play no part in the expected result.
        const uint32_t reps = repsChoices[i % 3];
        const float s = oddOne(random) == 0 ? odd[size_t(pick(random))] : stability(random);
        const float d = oddOne(random) == 0 ? odd[size_t(pick(random))] : difficulty(random);
        const float e = oddOne(random) == 0 ? odd[size_t(pick(random))] : elapsed(random);
        std::string expected;
        if (r < 1 || r > 4) {
            expected = reference::failure_text("Rating must be between 1 and 4");
        } else {
            std::optional<MemoryPair> previous;
            if (reps != 0) previous = MemoryPair{s, d};
            // The expected answer comes from scheduling the same inputs directly and spelling the
            // result with the reference writer, so the FFI path must add nothing but the envelope.
            const FsrsResult result = Fsrs::defaults().schedule(previous, r, e);
            // The rare float the old writer spelled long is covered by the float table above.
            if (!spelledAlike(result.stability) || !spelledAlike(result.difficulty)) continue;
            expected = reference::success_text(reference::next_state_json(result));
        }
        ++compared;
        EXPECT_EQ(take(velmarin_calculate_fsrs(r, reps, s, d, e)), expected)
            << int(r) << " " << reps << " " << s << " " << d << " " << e;
    }
    // Skips must stay rare: at least 2901 of the 3000 draws are compared, so at most 99 are
    // skipped.
    EXPECT_GT(compared, 2900);
}

TEST(AnswerBytes, ConjugateAnswersAreTheOldBytes) {
    struct Case {
        const char *expression, *reading, *pos;
    };
    // Covers each verb class tag, an empty reading, padded expression and pos text, an empty
    // expression, quotes and backslashes, and three pos values that are not an array of strings.
    const Case cases[] = {
        {"書く", "かく", R"(["v5k"])"},       {"行く", "いく", R"(["v5k-s"])"},     {"泳ぐ", "およぐ", R"(["v5g"])"},
        {"話す", "はなす", R"(["v5s"])"},     {"待つ", "まつ", R"(["v5t"])"},       {"死ぬ", "しぬ", R"(["v5n"])"},
        {"遊ぶ", "あそぶ", R"(["v5b"])"},     {"読む", "よむ", R"(["v5m"])"},       {"帰る", "かえる", R"(["v5r"])"},
        {"買う", "かう", R"(["v5u"])"},       {"問う", "とう", R"(["v5u-s"])"},     {"いらっしゃる", "", R"(["v5aru"])"},
        {"食べる", "たべる", R"(["v1"])"},    {"くれる", "くれる", R"(["v1-s"])"},  {"勉強する", "べんきょうする", R"(["n","vs-s"])"},
        {"する", "する", R"(["vs-i"])"},      {"来る", "くる", R"(["vk"])"},        {"持って来る", "もってくる", R"(["vk"])"},
        {"ある", "", "[]"},                   {"有る", "あり", "[]"},              {" 書く\u3000", " かく ", " [ \"v5k\" ] "},
        {"高い", "たかい", R"(["adj-i"])"},   {"", "", R"(["v5k"])"},               {"\"引用\"\\", "", R"(["vs"])"},
        {"書く", "かく", R"("v5k")"},         {"書く", "かく", "[1]"},              {"書く", "かく", "\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " " + c.pos);
        std::string expected;
        // Parsing without exceptions turns a parse failure into a discarded value, which is not an
        // array, so the "\xFF" case expects "invalid pos_json".
        const auto pos = nlohmann::json::parse(c.pos, nullptr, false);
        std::vector<std::string> tags;
        bool tagsValid = pos.is_array();
        // When pos is not an array, the loop walks an empty one; any non-string element, as in
        // "[1]", marks the tags invalid.
        for (const auto& tag : tagsValid ? pos : nlohmann::json::array()) {
            if (tag.is_string()) tags.push_back(tag.get<std::string>()); else tagsValid = false;
        }
        // Valid tags are conjugated directly and spelled by the reference writer; the FFI call
        // given the raw pos text must give the same bytes.
        expected = tagsValid ? reference::success_text(reference::conjugation_json(conjugate_verb(c.expression, c.reading, tags)))
                             : reference::failure_text("invalid pos_json");
        EXPECT_EQ(take(velmarin_conjugate(c.expression, c.reading, c.pos)), expected);
    }
}

namespace {

// A hex blob cast to TEXT stores the exact bytes, quotes and NULs included, with no SQL escaping:
// "ab" becomes CAST(X'6162' AS TEXT).
std::string hexLiteral(const std::string& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string hex = "CAST(X'";
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    return hex + "' AS TEXT)";
}

// The float as an SQL literal that stores exactly its value.
std::string exactLiteral(float value) {
    char text[40];
    // A float widened to double is exact, and 17 significant digits read back to the same double:
    // 0.1f becomes 0.10000000149011612.
    std::snprintf(text, sizeof text, "%.17g", double(value));
    return text;
}

}  // namespace

// Rows of every kind of content, listed with every shape of filter: the answer is the old bytes.
TEST_F(FfiVaultTest, DueAnswersAreTheOldBytes) {
    std::vector<std::string> texts;
    for (const std::string& text : generatedTexts()) {
        // Only texts that pass isValidUtf8 are stored, so every listed row can be spelled without
        // a refusal.
        if (velmarin::platform::isValidUtf8(text)) texts.push_back(text);
    }
    std::mt19937 random{13};
    std::uniform_int_distribution<size_t> pickText{0, texts.size() - 1};
    std::uniform_int_distribution<int> coin{0, 1}, state{-1, 5}, level{1, 5}, type{0, 2};
    std::uniform_real_distribution<float> stability{0.01f, 36500.0f}, difficulty{1.0f, 10.0f};
    // Lapses and repetition counts span the whole non-negative int64 range.
    std::uniform_int_distribution<int64_t> count{0, std::numeric_limits<int64_t>::max()};
    const char* const types[] = {"vocab", "kanji", "grammar"};
    // The times mix formats: minutes only, a T with fractional seconds and Z, an offset, and one
    // before 1970. next_review cycles through them by i % 6, and last_review takes the next one or
    // NULL.
    const char* const times[] = {"0001-01-01 00:00:00", "2024-05-01 10:00:00", "2024-04-30T23:59:59.75Z",
                                 "2024-05-01 17:00:00+07:00", "1969-12-31 23:59:59", "2024-02-29 12:00"};
    // Redraws until both writers spell the float alike, so the row's expected bytes can match
    // exactly; almost every float qualifies, so the loop ends quickly.
    auto spelledFloat = [&](std::uniform_real_distribution<float>& range) {
        for (;;) {
            const float value = range(random);
            if (spelledAlike(value)) return value;
        }
    };
    SqlProbe probe(path());
    // All 300 inserts go through SqlProbe in one transaction, before the Vault opens the file.
    std::string sql = "BEGIN;";
    for (int i = 0; i < 300; ++i) {
        // Each optional text column is NULL about half the time.
        auto optionalText = [&] { return coin(random) ? hexLiteral(texts[pickText(random)]) : std::string("NULL"); };
        sql += "INSERT INTO user_saved_items (item_type, item_key, term_display, reading, han_viet, meaning_vi, level, "
               "stability, difficulty, fsrs_state, lapses, repetition_count, next_review, last_review) VALUES ('" +
               std::string(types[type(random)]) + "', '" + std::to_string(i) + "', " +
               hexLiteral(texts[pickText(random)]) + ", " + optionalText() + ", " + optionalText() + ", " +
               optionalText() + ", 'N" + std::to_string(level(random)) + "', " +
               exactLiteral(spelledFloat(stability)) + ", " + exactLiteral(spelledFloat(difficulty)) +
               ", " + std::to_string(state(random)) + ", " + std::to_string(count(random)) + ", " +
               std::to_string(count(random)) + ", '" + times[i % 6] + "', " +
               (coin(random) ? "'" + std::string(times[(i + 1) % 6]) + "'" : std::string("NULL")) + ");";
    }
    probe.exec(sql + "COMMIT;");

    auto vault = Vault::open(path());
    ASSERT_TRUE(vault);
    struct Query {
        const char *level, *type;
        uint32_t limit;
    };
    const double now = 1714557600.0;
    // Six filter shapes: none, level only, type only, both, limit only, and all three; a limit of
    // 0 leaves the filter's limit unset.
    for (const Query& q : {Query{nullptr, nullptr, 0}, Query{"N3", nullptr, 0}, Query{nullptr, "kanji", 0},
                           Query{"N5", "vocab", 0}, Query{nullptr, nullptr, 17}, Query{"N1", "grammar", 3}}) {
        SCOPED_TRACE(std::string(q.level ? q.level : "-") + " " + (q.type ? q.type : "-") + " " + std::to_string(q.limit));
        ItemFilter filter;
        if (q.level) filter.level = q.level;
        if (q.type) filter.item_type = q.type;
        if (q.limit) filter.limit = q.limit;
        // The expected listing comes from due_items at the same instant, spelled by the reference
        // writer; the non-empty check keeps the byte comparison from passing trivially on an empty
        // list.
        auto items = vault->due_items(datetime_from_unix(now), filter);
        ASSERT_TRUE(items) << items.error().message;
        EXPECT_FALSE(items->empty());
        EXPECT_EQ(take(velmarin_vault_due(q.level, q.type, q.limit, now)), reference::due_listing_text(*items));
    }
}
