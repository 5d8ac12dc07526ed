/*
 * Drives a WidgetBoardSession, which shows placed widgets and gallery previews, through taps on a
 * ui::Inspector built over its board. start writes a deck with different words per card and hands
 * the session a URL opener that only records URLs. Taps that queue a rating or open a link finish
 * on the test runtime, so the tests step it with runUntil or runUntilIdle before checking the
 * files and the recorded URLs. The previews of the sample card and a snapshot spoiled mid-run are
 * covered too.
 */
#include "WidgetBoardSession.h"

#include <gtest/gtest.h>

#include <mutex>

#include "WidgetFiles.h"
#include "ui/Inspector.h"

using namespace velmarin;
using namespace std::chrono_literals;
namespace vt = velmarin::testing;

namespace {

// The opener may run on the runtime's pool rather than the test thread, so the URLs sit behind a
// mutex and taken returns a copy made under the lock.
struct Opened {
    std::mutex mutex;
    std::vector<std::string> urls;
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return urls;
    }
};

struct WidgetBoardSessionTest : ::testing::Test {
    vt::WidgetFiles files;
    Opened opened;
    std::unique_ptr<WidgetBoardSession> session;
    std::unique_ptr<ui::Inspector> ui;

    // Card i gets words[i], so each widget can be told apart by its expression. With zero cards no
    // snapshot file is written at all, which gives the empty and sample states.
    void start(int cards) {
        // Cards told apart by their words: 一, 二, 三 …
        const char* words[] = {"一", "二", "三", "四"};
        std::vector<Card> deck;
        for (int i = 0; i < cards; ++i) deck.push_back(vt::widgetCard("vocab:" + std::to_string(i + 1), words[i], "かず"));
        if (cards) PassiveSnapshot::write(deck, PassiveSnapshot::kCardLimit);
        session = std::make_unique<WidgetBoardSession>([this](const std::string& url) -> Expected<void> {
            std::lock_guard lock(opened.mutex);
            opened.urls.push_back(url);
            return {};
        });
        // The inspector is built over the board after the session exists.
        ui = std::make_unique<ui::Inspector>(session->board());
    }
    std::vector<std::string> texts(const std::string& id) { return ui->texts(ui->findId(id)); }
    // A text inside one widget of the board (the gallery shows the same texts).
    const ui::Node& inside(const std::string& id, const std::string& title) {
        for (const ui::Node* node : ui->findAllText(title)) {
            for (const ui::Node* up = node; up; up = up->parent)
                if (up->modifier<ui::mod::AccessibilityIdentifier>() &&
                    up->modifier<ui::mod::AccessibilityIdentifier>()->text == id)
                    return *node;
        }
        throw std::runtime_error("no " + title + " in " + id);
    }
    // Releases the inspector before the session whose board it reads, and both before opened and
    // files, which the session's callback and file reads use.
    ~WidgetBoardSessionTest() override {
        ui.reset();
        session.reset();
    }
};

TEST_F(WidgetBoardSessionTest, NhoQueuesTheRatingMovesTheCardBackAndTheBoardShowsTheNextCard) {
    start(3);
    // Index 1 of the medium widget's texts is the card's expression.
    ASSERT_EQ(texts("DueCardWidget/systemMedium")[1], "一");
    EXPECT_TRUE(ui->tap(inside("DueCardWidget/systemMedium", "Nhớ")));
    // Waits until the reload requests have begun, then runs until idle so every rebuild finishes
    // before the counts are read.
    ASSERT_TRUE(files.runtime.runUntil([&] { return session->host().timelineRequests() > 5; }));
    files.runtime.runUntilIdle();

    EXPECT_EQ(WidgetReviewQueue::pending(), (std::vector{WidgetReview{"vocab:1", 3, files.runtime.now()}}));
    EXPECT_EQ(vt::keysOf(PassiveSnapshot::read()), (std::vector<std::string>{"vocab:2", "vocab:3", "vocab:1"}));
    // Every placed due-card widget was rebuilt once from the new snapshot; the first entry is card 2.
    EXPECT_EQ(session->host().timelineRequests(), 10u);
    // The first entry of a rebuilt timeline is dated at the current manual time.
    EXPECT_EQ(session->host().placed()[0].entry.date, files.runtime.now());
    EXPECT_EQ(texts("DueCardWidget/systemMedium")[1], "二");
    // The rating button opens no link.
    EXPECT_TRUE(opened.taken().empty());
}

TEST_F(WidgetBoardSessionTest, PreviewsOfTheSampleAreNeverRated) {
    start(0);
    // With no snapshot the gallery shows the sample card; its buttons are drawn but take no tap.
    const auto& nho = inside("preview/DueCardWidget/systemMedium", "Nhớ");
    EXPECT_FALSE(ui->tap(nho));
    files.runtime.runUntilIdle();
    EXPECT_TRUE(WidgetReviewQueue::pending().empty());
    // The small preview has no tappable area at all.
    EXPECT_FALSE(ui->tap(ui->findId("preview/DueCardWidget/systemSmall")));
    // The placed widgets show the empty state, which has no buttons.
    EXPECT_EQ(texts("DueCardWidget/systemMedium"), (std::vector<std::string>{"Không có thẻ đến hạn", "Mở app để tải deck"}));
}

TEST_F(WidgetBoardSessionTest, TapsOutsideButtonsAndTheControlOpenTheApplicationsLinks) {
    start(2);
    // Tapping the inline widget's text counts as a tap outside any button.
    ui->tap(inside("DueCardWidget/accessoryInline", "一 — con mèo"));
    ui->tap(ui->findText("Lướt nhanh"));
    ASSERT_TRUE(files.runtime.runUntil([&] { return opened.taken().size() == 2; }));
    auto urls = opened.taken();
    // Sorting makes the check independent of which open finishes first.
    std::sort(urls.begin(), urls.end());  // the two open on the pool, in either order
    EXPECT_EQ(urls, (std::vector<std::string>{"velmarin://rapid", "velmarin://study"}));
}

TEST_F(WidgetBoardSessionTest, ASnapshotSpoiledWhileTheBoardRunsShowsTheEmptyStateAtTheNextReload) {
    start(2);
    // A truncated JSON array that the snapshot reader cannot parse.
    vt::writeText(files.snapshot, "[{\"itemKey\":");
    session->reloadKind("DueCardWidget");
    ui->render();
    // The small family falls back to its empty state once it reloads.
    EXPECT_EQ(texts("DueCardWidget/systemSmall"), (std::vector<std::string>{"道", "Không có thẻ đến hạn"}));
    PassiveSnapshot::write(vt::widgetCards(1), PassiveSnapshot::kCardLimit);
    // A fresh, valid snapshot brings the card back on the next reload.
    session->reloadKind("DueCardWidget");
    ui->render();
    EXPECT_EQ(texts("DueCardWidget/systemSmall"), (std::vector<std::string>{"ねこ", "猫", "N4"}));  // the helper's own card
}

}  // namespace
