/*
 * Tests for SavedItemsStore, which keeps saved vocabulary, kanji and grammar items newest first in
 * saved-items.json in its folder, with an optional sync to a server. SavedFixture builds every
 * store on one temporary folder with a reindex callback that counts its calls, so a second make()
 * acts as a restart. Each local change that alters an item saves the file and calls the callback.
 * After configure supplies an API and a user, a sync loop on the test runtime pulls the server's
 * items, merges them and then pushes, and settle pumps the runtime until the loop stops.
 */
#include <gtest/gtest.h>

#include <future>

#include <nlohmann/json.hpp>

#include "ScriptedServer.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "TestStudyServer.h"
#include "stores/SavedItemsStore.h"
#include "system/DateCoding.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using Kind = SavedItemsStore::Kind;
using vt::readText;
using vt::writeText;

namespace {
struct SavedFixture {
    vt::TestRuntime runtime;
    vt::TempFolder folder;
    std::filesystem::path file = folder / "saved-items.json";
    // reindexes counts callback calls, which the tests use as a count of saves.
    int reindexes = 0;
    std::vector<SavedItemsStore::Item> lastIndexed;

    // Every store from one fixture reads and writes the same file, and each one records the items
    // passed to its reindex callback.
    std::unique_ptr<SavedItemsStore> make() {
        auto store = std::make_unique<SavedItemsStore>(folder.path());
        store->setSpotlightReindex([this](const auto& items) {
            ++reindexes;
            lastIndexed = items;
        });
        return store;
    }
    // Runs the runtime until isSyncing is false, and fails the test if runUntil returns false.
    void settle(SavedItemsStore& store) {
        ASSERT_TRUE(runtime.runUntil([&] { return !store.isSyncing(); }));
    }
};

// Builds a server entry whose id is kind:key, the form the store matches items by.
SavedItemDTO dto(std::string kind, std::string key, std::string title, std::optional<std::string> note,
                 std::optional<runtime::WallTime> addedAt) {
    return SavedItemDTO{kind + ":" + key, kind, key, title, "", "", "N5", std::move(note), addedAt};
}

// Builds an item with key k; by default it has no note and is a vocabulary item.
SavedItemsStore::Item item(std::string title, std::string subtitle, std::string meaning, std::string level,
                           std::optional<std::string> note = std::nullopt, Kind kind = Kind::vocab) {
    SavedItemsStore::Item made;
    made.kind = kind;
    made.key = "k";
    made.title = std::move(title);
    made.subtitle = std::move(subtitle);
    made.meaning = std::move(meaning);
    made.level = std::move(level);
    made.note = std::move(note);
    return made;
}

std::vector<std::string> ids(const std::vector<SavedItemsStore::Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id());
    return out;
}
}  // namespace

TEST(SavedItemsStore, KindsAndTheirTitles) {
    EXPECT_EQ(SavedItemsStore::titleVi(Kind::vocab), "Từ vựng");
    EXPECT_EQ(SavedItemsStore::titleVi(Kind::kanji), "Kanji");
    EXPECT_EQ(SavedItemsStore::titleVi(Kind::grammar), "Ngữ pháp");
    EXPECT_EQ(SavedItemsStore::kindFromRaw("grammar"), Kind::grammar);
    // kindFromRaw matches raw strings exactly, including case.
    EXPECT_EQ(SavedItemsStore::kindFromRaw("Vocab"), std::nullopt);
}

TEST(SavedItemsStore, FileFormatSurvivesARestart) {
    SavedFixture f;
    f.runtime.clock().advance(1500ms);  // 09:00:01.5: the file keeps whole seconds
    {
        auto store = f.make();
        // toggle returns true when it adds the item.
        EXPECT_TRUE(store->toggle(Kind::vocab, "12", "犬", "いぬ", "con chó", "N5"));
        EXPECT_TRUE(store->toggle(Kind::kanji, "山", "山", "やま", "núi", "N5"));
        // setNote trims the surrounding spaces and newlines before saving.
        store->setNote("kanji:山", "  núi Phú Sĩ\n ");
        EXPECT_EQ(f.reindexes, 3) << "every save re-indexes, unconfigured too";
        EXPECT_FALSE(store->isSyncing());
    }
    auto json = nlohmann::json::parse(readText(f.file));
    ASSERT_EQ(json.size(), 2u);
    // The kanji, toggled last, comes first, so the file is newest first as well.
    EXPECT_EQ(json[0]["kind"], "kanji");
    EXPECT_EQ(json[0]["note"], "núi Phú Sĩ");
    // addedAt is written as an ISO 8601 UTC string in whole seconds.
    EXPECT_EQ(json[0]["addedAt"], "2026-01-15T09:00:01Z");
    // The id is not stored, yet the restarted store has the same ids, so it rebuilds them from
    // kind and key.
    EXPECT_FALSE(json[0].contains("id"));
    // An item without a note has no note key at all, rather than a null one.
    EXPECT_FALSE(json[1].contains("note"));

    auto restarted = f.make();
    ASSERT_EQ(restarted->items().size(), 2u);
    EXPECT_EQ(ids(restarted->items()), (std::vector<std::string>{"kanji:山", "vocab:12"}));
    EXPECT_EQ(restarted->items()[1].title, "犬");
    // When read back, addedAt is the current time minus the 0.5 s the file dropped.
    EXPECT_EQ(restarted->items()[1].addedAt, platform::fromSecondsSince1970(platform::secondsSince1970(f.runtime.now()) - 0.5));
    EXPECT_EQ(f.reindexes, 3) << "loading does not index";
}

TEST(SavedItemsStore, ToggleNoteAndRemove) {
    SavedFixture f;
    auto store = f.make();
    store->toggle(Kind::vocab, "1", "一", "いち", "một", "N5");
    store->toggle(Kind::kanji, "2", "二", "に", "hai", "N5");
    store->toggle(Kind::kanji, "3", "三", "さん", "ba", "N5");
    // Items are listed newest first.
    EXPECT_EQ(ids(store->items()), (std::vector<std::string>{"kanji:3", "kanji:2", "vocab:1"}));
    // items(kind) keeps only that kind, in the same order.
    EXPECT_EQ(ids(store->items(Kind::kanji)), (std::vector<std::string>{"kanji:3", "kanji:2"}));
    EXPECT_TRUE(store->isSaved(Kind::kanji, "2"));
    // isSaved matches kind and key together.
    EXPECT_FALSE(store->isSaved(Kind::vocab, "2"));

    EXPECT_FALSE(store->toggle(Kind::kanji, "2", "other", "", "", "")) << "an existing item is removed";
    EXPECT_FALSE(store->isSaved(Kind::kanji, "2"));

    store->setNote("vocab:1", "ghi chú");
    store->setNote("vocab:1", " \n\t ");
    EXPECT_EQ(store->items().back().note, std::nullopt) << "a blank note clears it";
    store->setNote("vocab:1", "ghi chú");
    store->setNote("vocab:1", "\u3000\u00a0\n");
    EXPECT_EQ(store->items().back().note, std::nullopt) << "ideographic and no-break spaces are blank too";
    // Only the surrounding blanks are removed, and the kanji between them stays.
    store->setNote("vocab:1", "\u3000山\u3000");
    EXPECT_EQ(store->items().back().note, "山");
    const int saves = f.reindexes;
    store->setNote("vocab:404", "x");
    store->remove("vocab:404");
    EXPECT_EQ(f.reindexes, saves) << "an unknown id saves nothing";
    store->remove("kanji:3");
    EXPECT_EQ(ids(store->items()), std::vector<std::string>{"vocab:1"});
}

TEST(SavedItemsStore, KindFilterShowsItsKindElseEverything) {
    SavedFixture f;
    auto store = f.make();
    store->toggle(Kind::vocab, "1", "先生", "せんせい", "giáo viên", "N5");
    store->toggle(Kind::kanji, "2", "山", "やま", "núi", "N5");
    store->toggle(Kind::grammar, "3", "〜たい", "", "muốn", "N4");
    store->toggle(Kind::vocab, "4", "学生", "がくせい", "học sinh", "N5");
    const std::vector<std::string> all{"vocab:4", "grammar:3", "kanji:2", "vocab:1"};
    // The filters the chips set, and values no chip sets.
    struct Case { int filter; std::vector<std::string> ids; };
    // Filters 1, 2 and 3 pick vocab, kanji and grammar. 0 and any value outside 1 to 3, such as 4
    // or -1, show every item.
    const Case cases[] = {{0, all}, {1, {"vocab:4", "vocab:1"}}, {2, {"kanji:2"}}, {3, {"grammar:3"}}, {4, all}, {-1, all}};
    for (const Case& c : cases) EXPECT_EQ(ids(store->filtered(c.filter)), c.ids) << c.filter;
}

TEST(SavedItemsStore, ShareTextTakesThePartsThatApplyInOrder) {
    struct Case { SavedItemsStore::Item item; const char* expected; };
    const Case cases[] = {
        {item("先生", "せんせい", "giáo viên", "N5", "hay quên"), "先生 (せんせい) — giáo viên · N5 — hay quên"},
        {item("先生", "", "", ""), "先生"},
        {item("すし", "すし", "món sushi", ""), "すし — món sushi"},  // a reading equal to the title is left out
        {item("水", "みず", "", "N5", ""), "水 (みず) · N5"},            // an empty note is left out
        {item("〜ながら", "", "vừa… vừa…", "N4", "dùng\nhai \"động từ\""), "〜ながら — vừa… vừa… · N4 — dùng\nhai \"động từ\""},
    };
    // shareText joins the title, then the reading in parentheses, then a dash and the meaning,
    // then a dot and the level, then a dash and the note, each only when it applies. Quotes and
    // newlines in the note are kept as they are.
    for (const Case& c : cases) EXPECT_EQ(c.item.shareText(), c.expected);
}

TEST(SavedItemsStore, SkimCardsTakeEveryFieldFromTheItemAndAFreshMemory) {
    // The time is fixed, so each card's memory must equal a new state at exactly that time.
    const auto now = runtime::WallTime(std::chrono::seconds(1'800'000'000));
    std::vector<SavedItemsStore::Item> items{item("学生", "がくせい", "học sinh", "N4", "ghi chú"),
                                             item("山", "山", "núi", "", std::nullopt, Kind::kanji),
                                             item("〜たい", "", "", "N5", std::nullopt, Kind::grammar)};
    // Only the kanji gets key 22, and the others keep k, which shows that itemKey is built from
    // kind:key.
    items[1].key = "22";
    const auto cards = SavedItemsStore::skimCards(items, now);
    ASSERT_EQ(cards.size(), 3u);
    struct Expected { const char* key; CardKind kind; const char* expression; const char* reading; const char* meaning; const char* level; };
    const Expected expected[] = {{"vocab:k", CardKind::vocab, "学生", "がくせい", "học sinh", "N4"},
                                 {"kanji:22", CardKind::kanji, "山", "山", "núi", "N5"},
                                 {"grammar:k", CardKind::grammar, "〜たい", "", "", "N5"}};
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i].itemKey, expected[i].key);
        EXPECT_EQ(cards[i].kind, expected[i].kind);
        EXPECT_EQ(cards[i].expression, expected[i].expression);
        EXPECT_EQ(cards[i].reading, expected[i].reading);
        EXPECT_EQ(cards[i].meaning, expected[i].meaning);
        EXPECT_EQ(cards[i].level, expected[i].level);
        EXPECT_EQ(cards[i].memory, MemoryState::newState(now));
        // Card fields the item has no source for stay empty.
        EXPECT_FALSE(cards[i].hanViet || cards[i].exampleJa || cards[i].exampleVi || cards[i].imagePath || cards[i].mnemonic || cards[i].pos);
        EXPECT_TRUE(cards[i].glossI18n.empty());
    }
}

// One bad element loses only itself; a file that is not an array is kept aside, not overwritten.
TEST(SavedItemsStore, UnreadableContentLosesOnlyWhatIsBad) {
    const std::string good = R"({"kind":"vocab","key":"1","title":"一","subtitle":"","meaning":"","level":"N5","addedAt":"2026-01-01T00:00:00Z"})";
    // An element that does not decode is a loss told: the file goes aside, the rest is kept.
    struct Case { const char* name; std::string content; std::size_t loaded; bool setAside; };
    // Each case breaks one thing. An unknown kind fails. An addedAt with a fraction fails, because
    // the file takes whole seconds. A missing key fails. Replacing the opening bracket with a
    // brace gives something that is not an array. A cut at 20 characters is not JSON. A file
    // missing its closing bracket is still set aside, but keeps its one whole element.
    const Case cases[] = {
        {"unknown kind", "[" + good + R"(,{"kind":"phrase","key":"2","title":"","subtitle":"","meaning":"","level":"","addedAt":"2026-01-01T00:00:00Z"}])", 1, true},
        {"fractional seconds", "[" + good + R"(,{"kind":"kanji","key":"2","title":"","subtitle":"","meaning":"","level":"","addedAt":"2026-01-01T00:00:00.5Z"}])", 1, true},
        {"missing key", "[" + good + R"(,{"kind":"kanji","title":"","subtitle":"","meaning":"","level":"","addedAt":"2026-01-01T00:00:00Z"}])", 1, true},
        {"not an array", "{" + good.substr(1), 0, true},
        {"not JSON", "[" + good.substr(0, 20), 0, true},
        {"cut right after its one whole element", "[" + good, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedFixture f;
        writeText(f.file, c.content);
        auto store = f.make();
        EXPECT_EQ(store->items().size(), c.loaded);
        bool aside = false;
        for (const auto& entry : std::filesystem::directory_iterator(f.folder.path()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
                aside = true;
                // The set-aside file holds the original content byte for byte.
                EXPECT_EQ(readText(entry.path()), c.content);
            }
        EXPECT_EQ(aside, c.setAside);
    }
}

TEST(SavedItemsStore, MergeOnlyAddsAndANoteFillsAnItemWithout) {
    SavedFixture f;
    auto store = f.make();
    store->toggle(Kind::vocab, "1", "một", "", "", "N5");
    // Ten seconds between the toggles give the two items different addedAt times.
    f.runtime.clock().advance(10s);
    store->toggle(Kind::vocab, "2", "hai", "", "", "N5");
    store->setNote("vocab:2", "của máy");
    const auto t0 = f.runtime.now();

    store->merge({
        dto("vocab", "1", "một (server)", "ghi chú server", t0 + 60s),  // local has no note: replaced whole
        dto("vocab", "2", "hai (server)", "note khác", t0 + 60s),       // local has a note: stays
        dto("kanji", "3", "三", std::nullopt, std::nullopt),            // new, no addedAt: time of the merge
        dto("phrase", "4", "x", std::nullopt, t0),                       // unknown kind: skipped
        SavedItemDTO{"vocab:odd", "vocab", "2", "same kind and key", "", "", "", std::nullopt, t0 - 3600s},
    });
    EXPECT_EQ(ids(store->items()), (std::vector<std::string>{"vocab:1", "vocab:2", "kanji:3", "vocab:2"}))
        << "newest first; an entry whose id is not kind:key is its own item";
    // vocab:1 had no note, so the server's copy replaced it whole, including the later addedAt
    // that puts it first.
    EXPECT_EQ(store->items()[0].title, "một (server)");
    EXPECT_EQ(store->items()[1].title, "hai");
    EXPECT_EQ(store->items()[1].note, "của máy");
    // The new kanji had no addedAt, so it takes the runtime's current time.
    EXPECT_EQ(store->items()[2].addedAt, f.runtime.now());

    SavedFixture g;
    auto plain = g.make();
    plain->toggle(Kind::vocab, "1", "một", "", "", "N5");
    plain->setNote("vocab:1", "của máy");
    const int saves = g.reindexes;
    // vocab:1 already has a note, so the server's entry changes nothing.
    plain->merge({dto("vocab", "1", "khác", "khác", t0)});
    EXPECT_EQ(g.reindexes, saves) << "a merge that changes nothing writes nothing";
}

TEST(SavedItemsStore, SyncLoopWithTheLocalStudyServer) {
    SavedFixture f;
    vt::LocalStudyServer local;
    const std::string user = "hoc.vien@example.vn";
    const auto t0 = f.runtime.now();
    // The server starts with one kanji item an hour old, pushed directly through the API.
    ASSERT_TRUE(local.api()->savedPush(user, {dto("kanji", "日", "日", "mặt trời", t0 - 3600s)}));

    auto store = f.make();
    store->toggle(Kind::vocab, "1", "一", "", "", "N5");  // unconfigured: saved locally only
    EXPECT_FALSE(store->isSyncing());
    // configure starts syncing at once: isSyncing is true before the runtime runs.
    store->configure(local.api(), user);
    EXPECT_TRUE(store->isSyncing());
    f.settle(*store);
    // A complete pass clears isDirty.
    EXPECT_FALSE(store->isDirty());
    // The pulled kanji is older than the local item, so it sorts after it.
    EXPECT_EQ(ids(store->items()), (std::vector<std::string>{"vocab:1", "kanji:日"}));
    // Its server note is kept, because the local store had no copy of the item.
    EXPECT_EQ(store->items()[1].note, "mặt trời");

    // Requests are captured before this check's own pull adds another, so the last two are the
    // store's pull and push.
    const auto requests = local.server().seenRequests();
    auto onServer = local.api()->savedPull(user);
    ASSERT_TRUE(onServer);
    ASSERT_EQ(onServer->size(), 2u);
    // The push sent the merged list, newest first.
    EXPECT_EQ((*onServer)[0].id, "vocab:1");
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[requests.size() - 2].method, "GET") << "a pass pulls before it pushes";
    EXPECT_EQ(requests.back().method, "POST");

    // The file after the merge keeps what the server added, across a restart.
    auto restarted = f.make();
    EXPECT_EQ(ids(restarted->items()), ids(store->items()));
}

TEST(SavedItemsStore, FailedPullMarksDirtyAndTheNextChangeRetries) {
    SavedFixture f;
    vt::ScriptedServer server;
    std::atomic<bool> failing{true};
    server.on("GET", "saved", [&](const auto&) {
        return failing ? vt::ScriptedServer::Reply{503, "down"} : vt::ScriptedServer::Reply{200, R"({"items":[]})"};
    });
    // The POST handler echoes the request body back as the reply.
    server.on("POST", "saved", [](const auto& request) { return vt::ScriptedServer::Reply{200, request.body}; });
    auto api = std::make_shared<VelmarinAPI>(server.base(), 5000ms);
    auto store = f.make();
    store->configure(api, "u@example.vn");
    f.settle(*store);
    // A failed pull leaves the store dirty and ends the pass without a push.
    EXPECT_TRUE(store->isDirty());
    ASSERT_EQ(server.requests().size(), 1u) << "no push after a failed pull";

    failing = false;
    // The next local change starts a new pass, which now pulls and then pushes the new item.
    store->toggle(Kind::vocab, "1", "一", "", "", "N5");
    f.settle(*store);
    EXPECT_FALSE(store->isDirty());
    auto requests = server.requests();
    // Three requests in all: the failed GET, then one GET and one POST.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_NE(requests[2].body.find("\"vocab:1\""), std::string::npos);
}

TEST(SavedItemsStore, ChangeDuringAPassRunsOneMorePass) {
    SavedFixture f;
    vt::ScriptedServer server;
    std::promise<void> pulling;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> pulls{0};
    server.on("GET", "saved", [&, released](const auto&) {
        // Only the first pull blocks, so the test can make a change while that pass is in flight.
        if (++pulls == 1) {
            pulling.set_value();
            released.wait();
        }
        return vt::ScriptedServer::Reply{200, R"({"items":[]})"};
    });
    server.on("POST", "saved", [](const auto& request) { return vt::ScriptedServer::Reply{200, request.body}; });
    auto store = f.make();
    store->configure(std::make_shared<VelmarinAPI>(server.base(), 5000ms), "u@example.vn");
    f.runtime.runUntilIdle();  // the loop starts and its pull goes out
    pulling.get_future().wait();
    // The toggle lands while the first pass is still waiting for its reply.
    store->toggle(Kind::vocab, "1", "一", "", "", "N5");
    release.set_value();
    f.settle(*store);
    // Two pulls show that one more pass ran after the first, and its push carries the item toggled
    // during that pass.
    EXPECT_EQ(pulls.load(), 2);
    auto last = server.requests().back();
    EXPECT_EQ(last.method, "POST");
    EXPECT_NE(last.body.find("\"vocab:1\""), std::string::npos);
}

// The account's folder opening replaces the stores: one configured and replaced in the same turn has
// its loop started on the next turn, after the store is gone. The loop must not touch the store then
// (the sanitizers see a read of freed memory), and nothing may reach the server on its behalf.
TEST(SavedItemsStore, ReplacedInTheTurnItWasConfiguredIsNeverTouched) {
    SavedFixture f;
    vt::ScriptedServer server;
    server.on("GET", "saved", [](const auto&) { return vt::ScriptedServer::Reply{200, R"({"items":[]})"}; });
    auto store = f.make();
    store->configure(std::make_shared<VelmarinAPI>(server.base(), 5000ms), "u@example.vn");
    EXPECT_TRUE(store->isSyncing());
    store = f.make();  // the folder of another account opened
    f.runtime.runUntilIdle();
    // The replacement store on the same folder was never configured, so it is not syncing.
    EXPECT_FALSE(store->isSyncing());
    // The replaced store's loop sent nothing to the server.
    EXPECT_TRUE(server.requests().empty());
}
