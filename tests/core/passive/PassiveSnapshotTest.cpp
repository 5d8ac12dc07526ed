/*
 * Tests the snapshot file that the application and its extension share: how cards are coded as
 * JSON, how the card limit applies, which hand-edited files are rejected, how moveToBack reorders
 * cards, and how picture file names and picture bodies are judged. SnapshotFile points
 * PassiveSnapshot at a file in a fresh temporary folder for each test, and LogCapture swaps in a
 * log sink so a test can check what was logged. The last test starts this same test binary again
 * as a child process running a disabled test, so two processes edit one file at the same time.
 */
#include "passive/PassiveSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "../appmodel/ChildProcess.h"
#include "Cards.h"
#include "TempFolder.h"
#include "passive/SnapshotPictures.h"
#include "passive/SnapshotSurfaces.h"
#include "system/AppPaths.h"
#include "system/DateCoding.h"
#include "system/Log.h"

using namespace velmarin;
namespace vt = velmarin::testing;
namespace fs = std::filesystem;
using vt::readText;
using vt::writeText;

namespace {

// 2025-01-01 00:00:00 UTC: 757382400 seconds after 2001-01-01.
const runtime::WallTime kNewYear2025 = platform::fromSecondsSince1970(1735689600);

// Redirects PassiveSnapshot to a file in a temporary folder for as long as the object lives; the
// destructor clears the override so later tests get the default location again. The images path is
// the folder the picture tests expect names to land in, next to the file.
struct SnapshotFile {
    vt::TempFolder folder;
    fs::path file = folder / "group/passive_snapshot.json";
    fs::path images = folder / "group/images";
    SnapshotFile() { PassiveSnapshot::setFileURLOverride(file); }
    ~SnapshotFile() { PassiveSnapshot::setFileURLOverride(std::nullopt); }
};

// Fills every memory field and sets the due date to kNewYear2025, so the encoded due is 757382400.
// Two calls with the same arguments give equal cards, which the move tests rely on to tell twins
// apart by meaning alone.
Card snapshotCard(std::string key, std::optional<std::string> imagePath = std::nullopt) {
    Card c = vt::makeCard(std::move(key), "猫", "con mèo");
    c.reading = "ねこ";
    c.imagePath = std::move(imagePath);
    c.memory.stability = 2.5;
    c.memory.difficulty = 5.25;
    c.memory.reps = 3;
    c.memory.lapses = 1;
    c.memory.fsrsState = 2;
    c.memory.due = kNewYear2025;
    return c;
}

// Keys are the prefix followed by 0 to count - 1; for example, cards("vocab:", 4) gives vocab:0 up
// to vocab:3. The cross-process test uses the prefix as a version tag.
std::vector<Card> cards(const std::string& prefix, int count) {
    std::vector<Card> out;
    for (int i = 0; i < count; ++i) out.push_back(snapshotCard(prefix + std::to_string(i)));
    return out;
}

std::vector<std::string> keysOf(const std::vector<Card>& list) {
    std::vector<std::string> keys;
    for (const Card& c : list) keys.push_back(c.itemKey);
    return keys;
}

// Replaces the global log sink while the object lives and clears it in the destructor, so the sink
// never points at a destroyed capture. The mutex guards lines because the sink may be called from
// any thread.
struct LogCapture {
    struct Line { platform::LogLevel level; std::string category, message; };
    std::mutex mutex;
    std::vector<Line> lines;
    LogCapture() {
        platform::Log::setSink([this](platform::LogLevel level, std::string_view category, std::string_view message) {
            std::lock_guard lock(mutex);
            lines.push_back({level, std::string(category), std::string(message)});
        });
    }
    ~LogCapture() { platform::Log::setSink({}); }
    // Matches only lines in the "passive" category whose level and whole message are exactly the
    // ones asked for.
    bool has(platform::LogLevel level, const std::string& message) {
        std::lock_guard lock(mutex);
        for (const Line& line : lines)
            if (line.level == level && line.category == "passive" && line.message == message) return true;
        return false;
    }
};

}  // namespace

// The expected text fixes the key order, writes glossI18n as an empty object rather than leaving
// it out, and codes dates as seconds since 2001.
TEST(PassiveSnapshotFormat, CardsAreWrittenInTheCardCodingWithDatesSince2001) {
    SnapshotFile s;
    LogCapture log;
    PassiveSnapshot::write({snapshotCard("vocab:1")}, 64);
    EXPECT_EQ(readText(s.file),
              R"([{"itemKey":"vocab:1","kind":"vocab","expression":"猫","reading":"ねこ","meaning":"con mèo",)"
              R"("glossI18n":{},"level":"N5","memory":{"stability":2.5,"difficulty":5.25,"reps":3,"lapses":1,)"
              R"("fsrsState":2,"due":757382400}}])");
    EXPECT_TRUE(log.has(platform::LogLevel::debug, "snapshot: wrote 1 cards"));

    Card full = snapshotCard("kanji:日", "/img/sun.png");
    full.kind = CardKind::kanji;
    full.hanViet = "NHẬT";
    full.glossI18n = {{"en", "sun"}};
    full.exampleJa = "日曜日";
    full.exampleVi = "chủ nhật";
    full.mnemonic = "mặt trời";
    full.pos = std::vector<std::string>{"n"};
    // 1735689600.5 seconds since 1970 is 757382400.5 since 2001, so this checks that a fraction of
    // a second survives the coding.
    full.memory.lastReview = platform::fromSecondsSince1970(1735689600.5);
    PassiveSnapshot::write({full, snapshotCard("vocab:2")}, 64);
    auto json = nlohmann::json::parse(readText(s.file));
    EXPECT_EQ(json[0]["memory"]["lastReview"].dump(), "757382400.5");
    // The eight keys are itemKey, kind, expression, reading, meaning, glossI18n, level and memory.
    EXPECT_EQ(json[1].size(), 8u);  // no optional key of the plain card is written, not even as null
    // Reading back gives cards equal to the ones written, so every optional field of the full card
    // round-trips.
    EXPECT_EQ(PassiveSnapshot::read(), (std::vector<Card>{full, snapshotCard("vocab:2")}));
}

// What the other process's encoder may write: keys in any order, whole and fractional numbers, "\/".
TEST(PassiveSnapshotFormat, AFileOfTheOtherSideReadsUnchanged) {
    SnapshotFile s;
    // Has a whole date written with a fraction (.0), an escaped slash in imagePath and an unknown
    // "extra" key, which the read ignores.
    writeText(s.file,
              R"([{"memory":{"due":757382400.0,"reps":3,"lapses":1,"fsrsState":2,"stability":2.5,"difficulty":5.25},)"
              R"("kind":"vocab","itemKey":"vocab:1","expression":"猫","reading":"ねこ","meaning":"con mèo",)"
              R"("glossI18n":{},"level":"N5","imagePath":"\/media\/vocab\/neko.webp","extra":true}])");
    const std::vector<Card> read = PassiveSnapshot::read();
    EXPECT_EQ(read, std::vector<Card>{snapshotCard("vocab:1", "/media/vocab/neko.webp")});

    PassiveSnapshot::write(read, 64);  // and back: the same cards, whatever the spelling
    EXPECT_EQ(PassiveSnapshot::read(), read);
}

TEST(PassiveSnapshotFormat, LimitsTakeTheFirstCards) {
    SnapshotFile s;
    LogCapture log;
    const std::vector<Card> hundred = cards("vocab:", 100);
    // A limit of 64 keeps the first 64 cards in their given order and drops the other 36.
    PassiveSnapshot::write(hundred, 64);
    EXPECT_EQ(keysOf(PassiveSnapshot::read()), keysOf({hundred.begin(), hundred.begin() + 64}));
    EXPECT_TRUE(log.has(platform::LogLevel::debug, "snapshot: wrote 64 cards"));
    // A zero or negative limit still rewrites the file, as an empty array, rather than leaving the
    // earlier contents in place.
    PassiveSnapshot::write(hundred, 0);
    EXPECT_EQ(readText(s.file), "[]");
    PassiveSnapshot::write(hundred, -5);
    EXPECT_EQ(readText(s.file), "[]");
}

TEST(PassiveSnapshotFormat, HandEditedFilesReadAsEmptyAndAreNotMoved) {
    SnapshotFile s;
    const std::string good =
        R"({"itemKey":"vocab:1","kind":"vocab","expression":"a","reading":"b","meaning":"c","glossI18n":{},"level":"N5",)";
    struct Case { const char* name; std::string text; };
    // In the third case the first element is valid and the second lacks memory, which shows one
    // bad element rejects the whole file.
    const Case cases[] = {
        {"not JSON", "[{"},
        {"an object, not an array", "{}"},
        {"one element without memory", "[" + good + R"("memory":{"stability":1,"difficulty":1,"reps":1,"lapses":0,"fsrsState":2,"due":1}},)" + good.substr(0, good.size() - 1) + "}]"},
        {"a fraction in an integer", "[" + good + R"("memory":{"stability":1,"difficulty":1,"reps":1.5,"lapses":0,"fsrsState":2,"due":1}}])"},
        {"a wrong type", "[" + good + R"("memory":{"stability":"1","difficulty":1,"reps":1,"lapses":0,"fsrsState":2,"due":1}}])"},
        {"an unknown kind", R"([{"itemKey":"x:1","kind":"sentence","expression":"a","reading":"b","meaning":"c","glossI18n":{},"level":"N5","memory":{"stability":1,"difficulty":1,"reps":1,"lapses":0,"fsrsState":2,"due":1}}])"},
        {"a date far in the future", "[" + good + R"("memory":{"stability":1,"difficulty":1,"reps":1,"lapses":0,"fsrsState":2,"due":1e300}}])"},
        {"a date far in the past", "[" + good + R"("memory":{"stability":1,"difficulty":1,"reps":1,"lapses":0,"fsrsState":2,"due":-1e300}}])"},
        {"a date as text", "[" + good + R"("memory":{"stability":1,"difficulty":1,"reps":1,"lapses":0,"fsrsState":2,"due":"2025-01-01T00:00:00Z"}}])"},
    };
    // For each malformed text, the read must return nothing and log something, and a move must
    // leave the file byte for byte as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(s.file, c.text);
        // Created after the file is written, and anew each pass, so only what this read logs is
        // counted.
        LogCapture log;
        EXPECT_TRUE(PassiveSnapshot::read().empty());
        EXPECT_FALSE(log.lines.empty()) << "what the read dropped is logged";
        PassiveSnapshot::moveToBack("vocab:1");
        EXPECT_EQ(readText(s.file), c.text);
    }
    // A missing file also reads as an empty list.
    fs::remove(s.file);
    EXPECT_TRUE(PassiveSnapshot::read().empty());
}

// Covers three cases: a known key, a key that isn't there, and a key that appears twice.
TEST(PassiveSnapshotMove, TheFirstCardWithTheKeyGoesToTheBack) {
    SnapshotFile s;
    PassiveSnapshot::write(cards("vocab:", 4), 64);
    PassiveSnapshot::moveToBack("vocab:1");
    EXPECT_EQ(keysOf(PassiveSnapshot::read()), (std::vector<std::string>{"vocab:0", "vocab:2", "vocab:3", "vocab:1"}));

    const std::string before = readText(s.file);
    const auto written = fs::last_write_time(s.file);
    // An unknown key causes no rewrite at all: both the contents and the modification time stay
    // the same.
    PassiveSnapshot::moveToBack("vocab:99");
    EXPECT_EQ(readText(s.file), before);
    EXPECT_EQ(fs::last_write_time(s.file), written);

    Card twin = snapshotCard("vocab:0");
    twin.meaning = "the second one";
    // With [vocab:0, vocab:5, twin], only the first vocab:0 moves, giving [vocab:5, twin,
    // vocab:0]. Index 1 is the twin and index 2 is the original card.
    PassiveSnapshot::write({snapshotCard("vocab:0"), snapshotCard("vocab:5"), twin}, 64);
    PassiveSnapshot::moveToBack("vocab:0");
    const auto moved = PassiveSnapshot::read();
    ASSERT_EQ(keysOf(moved), (std::vector<std::string>{"vocab:5", "vocab:0", "vocab:0"}));
    EXPECT_EQ(moved[1].meaning, "the second one");
    EXPECT_EQ(moved[2], snapshotCard("vocab:0"));

    // An empty list stays "[]" after a move.
    PassiveSnapshot::write({}, 64);
    PassiveSnapshot::moveToBack("vocab:0");
    EXPECT_EQ(readText(s.file), "[]");
}

// A move with no file to read creates neither the file nor its folder.
TEST(PassiveSnapshotMove, NothingToMoveCreatesNoFile) {
    SnapshotFile s;
    PassiveSnapshot::moveToBack("vocab:1");
    EXPECT_FALSE(fs::exists(s.file));
    EXPECT_FALSE(fs::exists(s.file.parent_path()));
}

// A regular file stands where the folder should be, so creating the folder fails. The write logs
// an error and leaves that file untouched.
TEST(PassiveSnapshotFormat, NoFolderForTheFileIsLoggedAndStoresNothing) {
    vt::TempFolder folder;
    writeText(folder / "blocker", "a file where the folder should be");
    PassiveSnapshot::setFileURLOverride(folder / "blocker/passive_snapshot.json");
    LogCapture log;
    PassiveSnapshot::write(cards("vocab:", 2), 64);
    // Reset by hand right after the write, because this test has no SnapshotFile fixture to undo
    // the override.
    PassiveSnapshot::setFileURLOverride(std::nullopt);
    EXPECT_TRUE(log.has(platform::LogLevel::error, "snapshot: app group container unavailable"));
    EXPECT_EQ(readText(folder / "blocker"), "a file where the folder should be");
}

// With no override in place, the snapshot and its images live in AppPaths::groupFolder(); the card
// vocab:1 with a.png maps to images/vocab-1.png.
TEST(PassiveSnapshotFormat, DefaultLocationIsTheAppGroupFolder) {
    vt::HomeOverride home;
    EXPECT_EQ(PassiveSnapshot::url(), platform::AppPaths::groupFolder() / "passive_snapshot.json");
    EXPECT_EQ(PassiveSnapshot::imageFileURL(snapshotCard("vocab:1", "a.png")), platform::AppPaths::groupFolder() / "images/vocab-1.png");
}

TEST(PassiveSnapshotPictures, NamesStayInTheFolderAndApart) {
    SnapshotFile s;
    struct Case { std::string key; std::optional<std::string> imagePath; std::optional<std::string> name; };
    // The colon after the kind becomes '-', and every other risky byte is percent-encoded,
    // including '.', '-', '%', '/', '\\', NUL and newline, so no two keys share a name. The
    // extension comes from after the last dot of the path's last part, with any query kept. An
    // empty or absent path, an empty key, or a name over 255 bytes gives no name; for example,
    // "vocab-" (6 bytes) plus 245 x's plus ".png" (4 bytes) is exactly 255.
    const Case cases[] = {
        {"vocab:1234", "/media/vocab/neko.webp", "vocab-1234.webp"},
        {"kanji:日", "img/sun.PNG", "kanji-日.PNG"},
        {"vocab:1234", "/media/vocab/neko", "vocab-1234"},
        {"vocab:1234", "/media/v.1/neko", "vocab-1234"},  // a dot in a folder is no extension
        {"vocab:1234", "https://cdn.example/a.png?v=2", "vocab-1234.png?v=2"},
        {"vocab:1234", "", std::nullopt},
        {"vocab:1234", std::nullopt, std::nullopt},
        {"", "a.png", std::nullopt},
        {"vocab:../../etc/passwd", "a.png", "vocab-%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.png"},
        {"vocab:..", "a.png", "vocab-%2E%2E.png"},
        {"..", "a", "%2E%2E"},
        {".hidden", "a.png", "%2Ehidden.png"},
        {"vocab:a\\b", "a.p\\ng", "vocab-a%5Cb.p%5Cng"},
        {std::string("vocab:a\0b", 9), "a.png", "vocab-a%00b.png"},
        {"vocab:a\nb", "a.png", "vocab-a%0Ab.png"},
        {"vocab:50%", "a.png", "vocab-50%25.png"},
        {"vocab:a-b", "a.png", "vocab-a%2Db.png"},  // not the name of "vocab-a:b" …
        {"vocab-a:b", "a.png", "vocab%2Da-b.png"},  // … which is this one
        {"vocab:a.png", "x", "vocab-a%2Epng"},       // not the name of "vocab:a" with "x.png"
        {"vocab:" + std::string(1000, 'x'), "a.png", std::nullopt},
        {"vocab:" + std::string(245, 'x'), "a.png", "vocab-" + std::string(245, 'x') + ".png"},  // 255 bytes
    };
    // Checks that pictureFileName and imageFileURL agree, and that each file sits directly in the
    // images folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(pictureFileName(c.key, c.imagePath), c.name);
        Card subject = snapshotCard(c.key, c.imagePath);
        const auto file = PassiveSnapshot::imageFileURL(subject);
        ASSERT_EQ(file.has_value(), c.name.has_value());
        if (file) {
            EXPECT_EQ(file->parent_path(), s.images);
            EXPECT_EQ(file->filename().string(), *c.name);
        }
    }
}

TEST(PassiveSnapshotPictures, OnlyPicturesArePictures) {
    // The length argument keeps the embedded zero bytes that a plain C string would cut off.
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    struct Case { const char* name; std::string contentType; std::string body; bool picture; };
    // A non-empty body with an image/ content type, matched without regard to case, passes
    // whatever its bytes. Without that type, a body passes only on the listed signatures. An empty
    // body fails even with image/png, and four bytes of "RIFF" are not enough to count as WebP.
    const Case cases[] = {
        {"PNG sent as such", "image/png", png, true},
        {"PNG without a type", "", png, true},
        {"PNG as octets", "application/octet-stream", png, true},
        {"JPEG", "", "\xFF\xD8\xFF\xE0 JFIF", true},
        {"GIF", "", "GIF89a....", true},
        {"WebP", "", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
        {"AVIF", "", std::string("\0\0\0\x1C" "ftypavif", 12), true},
        {"SVG sent as an image", "image/svg+xml; charset=utf-8", "<svg/>", true},
        {"type in capitals", "IMAGE/JPEG", "xx", true},
        {"HTML error page", "text/html; charset=utf-8", "<!DOCTYPE html><html>Not found</html>", false},
        {"JSON", "application/json", R"({"error":"not found"})", false},
        {"empty picture", "image/png", "", false},
        {"short text", "text/plain", "RIFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looksLikePicture(c.contentType, c.body), c.picture);
    }
}

// The account the cards were written for goes with them, through the extension's moves too; a bare
// list (an earlier version's) says nothing of it.
TEST(PassiveSnapshotFormat, TheAccountItWasWrittenForTravelsWithTheCards) {
    SnapshotFile s;
    // With an account given, the file becomes an object with "account" and "cards" keys instead of
    // a bare array.
    PassiveSnapshot::write({snapshotCard("vocab:1"), snapshotCard("vocab:2")}, 64, "an@example.vn");
    const auto json = nlohmann::json::parse(readText(s.file));
    EXPECT_EQ(json["account"], "an@example.vn");
    EXPECT_EQ(json["cards"].size(), 2u);
    // The move rewrites the object form and keeps the account, while read() still returns just the
    // cards.
    PassiveSnapshot::moveToBack("vocab:1");
    const SnapshotContents moved = PassiveSnapshot::readContents();
    EXPECT_EQ(moved.account, "an@example.vn");
    EXPECT_EQ(keysOf(moved.cards), (std::vector<std::string>{"vocab:2", "vocab:1"}));
    EXPECT_EQ(PassiveSnapshot::read(), moved.cards);

    // An empty account is kept as an empty string, which is distinct from the nullopt of a bare
    // array written with no account.
    PassiveSnapshot::write({snapshotCard("vocab:3")}, 64, "");  // no one's data open
    EXPECT_EQ(PassiveSnapshot::readContents().account, "");
    PassiveSnapshot::write({snapshotCard("vocab:3")}, 64);
    EXPECT_EQ(readText(s.file).front(), '[');
    EXPECT_EQ(PassiveSnapshot::readContents().account, std::nullopt);
    // One bad card in the object form empties the whole card list, just as one bad card does in a
    // bare array.
    writeText(s.file, R"({"account":"an@example.vn","cards":[{"itemKey":1}]})");
    EXPECT_TRUE(PassiveSnapshot::readContents().cards.empty()) << "all or nothing, as before";
}

TEST(PassiveSnapshotSurfaces, TheRootModelsSeamsReadAndWriteTheSnapshot) {
    SnapshotFile s;
    // Only updateReminder is given; the test expects withSnapshotSurfaces to fill the two empty
    // functions with ones that read and write the snapshot file.
    const PassiveSurfaces surfaces = withSnapshotSurfaces({.updateReminder = [](std::int64_t) {}, .snapshotCards = {}, .writeSnapshot = {}});
    ASSERT_TRUE(surfaces.updateReminder && surfaces.snapshotCards && surfaces.writeSnapshot);
    EXPECT_TRUE(surfaces.snapshotCards().cards.empty());
    // A limit of 3 keeps vocab:0 to vocab:2 of the five cards.
    surfaces.writeSnapshot(cards("vocab:", 5), 3, "an@example.vn");
    EXPECT_EQ(keysOf(PassiveSnapshot::read()), (std::vector<std::string>{"vocab:0", "vocab:1", "vocab:2"}));
    EXPECT_EQ(surfaces.snapshotCards().cards, PassiveSnapshot::read());
    EXPECT_EQ(surfaces.snapshotCards().account, "an@example.vn");
}

// The extension's side in a process of its own: moves the first card of the snapshot at
// VELMARIN_SNAPSHOT_FILE to the back, again and again, until VELMARIN_STOP_FILE appears.
TEST(PassiveSnapshotChild, DISABLED_MoveToBackUntilStopped) {
    // Both paths come from the parent test; without them the child fails at once.
    const char* file = std::getenv("VELMARIN_SNAPSHOT_FILE");
    const char* stop = std::getenv("VELMARIN_STOP_FILE");
    ASSERT_TRUE(file && stop);
    PassiveSnapshot::setFileURLOverride(fs::path(file));
    // Spins as fast as it can, always moving whichever card is first. It stops only once the
    // parent creates the stop file.
    while (!fs::exists(stop)) {
        const auto current = PassiveSnapshot::read();
        if (!current.empty()) PassiveSnapshot::moveToBack(current.front().itemKey);
    }
}

// The application rewrites the snapshot (as after each drain) while the extension moves cards to the
// back: every list read is a whole, reordered copy of the application's last write, never a mix and
// never an older list written back over a newer one.
TEST(PassiveSnapshotMove, TwoProcessesNeverLoseOrMixASnapshot) {
    SnapshotFile s;
    const fs::path stop = s.folder / "stop";
    PassiveSnapshot::write(cards("v0:", 8), 64);
    // Runs this same test binary in a new process, selecting the disabled child test by name.
    pid_t child = vt::spawnChildTest("PassiveSnapshotChild.DISABLED_MoveToBackUntilStopped",
                                     {"VELMARIN_SNAPSHOT_FILE=" + s.file.string(), "VELMARIN_STOP_FILE=" + stop.string()});
    ASSERT_GT(child, 0);
    // However the test ends, the child stops and is waited for.
    struct StopChild {
        fs::path stop;
        pid_t child;
        int status = -1;
        ~StopChild() { finish(); }
        void finish() {
            // Setting child to -1 below makes the destructor's call a no-op after an explicit
            // finish.
            if (child <= 0) return;
            writeText(stop, "");
            ::waitpid(child, &status, 0);
            child = -1;
        }
    } stopper{stop, child};

    // Wait for the child's first move, so that the two really overlap.
    bool moved = false;
    // One 60-second deadline bounds both waiting loops together, so a child that stops moving
    // cannot hang the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!moved && std::chrono::steady_clock::now() < deadline) {
        const auto current = PassiveSnapshot::read();
        // The child moves the first card to the back, so a first key other than v0:0 shows it has
        // started.
        moved = !current.empty() && current.front().itemKey != "v0:0";
    }
    EXPECT_TRUE(moved);

    // After each write, read until the extension has moved a card of that list: every read in
    // between must hold the list just written, whole, in some order. A move that read the file
    // before taking the lock would land the previous list here.
    for (int version = 1; version <= 100; ++version) {
        const std::vector<Card> written = cards("v" + std::to_string(version) + ":", 8);
        PassiveSnapshot::write(written, 64);
        std::vector<std::string> expected = keysOf(written);
        std::sort(expected.begin(), expected.end());
        // The loop ends once the order differs from the one written. Until then, and on that read
        // too, the sorted keys must be exactly this version's eight.
        for (bool movedSince = false; !movedSince && std::chrono::steady_clock::now() < deadline;) {
            std::vector<std::string> keys = keysOf(PassiveSnapshot::read());
            movedSince = keys != keysOf(written);
            std::sort(keys.begin(), keys.end());
            ASSERT_EQ(keys, expected) << "version " << version;
        }
    }
    // Called here rather than left to the destructor so that the exit status can be checked.
    stopper.finish();
    ASSERT_TRUE(WIFEXITED(stopper.status));
    EXPECT_EQ(WEXITSTATUS(stopper.status), 0);
    // After all the rewrites and moves, the file still holds exactly eight cards.
    EXPECT_EQ(PassiveSnapshot::read().size(), 8u);
}
