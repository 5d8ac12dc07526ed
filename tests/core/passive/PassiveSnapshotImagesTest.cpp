// PassiveSnapshot::cacheImages against the local study server.
#include <gtest/gtest.h>

#include <set>

#include "Cards.h"
#include "ScriptedServer.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "TestStudyServer.h"
#include "passive/PassiveSnapshot.h"

using namespace velmarin;
namespace vt = velmarin::testing;
namespace fs = std::filesystem;

namespace {


struct PictureFolder {
    vt::TempFolder folder;
    fs::path images = folder / "group/images";
    PictureFolder() { PassiveSnapshot::setFileURLOverride(folder / "group/passive_snapshot.json"); }
    ~PictureFolder() { PassiveSnapshot::setFileURLOverride(std::nullopt); }

    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(images)) out.insert(entry.path().filename().string());
        return out;
    }
};

Card card(int id, std::optional<std::string> imagePath) {
    Card c = vt::makeCard("vocab:" + std::to_string(id), "語", "từ");
    c.imagePath = std::move(imagePath);
    return c;
}

// Stroke-order drawings of the sample kanji, one per card of the front (the server's word pictures go
// through fontconfig, whose caches the leak checker of the sanitizer build reports).
std::string picturePath(int id) {
    static const char* const kKanji[] = {"%E6%97%A5", "%E4%BA%BA", "%E5%B1%B1", "%E5%B7%9D", "%E6%B0%B4", "%E7%81%AB",
                                         "%E6%9C%A8", "%E6%9C%AC", "%E5%AD%A6", "%E7%94%9F", "%E5%85%88", "%E8%A6%8B"};
    if (id >= 1 && id <= 12) return std::string("/assets/kanji/") + kKanji[id - 1] + ".svg";
    return "/assets/kanji/back-" + std::to_string(id) + ".svg";
}

}  // namespace

TEST(PassiveSnapshotPictures, CacheHoldsThePicturesOfTheFrontCardsAndNothingElse) {
    vt::TestRuntime runtime;
    PictureFolder p;
    vt::LocalStudyServer local;
    vt::ScriptedServer pages;
    pages.on("GET", "error.png", [](const vt::ScriptedServer::Request&) {
        return vt::ScriptedServer::Reply{200, "<!DOCTYPE html><html><body>Lỗi</body></html>", "text/html; charset=utf-8"};
    });

    std::vector<Card> cards = {
        card(1, picturePath(1)),
        card(2, picturePath(2)),       // cached already: not fetched again
        card(3, std::nullopt),         // no picture
        card(4, "/assets/kanji/x.svg"),  // the server answers 404
        card(5, "error.png"),          // an HTML page with status 200
        card(6, "nowhere.png"),        // the resolver knows no address
        card(7, "/api/v1/health"),     // JSON with status 200
    };
    for (int id = 8; id <= 20; ++id) cards.push_back(card(id, picturePath(id)));
    fs::create_directories(p.images / "old");
    vt::writeText(p.images / "vocab-2.svg", "cached bytes");
    vt::writeText(p.images / "vocab-13.svg", "behind the front: pruned");
    vt::writeText(p.images / "stray.txt", "put here by hand");

    VelmarinAPI api(local.server().apiBase());
    std::vector<std::optional<std::string>> asked;
    auto resolve = [&](const std::optional<std::string>& path) -> std::optional<std::string> {
        asked.push_back(path);
        if (path == "nowhere.png") return std::nullopt;
        if (path == "error.png") return pages.base() + "/error.png";
        return api.imageURL(path);
    };
    vt::runTask(runtime, PassiveSnapshot::cacheImages(cards, resolve, 12));

    EXPECT_EQ(p.names(), (std::set<std::string>{"vocab-1.svg", "vocab-2.svg", "vocab-8.svg", "vocab-9.svg",
                                                "vocab-10.svg", "vocab-11.svg", "vocab-12.svg"}));
    EXPECT_EQ(vt::readText(p.images / "vocab-2.svg"), "cached bytes");
    EXPECT_EQ(vt::readText(p.images / "vocab-1.svg").substr(0, 4), "<svg");
    EXPECT_EQ(pages.requests().size(), 1u);  // the HTML page was fetched, and refused

    std::set<std::string> fetched;
    for (const auto& request : local.server().seenRequests()) fetched.insert(request.target);
    EXPECT_TRUE(fetched.count(picturePath(1)));
    EXPECT_TRUE(fetched.count("/assets/kanji/x.svg"));
    EXPECT_TRUE(fetched.count("/api/v1/health"));
    EXPECT_FALSE(fetched.count(picturePath(2)));
    for (int id = 13; id <= 20; ++id) EXPECT_FALSE(fetched.count(picturePath(id))) << id;
    // The resolver is asked once per front card that has a picture path and no cached picture.
    EXPECT_EQ(asked.size(), 10u);

    // A second pass finds everything in place and fetches nothing.
    const auto before = local.server().seenRequests().size();
    vt::runTask(runtime, PassiveSnapshot::cacheImages(cards, resolve, 12));
    EXPECT_EQ(local.server().seenRequests().size(), before + 2);  // only the 404 and the JSON, again
}

TEST(PassiveSnapshotPictures, APictureOverTheSizeCapIsNotKept) {
    vt::TestRuntime runtime;
    PictureFolder p;
    vt::LocalStudyServer local;
    VelmarinAPI api(local.server().apiBase());
    auto resolve = [&](const std::optional<std::string>& path) { return api.imageURL(path); };
    vt::runTask(runtime, PassiveSnapshot::cacheImages({card(1, picturePath(1))}, resolve, 12, {.maxBytes = 64}));
    EXPECT_TRUE(p.names().empty());
    vt::runTask(runtime, PassiveSnapshot::cacheImages({card(1, picturePath(1))}, resolve, 0));
    EXPECT_TRUE(p.names().empty());
}
