/*
 * Tests the NativeCore bridge: how it splits item keys, turns the core's envelope text into
 * results or errors, and checks and sends arguments, and how vault rows become cards. Most tests
 * install the fake core, set its answer and inspect the recorded Call. The NativeCoreVault tests
 * run the linked core against a vault in a temporary folder.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Cards.h"
#include "FakeNativeCore.h"
#include "TempFolder.h"
#include "api/SyncDTOs.h"
#include "native/NativeCore.h"
#include "system/DateCoding.h"

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A fixed instant, so that the elapsed-time and seconds arguments the fake records are repeatable.
const WallTime kNow = platform::fromSecondsSince1970(1768467600);

Card cardWithKey(std::string key, CardKind kind = CardKind::vocab) {
    Card card = testing::makeCard(std::move(key), "食べる", "ăn", "N4", kind);
    card.reading = "たべる";
    // A new memory state at kNow has no last review, which the elapsed-day checks below depend on.
    card.memory = MemoryState::newState(kNow);
    return card;
}

// A calculate_fsrs success envelope; the stateless-step test expects it to decode as
// FsrsNextState{2.5, 4.0, 3, 1}.
constexpr const char* kNextState = R"({"success":true,"data":{"stability":2.5,"difficulty":4.0,"interval_days":3,"fsrs_state":1},"error":null})";

TEST(NativeCoreSplit, ItemKeys) {
    struct Case { const char* itemKey; CardKind kind; const char* type; const char* key; };
    // Per the rows, the key is split at its first colon only when both sides are non-empty.
    // Otherwise the whole key is kept and the type comes from the card's kind, so ":x", "x:" and
    // "::" stay whole. The prefix is not checked against known kinds, so "verb" passes through.
    const Case cases[] = {
        {"kanji:日", CardKind::kanji, "kanji", "日"},
        {"vocab:a:b", CardKind::vocab, "vocab", "a:b"},
        {"vocab::x", CardKind::vocab, "vocab", ":x"},
        {":x", CardKind::grammar, "grammar", ":x"},
        {"x:", CardKind::kanji, "kanji", "x:"},
        {"plain", CardKind::grammar, "grammar", "plain"},
        {"::", CardKind::vocab, "vocab", "::"},
        {"verb:行く", CardKind::vocab, "verb", "行く"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemKey);
        auto [type, key] = NativeCore::splitItemKey(cardWithKey(c.itemKey, c.kind));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(key, c.key);
    }
}

TEST(NativeCoreCall, OddAnswers) {
    NativeCore::TestingScope scope(fake::entryPoints());
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        NativeCoreError expected;
        int released;
    };
    // released is 0 when the core gave NULL and 1 otherwise. Success without data and failure
    // without text both give native unknown. Bad UTF-8 in the error text is replaced byte by byte,
    // as the case names describe.
    const Case cases[] = {
        {"no text", std::nullopt, NativeCoreError::nullResult(), 0},
        {"success without data", R"({"success":true,"data":null,"error":null})", NativeCoreError::native("unknown"), 1},
        {"failure without text", R"({"success":false,"data":null,"error":null})", NativeCoreError::native("unknown"), 1},
        {"failure with text", R"({"success":false,"data":null,"error":"save_new_item: level rỗng"})",
         NativeCoreError::native("save_new_item: level rỗng"), 1},
        {"invalid UTF-8 is replaced", "{\"success\":false,\"data\":null,\"error\":\"x\xff\"}",
         NativeCoreError::native("x\xEF\xBF\xBD"), 1},
        {"each byte of a cut sequence is replaced", "{\"success\":false,\"data\":null,\"error\":\"x\xE3\x81\"}",
         NativeCoreError::native("x\xEF\xBF\xBD\xEF\xBF\xBD"), 1},
        {"well-formed text around bad bytes is kept", "{\"success\":false,\"data\":null,\"error\":\"\xffă\xC0\x80" "b\xE6\x97\"}",
         NativeCoreError::native("\xEF\xBF\xBD\xC4\x83\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the record while the fake table stays installed.
        fake::state() = {};
        fake::state().answer = [&](const fake::Call&) { return c.answer; };
        auto deleted = NativeCore::vaultDelete("vocab", "1");
        ASSERT_FALSE(deleted);
        EXPECT_EQ(deleted.error(), c.expected);
        EXPECT_EQ(fake::state().released, c.released);
    }

    // Envelopes without success, text that is not JSON, a success that is not a Boolean, and data
    // missing fields of the next state are all decoding errors, and the answer is still freed
    // once.
    for (const char* broken : {R"({"data":true,"error":null})", "not json", R"({"success":"yes"})",
                               R"({"success":true,"data":{"stability":1},"error":null})"}) {
        SCOPED_TRACE(broken);
        fake::state() = {};
        fake::state().answer = [&](const fake::Call&) { return std::string(broken); };
        auto next = NativeCore::calculateFsrs(Rating::good, MemoryState::newState(kNow), kNow);
        ASSERT_FALSE(next);
        EXPECT_EQ(next.error().kind, NativeCoreError::Kind::decoding);
        EXPECT_EQ(fake::state().released, 1);
    }
}

TEST(NativeCoreCall, ConjugateTakesNoDataAsNoResult) {
    NativeCore::TestingScope scope(fake::entryPoints());
    fake::state().answer = [](const fake::Call&) { return std::string(R"({"success":true,"data":null,"error":null})"); };
    // For conjugate, a success with null data is no result rather than an error. The
    // part-of-speech tags go to the core as a JSON array in the third text argument.
    auto result = NativeCore::conjugate("本", "ほん", {"n"});
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(fake::state().calls.back().texts[2], R"(["n"])");

    // A tag that is not valid UTF-8 fails while the array is encoded, before any call, so the call
    // count stays at one.
    auto badTag = NativeCore::conjugate("本", "ほん", {"v1", "\xff"});
    ASSERT_FALSE(badTag);
    EXPECT_EQ(badTag.error(), NativeCoreError::decoding("pos json"));
    EXPECT_EQ(fake::state().calls.size(), 1u) << "the core is not called";

    // An empty tag list still calls the core, with an empty array.
    EXPECT_TRUE(NativeCore::conjugate("本", "ほん", {}));
    EXPECT_EQ(fake::state().calls.back().texts[2], "[]");
}

TEST(NativeCoreArguments, StatelessStepGetsCountsAndElapsedDays) {
    NativeCore::TestingScope scope(fake::entryPoints());
    fake::state().answer = [](const fake::Call&) { return std::string(kNextState); };

    // A new state has no last review, so reps is 0 and the elapsed time is 0 despite the 5 hours
    // since the card was created.
    auto next = NativeCore::calculateFsrs(Rating::hard, MemoryState::newState(kNow - 5h), kNow);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, (FsrsNextState{2.5, 4.0, 3, 1}));
    const fake::Call& fresh = fake::state().calls.back();
    // Rating::hard is sent as 2, its raw value.
    EXPECT_EQ(fresh.rating, 2);
    EXPECT_EQ(fresh.reps, 0u);
    EXPECT_EQ(fresh.elapsedDays, 0.0f);

    MemoryState reviewed = MemoryState::newState(kNow);
    reviewed.reps = 4;
    reviewed.stability = 2.3065;
    reviewed.difficulty = 2.1179;
    reviewed.lastReview = kNow - 36h;
    ASSERT_TRUE(NativeCore::calculateFsrs(Rating::good, reviewed, kNow));
    const fake::Call& later = fake::state().calls.back();
    EXPECT_EQ(later.reps, 4u);
    // 36 hours since the last review is 1.5 days; a review 12 hours after now gives -0.5.
    EXPECT_EQ(later.elapsedDays, 1.5f);
    EXPECT_EQ(later.stability, 2.3065f);

    reviewed.lastReview = kNow + 12h;  // a last review after now is passed on, not clamped
    ASSERT_TRUE(NativeCore::calculateFsrs(Rating::good, reviewed, kNow));
    EXPECT_EQ(fake::state().calls.back().elapsedDays, -0.5f);
}

TEST(NativeCoreArguments, CountsOutsideUnsigned32AreRefusedBeforeTheCore) {
    NativeCore::TestingScope scope(fake::entryPoints());
    fake::state().answer = [](const fake::Call&) { return std::string(kNextState); };
    MemoryState negative = MemoryState::newState(kNow);
    // The bounds tried are just outside uint32: -1 and 4294967296, which is 2^32.
    negative.reps = -1;
    auto step = NativeCore::calculateFsrs(Rating::good, negative, kNow);
    ASSERT_FALSE(step);
    EXPECT_EQ(step.error(), NativeCoreError::decoding("reps out of range"));
    negative.reps = 4294967296;
    EXPECT_FALSE(NativeCore::calculateFsrs(Rating::good, negative, kNow));

    for (std::int64_t limit : {std::int64_t{-1}, std::int64_t{4294967296}}) {
        auto due = NativeCore::vaultDue(std::nullopt, std::nullopt, limit, kNow);
        ASSERT_FALSE(due);
        EXPECT_EQ(due.error(), NativeCoreError::decoding("limit out of range"));
    }
    // The fake saw no call, since each refusal happens while the arguments are checked.
    EXPECT_TRUE(fake::state().calls.empty());
}

TEST(NativeCoreArguments, VaultCallsSendSplitKeysAndSeconds) {
    NativeCore::TestingScope scope(fake::entryPoints());
    // Answers by entry name, so one answerer serves the upsert, review, due and apply calls.
    fake::state().answer = [](const fake::Call& call) -> std::optional<std::string> {
        if (call.entry == "vault_review") return std::string(kNextState);
        if (call.entry == "vault_due") return std::string(R"({"success":true,"data":[],"error":null})");
        return std::string(R"({"success":true,"data":true,"error":null})");
    };
    Card kanji = cardWithKey("kanji:日", CardKind::kanji);
    kanji.hanViet = std::nullopt;
    ASSERT_TRUE(NativeCore::vaultUpsert(kanji));
    // The texts are in the fake's recorded order: type, key, term, reading, han-viet, meaning,
    // level.
    const auto& upsert = fake::state().calls.back().texts;
    EXPECT_EQ(upsert[0], "kanji");
    EXPECT_EQ(upsert[1], "日");
    EXPECT_EQ(upsert[2], "食べる");
    EXPECT_EQ(upsert[4], std::nullopt) << "an absent hanViet is NULL";
    EXPECT_EQ(upsert[6], "N4");

    // A key without a colon takes its type from the card's kind (vocab here). Rating::easy is sent
    // as 4 and the time as fractional seconds.
    ASSERT_TRUE(NativeCore::vaultReview(cardWithKey("nokey"), Rating::easy, platform::fromSecondsSince1970(1.5)));
    const fake::Call& review = fake::state().calls.back();
    EXPECT_EQ(review.texts[0], "vocab");
    EXPECT_EQ(review.texts[1], "nokey");
    EXPECT_EQ(review.rating, 4);
    EXPECT_EQ(review.nowUnix, 1.5);

    ASSERT_TRUE(NativeCore::vaultDue(std::nullopt, std::string("kanji"), 0, kNow));
    // An absent level is sent as NULL, not as an empty string.
    EXPECT_EQ(fake::state().calls.back().texts[0], std::nullopt);
    EXPECT_EQ(fake::state().calls.back().texts[1], "kanji");

    CardSyncDTO synced;
    // The itemKey is set to show that vaultApply takes the type and key from its arguments, not
    // from the DTO.
    synced.itemKey = "ignored";
    synced.stability = 3.5;
    synced.difficulty = 5;
    synced.fsrsState = 1;
    synced.reps = 2;
    synced.lapses = 0;
    synced.dueDate = platform::fromSecondsSince1970(1.5);
    synced.updatedAt = platform::fromSecondsSince1970(10);
    ASSERT_TRUE(NativeCore::vaultApply("vocab", "42", synced));
    const auto& apply = fake::state().calls.back().texts;
    EXPECT_EQ(apply[1], "42");
    // The state JSON holds exactly these eight keys, and an unset lastReview is written as null.
    EXPECT_EQ(json::parse(*apply[2]), (json{{"stability", 3.5}, {"difficulty", 5.0}, {"fsrs_state", 1}, {"reps", 2},
                                            {"lapses", 0}, {"due_unix", 1.5}, {"last_review_unix", nullptr},
                                            {"updated_unix", 10.0}}));
    ASSERT_TRUE(NativeCore::vaultApply("vocab", "42", synced, /*winsSameTime=*/true));
    // value defaults to false, so the check fails if wins_same_time is missing.
    EXPECT_EQ(json::parse(*fake::state().calls.back().texts[2]).value("wins_same_time", false), true);

    std::size_t before = fake::state().calls.size();
    // A NaN stability cannot be written as JSON, so the call is refused as a decoding error and
    // the fake records no call.
    synced.stability = std::nan("");
    auto refused = NativeCore::vaultApply("vocab", "42", synced);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), NativeCoreError::decoding("synced state json"));
    EXPECT_EQ(fake::state().calls.size(), before);
}

TEST(VaultItemStateCard, RowsBecomeCards) {
    // A row with a null reading and no meaning_vi or last_review_unix, to show how absent values
    // become card fields.
    auto row = [](const char* type) {
        return json::parse(std::string(R"({"item_type":")") + type + R"(","item_key":"k:1","term_display":"文法",
            "reading":null,"han_viet":"VĂN PHÁP","level":"N3","stability":0.0,"difficulty":0.0,"reps":0,
            "lapses":0,"fsrs_state":0,"due_unix":1.5})").get<VaultItemState>();
    };
    Card grammar = row("grammar").card();
    EXPECT_EQ(grammar.kind, CardKind::grammar);
    // The card's item key is the type, a colon, then the key.
    EXPECT_EQ(grammar.itemKey, "grammar:k:1");
    EXPECT_EQ(grammar.reading, "");
    EXPECT_EQ(grammar.meaning, "");
    EXPECT_EQ(grammar.hanViet, "VĂN PHÁP");
    EXPECT_TRUE(grammar.glossI18n.empty());
    EXPECT_EQ(grammar.pos, std::nullopt);
    EXPECT_EQ(grammar.memory.due, platform::fromSecondsSince1970(1.5));
    EXPECT_EQ(grammar.memory.lastReview, std::nullopt);
    EXPECT_EQ(grammar.memory, row("grammar").memoryState());

    Card other = row("Grammar").card();
    // An unknown item_type falls back to the vocab kind but keeps the raw type in the item key.
    EXPECT_EQ(other.kind, CardKind::vocab);
    EXPECT_EQ(other.itemKey, "Grammar:k:1");
}

TEST(ConjugationResult, FormFindsTheFirstByName) {
    // Two forms share the name te, and form returns the first of them.
    NativeCore::ConjugationResult result{"godan", {{"te", "書いて", "かいて"}, {"te", "x", "y"}, {"ta", "書いた", "かいた"}}};
    EXPECT_EQ(result.form("te")->expression, "書いて");
    EXPECT_EQ(result.form("ba"), std::nullopt);
}

// The real core, on a vault in a temporary folder.
TEST(NativeCoreVault, EndToEnd) {
    // A new row is due from its insertion by the system clock, so this test runs on real time.
    const WallTime kNow = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + 1s;
    testing::TempFolder folder;
    // Uses the linked core, not the fake.
    NativeCore::TestingScope scope(false);
    auto opened = NativeCore::initializeVault(folder / "user_vault.sqlite");
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(*opened, "Database initialized successfully");
    EXPECT_TRUE(NativeCore::vaultReady());

    Card card = cardWithKey("vocab:taberu");
    EXPECT_EQ(NativeCore::vaultUpsert(card), true);
    // Upserting the same card again reports false.
    EXPECT_EQ(NativeCore::vaultUpsert(card), false);

    // A second past kNow, which is itself a second past the floored clock, so the new row is due.
    auto due = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, kNow + 1s);
    ASSERT_TRUE(due) << due.error().message;
    ASSERT_EQ(due->size(), 1u);
    Card fromVault = (*due)[0].card();
    EXPECT_EQ(fromVault.itemKey, "vocab:taberu");
    EXPECT_EQ(fromVault.expression, "食べる");
    EXPECT_EQ(fromVault.meaning, "ăn");
    EXPECT_EQ(fromVault.memory.lastReview, std::nullopt);

    auto reviewed = NativeCore::vaultReview(card, Rating::again, kNow);
    ASSERT_TRUE(reviewed) << reviewed.error().message;
    EXPECT_EQ(reviewed->fsrsState, 2);
    EXPECT_GE(reviewed->intervalDays, 1);

    Card verb = cardWithKey("verb:1");
    // The core refuses the verb type, and the refusal arrives as a nativeError whose message
    // starts with the save_new_item prefix.
    auto refused = NativeCore::vaultUpsert(verb);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, NativeCoreError::Kind::nativeError);
    EXPECT_EQ(refused.error().message.rfind("save_new_item: ", 0), 0u) << refused.error().message;

    CardSyncDTO synced;
    synced.stability = 12;
    synced.difficulty = 5;
    synced.fsrsState = 1;
    synced.reps = 3;
    synced.dueDate = kNow - 1h;
    synced.lastReview = kNow - 13 * 24h;
    synced.updatedAt = kNow + 1h;
    // updatedAt is an hour after kNow, which makes the synced state newer than the row, so this
    // first apply takes effect.
    EXPECT_EQ(NativeCore::vaultApply("vocab", "taberu", synced), true);
    EXPECT_EQ(NativeCore::vaultApply("vocab", "taberu", synced), false) << "same age: the local row wins";
    // Filtering by level and type with limit 5 still finds the row, which now holds the synced
    // reps and stability.
    due = NativeCore::vaultDue(std::string("N4"), std::string("vocab"), 5, kNow);
    ASSERT_TRUE(due);
    ASSERT_EQ(due->size(), 1u);
    EXPECT_EQ((*due)[0].reps, 3);
    EXPECT_EQ((*due)[0].stability, 12);

    EXPECT_EQ(NativeCore::vaultDelete("vocab", "taberu"), true);
    // A second delete finds nothing and reports false.
    EXPECT_EQ(NativeCore::vaultDelete("vocab", "taberu"), false);

    auto forms = NativeCore::conjugate("食べる", "たべる", {"v1", "vt"});
    ASSERT_TRUE(forms) << forms.error().message;
    ASSERT_TRUE(*forms);
    EXPECT_EQ((*forms)->group, "ichidan");
    EXPECT_EQ((*forms)->form("te")->expression, "食べて");
}

TEST(NativeCoreVault, FailedOpenLeavesTheVaultNotReady) {
    // In a fresh process, so that no vault opened by another test is held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports only through its exit code. It exits with 0 when opening fails with the
    // expected prefix, the vault stays not ready, and a due query then gets the core's
    // not-initialized error.
    EXPECT_EXIT(
        {
            testing::TempFolder folder;
            std::filesystem::create_directory(folder / "vault");
            NativeCore::TestingScope scope(false);
            auto opened = NativeCore::initializeVault(folder / "vault");  // a folder is no database
            bool ok = !opened && opened.error().message.rfind("Failed to open vault: ", 0) == 0 &&
                      !NativeCore::vaultReady();
            auto due = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, kNow);
            ok = ok && !due && due.error() == NativeCoreError::native("Vault not initialized — call velmarin_init_db first");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmarin
