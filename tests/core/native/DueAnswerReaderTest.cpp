/*
 * Tests readDueAnswer, a one-pass reader of the core's due-list envelope, against a reference that
 * parses the whole document and converts rows with from_json. For each sample text the reader must
 * either match the reference exactly or decline. NativeCore::vaultDue, fed the same text by the
 * fake core, must then give the same list or error. A second test runs the linked core on a
 * temporary vault and shows that its own listing is read in one pass.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "FakeNativeCore.h"
#include "TempFolder.h"
#include "models/JsonFields.h"
#include "native/DueAnswerReader.h"
#include "native/NativeCore.h"
#include "system/DateCoding.h"

namespace velmarin {
namespace {

using nlohmann::json;

// The answer decoded the general way: the whole document, then the rows' from_json.
NativeResult<DueAnswer> documentReading(const std::string& text) {
    // Both nlohmann parse and type errors and the json_fields helpers' JsonDecodingError become a
    // decoding error carrying the exception text. That is the error vaultDue is expected to return
    // for unreadable text.
    try {
        const json document = json::parse(text);
        DueAnswer answer;
        answer.success = json_fields::requireBool(document, "success");
        if (const json* data = json_fields::optional(document, "data"))
            answer.data = data->get<std::vector<VaultItemState>>();
        answer.error = json_fields::optionalString(document, "error");
        return answer;
    } catch (const json::exception& error) {
        return tl::unexpected(NativeCoreError::decoding(error.what()));
    } catch (const JsonDecodingError& error) {
        return tl::unexpected(NativeCoreError::decoding(error.what()));
    }
}

// Compares field by field, so a failure names the field that differs.
void expectSameAnswer(const DueAnswer& read, const DueAnswer& expected) {
    EXPECT_EQ(read.success, expected.success);
    EXPECT_EQ(read.data, expected.data);
    EXPECT_EQ(read.error, expected.error);
}

// A row as the core writes it; `changed` gives other values to some keys (nullopt: the key left
// out), `extra` is written after the last key.
std::string row(const std::map<std::string, std::optional<std::string>>& changed = {}, const std::string& extra = "") {
    // The keys in the order the core writes them, with values as raw JSON text. stability and
    // due_unix carry fractions, so a case can swap in an integer form or a wrong type.
    const std::pair<const char*, const char*> members[] = {
        {"item_type", R"("vocab")"}, {"item_key", R"("1")"}, {"term_display", R"("語")"}, {"reading", R"("ご")"},
        {"han_viet", "null"}, {"meaning_vi", R"("từ")"}, {"level", R"("N5")"}, {"stability", "2.5"},
        {"difficulty", "4.75"}, {"reps", "3"}, {"lapses", "1"}, {"fsrs_state", "2"},
        {"due_unix", "1768467600.25"}, {"last_review_unix", "null"},
    };
    std::string text;
    for (const auto& [key, value] : members) {
        std::optional<std::string> written = value;
        // An entry in changed overrides the value; an entry of nullopt drops the key.
        if (auto found = changed.find(key); found != changed.end()) written = found->second;
        if (!written) continue;
        // Whether text is still empty decides the opening brace, so dropping the first key still
        // gives valid JSON.
        text += (text.empty() ? "{\"" : ",\"") + std::string(key) + "\":" + *written;
    }
    // extra lands just before the closing brace; the unknown-key and repeated-key cases are built
    // this way.
    return text + extra + "}";
}

// Wraps the rows in a success envelope with an explicit null error.
std::string listing(const std::string& rows) { return R"({"success":true,"data":[)" + rows + R"(],"error":null})"; }

// Every answer the reader takes gives what the document decoder gives; the others are left to the
// document decoder, so what NativeCore::vaultDue answers is the same either way.
TEST(DueAnswerReader, AgreesWithTheDocumentDecoder) {
    struct Case {
        const char* name;
        std::string text;
        // onePass says whether readDueAnswer must return a value for the text; false means it must
        // return none.
        bool onePass;
    };
    const std::string minimal = R"({"item_type":"kanji","item_key":"日","term_display":"日","level":"N5",)"
                                R"("stability":0,"difficulty":0,"reps":0,"lapses":0,"fsrs_state":0,"due_unix":0})";
    // The one-pass cases reach the limits of number forms: int64 max reps, a due time of 2^64-1, a
    // negative fractional last review, exponents and escaped surrogate pairs. The declined cases
    // cover unknown or repeated keys, integers written with a point, range overflow and every type
    // mismatch, whether or not the reference accepts them.
    const Case cases[] = {
        {"two rows", listing(row() + "," + row({{"item_key", R"("2")"}})), true},
        {"no row", listing(""), true},
        {"optional keys missing, numbers written as integers", listing(minimal), true},
        {"every optional key set", listing(R"({"item_type":"vocab","item_key":"k","term_display":"t","reading":"r",)"
                                           R"("han_viet":"HÁN","meaning_vi":"m","level":"N1","stability":1e-05,)"
                                           R"("difficulty":1E2,"reps":9223372036854775807,"lapses":-1,"fsrs_state":1,)"
                                           R"("due_unix":18446744073709551615,"last_review_unix":-0.5})"),
         true},
        {"escaped texts", listing(R"({"item_type":"vocab","item_key":"a\"b\\c","term_display":"\u65e5\n\ud83d\ude00",)"
                                  R"("level":"N5","stability":0,"difficulty":0,"reps":0,"lapses":0,"fsrs_state":0,"due_unix":0})"),
         true},
        {"keys in another order", listing(R"({"level":"N5","due_unix":1,"fsrs_state":0,"lapses":0,"reps":0,"difficulty":0,)"
                                          R"("stability":0,"term_display":"t","item_key":"k","item_type":"vocab"})"),
         true},
        {"blanks between tokens", " {\n\"success\" : true ,\"data\":[ " + minimal + " ] }\t", true},
        {"failure", R"({"success":false,"data":null,"error":"Vault not initialized"})", true},
        {"failure without data", R"({"success":false,"error":"x"})", true},
        {"success without data", R"({"success":true,"data":null,"error":null})", true},
        {"an unknown key", listing(row({}, R"(,"note":{"a":[1]})")), false},
        {"an unknown envelope key", R"({"success":true,"data":[],"error":null,"took_ms":3})", false},
        {"an integer written with a point", listing(row({{"reps", "2.0"}})), false},
        {"a repeated key, the last wins", listing(row({}, R"(,"level":"N1")")), false},
        {"a repeated envelope key", R"({"success":false,"success":true,"data":[]})", false},
        {"a fraction where an integer is due", listing(row({{"fsrs_state", "1.5"}})), false},
        {"an integer past 64 signed bits", listing(row({{"lapses", "9223372036854775808"}})), false},
        {"a required key missing", listing(row({{"due_unix", std::nullopt}})), false},
        {"a required key null", listing(row({{"level", "null"}})), false},
        {"a number where text is due", listing(row({{"level", "5"}})), false},
        {"text where a number is due", listing(row({{"stability", R"("2.5")"}})), false},
        {"a Boolean where a number is due", listing(row({{"stability", "true"}})), false},
        {"a list where text is due", listing(row({{"reading", "[]"}})), false},
        {"success as text", R"({"success":"yes","data":[]})", false},
        {"success missing", R"({"data":[]})", false},
        {"data not a list", R"({"success":true,"data":{}})", false},
        {"a row that is no object", listing("[]"), false},
        {"a list that is no envelope", "[]", false},
        {"trailing bytes", listing("") + "x", false},
        {"cut short", listing(row()).substr(0, 40), false},
    };
    // The fake core is installed so that vaultDue can be handed each sample text.
    NativeCore::TestingScope scope(fake::entryPoints());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = documentReading(c.text);
        const auto read = readDueAnswer(c.text);
        // Declining is allowed; reading a text the reference refuses is not.
        EXPECT_EQ(read.has_value(), c.onePass);
        if (read && expected) expectSameAnswer(*read, *expected);
        if (read && !expected) ADD_FAILURE() << "read what the document decoder refuses: " << expected.error().message;

        // The answerer captures c by reference, and it is only called inside this iteration.
        fake::state().answer = [&](const fake::Call&) { return c.text; };
        // The fake answers the same text whatever the filters, limit and time, so these values are
        // arbitrary.
        const auto due = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, platform::fromSecondsSince1970(0));
        // There are three outcomes. Unreadable text gives the reference's decoding error. Success
        // with data gives the rows. Anything else, including success with null data, gives a
        // native error carrying the envelope's error text, or unknown.
        if (!expected) {
            ASSERT_FALSE(due);
            EXPECT_EQ(due.error(), expected.error());
        } else if (expected->success && expected->data) {
            ASSERT_TRUE(due) << due.error().message;
            EXPECT_EQ(*due, *expected->data);
        } else {
            ASSERT_FALSE(due);
            EXPECT_EQ(due.error(), NativeCoreError::native(expected->error.value_or("unknown")));
        }
    }
}

// The core's own listing, with every optional value present and absent, is read in one pass.
TEST(DueAnswerReader, ReadsTheCoreListingInOnePass) {
    const WallTime now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    testing::TempFolder folder;
    NativeCore::TestingScope scope(false);
    ASSERT_TRUE(NativeCore::initializeVault(folder / "user_vault.sqlite"));
    for (int i = 0; i < 3; ++i) {
        Card card;
        // The keys and expressions carry a quote, a backslash and a newline to force escapes.
        card.itemKey = "vocab:" + std::to_string(i) + "\"\\";
        card.expression = "食べ\nる";
        // Each card leaves a different optional text empty: reading on the first, meaning on the
        // second, and han-viet on all but the third.
        card.reading = i == 0 ? "" : "たべる";
        card.meaning = i == 1 ? "" : "ăn";
        if (i == 2) card.hanViet = "THỰC";
        card.level = "N4";
        card.memory = MemoryState::newState(now);
        ASSERT_EQ(NativeCore::vaultUpsert(card), true);
        // Reviewing the second card gives it a last review, so the listing mixes rows with and
        // without one.
        if (i == 1) {
            ASSERT_TRUE(NativeCore::vaultReview(card, Rating::again, now));
        }
    }
    const auto& core = NativeCore::EntryPoints::linked();
    // Calls the linked entry point directly to get the raw text. The time is 400 days ahead so
    // that all three cards, including the reviewed one, are listed.
    char* answer = core.vaultDue(nullptr, nullptr, 0, platform::secondsSince1970(now + std::chrono::hours(24 * 400)));
    ASSERT_NE(answer, nullptr);
    const std::string text = answer;
    // The text is copied before freeString releases the core's buffer.
    core.freeString(answer);

    const auto expected = documentReading(text);
    ASSERT_TRUE(expected) << expected.error().message;
    ASSERT_TRUE(expected->data);
    ASSERT_EQ(expected->data->size(), 3u);
    const auto read = readDueAnswer(text);
    ASSERT_TRUE(read) << text;
    expectSameAnswer(*read, *expected);
}

}  // namespace
}  // namespace velmarin
