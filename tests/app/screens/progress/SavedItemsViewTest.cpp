// The saved-items screen in the inspector over an AppModel on the local study server: the chips and
// their counts, the note editor, removal by a full swipe, the context menu's share and note, the empty
// states, the listen button, texts that look like markup, and notes and removals reaching the server.
#include "screens/progress/SavedItemsView.h"

#include <tuple>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/study/RapidReviewView.h"
#include "shell/flow/AppSection.h"
#include "stores/ReviewCache.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"
#include "ui/HtmlRenderer.h"
#include "RecordedVoice.h"

namespace velmarin::testing {
namespace {

using Kind = SavedItemsStore::Kind;
using Item = SavedItemsStore::Item;
using platform::speech::RecordingSpeechSynthesizer;

// Each test saves items through the model's store, then calls open() to show the screen; the
// helpers below read the inspector's tree and the screen's State, never private members of the
// view.
class SavedItemsViewTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // recordedVoice hands back a recording synthesizer and the TTS over it; the synthesizer
        // pointer lets the listen test read what was spoken, and the TTS is put into the screen by
        // open().
        std::tie(synthesizer, tts) = recordedVoice();
    }
    void TearDown() override {
        // The inspector, and the screen state it holds, is released before the fixture's own
        // teardown; the TTS is released last.
        ui.reset();
        ShellFixture::TearDown();
        tts.reset();
    }
    // Saves in this order, so the store lists them newest (last) first.
    void save(Kind kind, const std::string& key, const std::string& title, const std::string& subtitle = "",
              const std::string& meaning = "", const std::string& level = "") {
        // The row id joins kind and key, so saving Kind::vocab with key "1" gives the row
        // "vocab:1" that the tests look up.
        model->savedItems().toggle(kind, key, title, subtitle, meaning, level);
    }
    void open() {
        // The screen sits in a NavigationStack so that its skim link and pushed destinations have
        // a stack to live in.
        ui = show(ui::NavigationStack(ui::View(SavedItemsView{})));
        // The TTS is put in after show, so the listen button of any later render finds it.
        ui->put(tts);
    }
    // Rows come back in tree order, which the tests compare against the store's newest-first
    // order.
    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        for (const ui::Node* node : ui->findAll([](const ui::Node& n) {
                 const auto* id = n.modifier<ui::mod::AccessibilityIdentifier>();
                 // An rfind at position 0 is a prefix test, so only identifiers beginning with
                 // "saved-item-" match.
                 return id && id->text.rfind("saved-item-", 0) == 0;
             }))
            ids.push_back(node->modifier<ui::mod::AccessibilityIdentifier>()->text.substr(11));
        return ids;
    }
    // Chips 0 to 3 are all, vocabulary, kanji and grammar; a missing chip is skipped, so an empty
    // store gives an empty vector rather than a failure.
    std::vector<std::string> chips() const {
        std::vector<std::string> texts;
        for (int i = 0; i < 4; ++i) {
            const std::string id = "saved-filter-" + std::to_string(i);
            if (ui->hasId(id)) texts.push_back(ui->texts(ui->findId(id)).at(0));
        }
        return texts;
    }
    const ui::Node& skimLink() const {
        // The first navigation link on the screen is the skim link; at(0) throws if the screen
        // shows none.
        return *ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::navigationLink; }).at(0);
    }
    const ui::Node& row(const std::string& id) const { return ui->findId("saved-item-" + id); }
    // A row button by its accessibility label (the buttons show symbols only).
    const ui::Node& button(const std::string& label) const {
        return *ui->findAll([&label](const ui::Node& n) {
            const auto* accessibility = n.modifier<ui::mod::AccessibilityLabel>();
            return n.kind == ui::Kind::button && accessibility && accessibility->text == label;
        }).at(0);
    }
    // Linear search over the store by id; nullptr when the item has been removed.
    const Item* stored(const std::string& id) const {
        for (const Item& it : model->savedItems().items())
            if (it.id() == id) return &it;
        return nullptr;
    }
    SavedItemsView::State& screen() {
        auto found = ui->findAll([](const ui::Node& n) {
            // The screen is found by its component's model type, and its State is read from the
            // inspector, so tests can read kindFilter or set editingNote and noteDraft directly.
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(SavedItemsView);
        });
        return ui->state<SavedItemsView::State>(*found.at(0));
    }

    RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> tts;
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(SavedItemsViewTest, ChipsFilterByKindWithTheirCounts) {
    // Two vocabulary items, one kanji and one grammar point give the counts 4, 2, 1, 1 checked on
    // the chips.
    save(Kind::vocab, "1", "先生", "せんせい", "giáo viên", "N5");
    save(Kind::kanji, "2", "山", "やま", "núi", "N5");
    save(Kind::grammar, "3", "〜たい", "", "muốn", "N4");
    save(Kind::vocab, "4", "学生", "がくせい", "học sinh", "N5");
    open();
    EXPECT_EQ(chips(), (std::vector<std::string>{"Tất cả · 4", "Từ vựng · 2", "Kanji · 1", "Ngữ pháp · 1"}));

    struct Case { int filter; std::vector<std::string> ids; };
    // The last case goes back to filter 0, checking that the full list returns in newest-first
    // order: vocab:4, grammar:3, kanji:2, vocab:1.
    const Case cases[] = {{1, {"vocab:4", "vocab:1"}}, {2, {"kanji:2"}}, {3, {"grammar:3"}},
                          {0, {"vocab:4", "grammar:3", "kanji:2", "vocab:1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ui->tapId("saved-filter-" + std::to_string(c.filter));
        EXPECT_EQ(rowIds(), c.ids);
        EXPECT_EQ(screen().kindFilter, c.filter);
    }

    // The skim takes exactly the items shown, as cards, titled "Đã lưu".
    ui->tapId("saved-filter-2");
    const auto& link = skimLink();
    EXPECT_EQ(link.modifier<ui::mod::AccessibilityLabel>()->text, "Lướt nhanh từ đã lưu");
    // The link's destination is cast to the RapidReviewView component model to read its cards and
    // title; a dynamic_cast to a reference throws if the destination is another view.
    const auto& destination = dynamic_cast<const ui::ComponentModelOf<RapidReviewView>&>(*link.as<ui::NavigationLinkData>().destination->node().as<ui::ComponentData>().model).component();
    ASSERT_TRUE(destination.cards);
    // cards is a callable, so the deck is built from the list as filtered at that moment; with the
    // kanji filter it holds only kanji:2.
    const auto cards = destination.cards();
    ASSERT_EQ(cards->size(), 1u);
    EXPECT_EQ(cards->at(0).itemKey, "kanji:2");
    EXPECT_EQ(destination.title, "Đã lưu");
    EXPECT_TRUE(ui->isEnabled(link));
}

TEST_F(SavedItemsViewTest, AnEmptyStoreShowsNoChipsAndAnEmptyKindKeepsThem) {
    open();
    EXPECT_TRUE(chips().empty());
    EXPECT_TRUE(ui->hasText("Chưa lưu mục nào"));
    EXPECT_EQ(ui->find(ui::Kind::unavailable).as<ui::UnavailableData>().description, "Chạm bookmark trong Tra cứu để lưu từ, kanji, ngữ pháp hay gặp.");
    EXPECT_EQ(ui->find(ui::Kind::unavailable).symbol, "bookmark");
    EXPECT_FALSE(ui->isEnabled(skimLink()));

    save(Kind::vocab, "1", "先生");
    // Saving does not redraw by itself; the render picks up the new item.
    ui->render();
    EXPECT_FALSE(ui->hasText("Chưa lưu mục nào"));
    EXPECT_TRUE(ui->isEnabled(skimLink()));
    // With only a vocabulary item saved, the grammar filter shows a zero chip and the empty state
    // again, and disables the skim, so emptiness follows the filtered list, not the store.
    ui->tapId("saved-filter-3");
    EXPECT_EQ(chips().at(3), "Ngữ pháp · 0");
    EXPECT_TRUE(ui->hasText("Chưa lưu mục nào"));
    EXPECT_FALSE(ui->isEnabled(skimLink()));
}

TEST_F(SavedItemsViewTest, AFullSwipeRemovesTheRowAndEveryCountFollows) {
    save(Kind::vocab, "1", "先生");
    save(Kind::kanji, "2", "山");
    open();
    // swipe reports whether the row was removed; a partial swipe returns false and leaves the row
    // in place.
    EXPECT_FALSE(ui->swipe(row("vocab:1"), false)) << "a partial swipe only reveals the button";
    const auto actions = ui->swipeActions(row("vocab:1"));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->as<ui::ButtonData>().role, ui::ButtonRole::destructive);
    EXPECT_EQ(ui->texts(*actions[0]), std::vector<std::string>{"Bỏ lưu"});
    EXPECT_EQ(row("vocab:1").modifier<ui::mod::SwipeActions>()->edge, ui::HorizontalEdge::trailing);
    EXPECT_TRUE(row("vocab:1").modifier<ui::mod::SwipeActions>()->allowsFullSwipe);
    EXPECT_TRUE(ui->swipe(row("vocab:1"), true));
    EXPECT_EQ(rowIds(), std::vector<std::string>{"kanji:2"});
    // The chips stay while any item remains, even those at zero.
    EXPECT_EQ(chips(), (std::vector<std::string>{"Tất cả · 1", "Từ vựng · 0", "Kanji · 1", "Ngữ pháp · 0"}));

    // A revealed button tapped removes as well; the last item gone takes the chip bar with it.
    ASSERT_TRUE(ui->tap(*ui->swipeActions(row("kanji:2")).at(0)));
    // The revealed button removes the item from the store itself, not only the row.
    EXPECT_TRUE(model->savedItems().items().empty());
    EXPECT_TRUE(chips().empty());
    EXPECT_TRUE(ui->hasText("Chưa lưu mục nào"));
}

TEST_F(SavedItemsViewTest, TheNoteEditorSavesTrimsRemovesAndCancels) {
    save(Kind::vocab, "1", "先生");
    open();
    EXPECT_EQ(ui->findId("saved-item-vocab:1").kind, ui::Kind::vstack);
    ui->tap(button("Thêm ghi chú"));
    ASSERT_EQ(ui->alerts().size(), 1u);
    EXPECT_EQ(ui->alerts()[0]->title, "Ghi chú");
    const auto& field = ui->find(ui::Kind::textField);
    EXPECT_EQ(field.text, "Viết ghi chú…");
    EXPECT_EQ(field.as<ui::FieldData>().axis, ui::Axes::vertical);
    // Leading spaces and the trailing space and newline are trimmed on saving, while the inner
    // quotes are kept, giving the stored note checked below.
    ui->type(field, "  nhớ \"kỹ\"\n");
    ui->tap("Lưu");
    EXPECT_TRUE(ui->alerts().empty());
    EXPECT_EQ(screen().editingNote, std::nullopt);
    // Saving closes the editor by clearing editingNote but leaves noteDraft as typed.
    EXPECT_EQ(screen().noteDraft, "  nhớ \"kỹ\"\n") << "the draft stays until the next opening";
    EXPECT_EQ(stored("vocab:1")->note, "nhớ \"kỹ\"");
    // The note row is the label carrying the pencil.line symbol.
    const auto& noteLine = *ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::label && n.symbol == "pencil.line"; }).at(0);
    EXPECT_EQ(noteLine.text, "nhớ \"kỹ\"");
    EXPECT_EQ(noteLine.modifier<ui::mod::AccessibilityLabel>()->text, "Ghi chú: nhớ \"kỹ\"");

    // "Hủy" keeps the note; the context menu's button opens the editor on it.
    ui->openContextMenu(row("vocab:1"));
    ASSERT_EQ(ui->contextMenus().size(), 1u);
    EXPECT_EQ(ui->texts(ui->contextMenus()[0]->content.node()), (std::vector<std::string>{"Chia sẻ", "Sửa ghi chú"}));
    ui->tap("Sửa ghi chú");
    EXPECT_TRUE(ui->contextMenus().empty());
    // The editor opens prefilled with the stored note, not with the earlier draft.
    EXPECT_EQ(ui->find(ui::Kind::textField).as<ui::FieldData>().text.get(), "nhớ \"kỹ\"");
    ui->type(ui->find(ui::Kind::textField), "khác");
    ui->tap("Hủy");
    EXPECT_TRUE(ui->alerts().empty());
    EXPECT_EQ(stored("vocab:1")->note, "nhớ \"kỹ\"");

    // A blank note removes it.
    screen().editingNote = "vocab:1";
    // The editor is opened by setting state directly; the render is needed so the alert with its
    // "Lưu" button exists before the tap.
    screen().noteDraft = " \n\t";
    ui->render();
    ui->tap("Lưu");
    EXPECT_EQ(stored("vocab:1")->note, std::nullopt);
    EXPECT_FALSE(ui->hasText("Sửa ghi chú"));
}

TEST_F(SavedItemsViewTest, ShareListenAndTheUserActivity) {
    save(Kind::vocab, "1", "先生", "せんせい", "giáo viên", "N5");
    open();
    ui->openContextMenu(row("vocab:1"));
    ui->tap("Chia sẻ");
    // Shared text follows the pattern title (subtitle) — meaning · level, and the drag payload
    // carries the same string.
    EXPECT_EQ(ui->shares(), std::vector<std::string>{"先生 (せんせい) — giáo viên · N5"});
    EXPECT_EQ(row("vocab:1").modifier<ui::mod::Draggable>()->text, "先生 (せんせい) — giáo viên · N5");

    // The listen button's label is "Phát âm " followed by the title, and only the title is spoken.
    ui->tap(button("Phát âm 先生"));
    ASSERT_EQ(synthesizer->spoken().size(), 1u);
    EXPECT_EQ(synthesizer->spoken()[0].text, "先生");

    // One user activity of the saved type is published, titled like the screen and eligible for
    // handoff.
    ASSERT_EQ(ui->userActivities().size(), 1u);
    EXPECT_EQ(ui->userActivities()[0].type, VLActivity::saved);
    EXPECT_EQ(ui->userActivities()[0].activity.title, "Đã lưu");
    EXPECT_TRUE(ui->userActivities()[0].activity.isEligibleForHandoff);
}

TEST_F(SavedItemsViewTest, MarkupQuotesAndBlanksStayText) {
    // The key holds a quote and a space, the title a script tag and the meaning a newline, each of
    // which must come out as plain text.
    save(Kind::vocab, "a\"b c", "<script>alert(1)</script>", "\"x\"", "dòng 1\ndòng 2", "N5");
    model->savedItems().setNote("vocab:a\"b c", "<img src=x onerror=alert(1)>");
    open();
    EXPECT_TRUE(ui->hasText("<script>alert(1)</script>"));
    const std::string html = ui::HtmlRenderer().render(ui->host());
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    // The quote in the id is escaped as &quot;, so the identifier stays a single data-testid
    // attribute.
    EXPECT_NE(html.find("data-testid=\"saved-item-vocab:a&quot;b c\""), std::string::npos) << "one attribute";
    EXPECT_NE(html.find("data-drag-text=\"&lt;script&gt;"), std::string::npos);
}

TEST_F(SavedItemsViewTest, ANoteAndARemovalReachTheServer) {
    signIn("mai@velmarin.app");
    save(Kind::vocab, "1", "先生", "せんせい", "giáo viên", "N5");
    save(Kind::vocab, "2", "学生", "がくせい", "học sinh", "N5");
    // Settling first lets both saves reach the server before the screen changes them.
    settle();
    open();
    screen().editingNote = "vocab:1";
    screen().noteDraft = "hay quên";
    ui->render();
    ui->tap("Lưu");
    ui->swipe(row("vocab:2"), true);
    settle();
    // savedPull returns a result carrying an error; its description is printed if the pull fails.
    auto pulled = model->api()->savedPull("mai@velmarin.app");
    ASSERT_TRUE(pulled) << pulled.error().errorDescription();
    ASSERT_EQ(pulled->size(), 1u);
    EXPECT_EQ(pulled->at(0).id, "vocab:1");
    EXPECT_EQ(pulled->at(0).note, "hay quên");
}

TEST_F(SavedItemsViewTest, AMarkInTheSkimKeepsTheCachedCard) {
    // The cached card is saved before the item, so the skim has both the cache and its own fresh
    // card for vocab:777.
    const Card stored = reviewedTeacherCard(runtime.now(), 1);
    model->reviewCache()->save(stored);
    save(Kind::vocab, "777", "先生", "せんせい", "giáo viên", "N5");
    open();
    ASSERT_TRUE(ui->tap(skimLink()));
    // The skim session loads asynchronously; each turn renders and stops once the session view
    // appears.
    serveUntil([&] {
        ui->render();
        return ui->hasId("skim-session");
    });
    EXPECT_EQ(ui->texts(ui->findId("skim-deck-title")), std::vector<std::string>{"Đã lưu"});
    ui->focus(ui->findId("skim-session"));
    ui->pressKey("upArrow");  // known
    settle();
    // The grade is written to the cache asynchronously, so the test waits until that key's memory
    // shows six repetitions.
    serveUntil([&] { return model->reviewCache()->memory("vocab:777") && model->reviewCache()->memory("vocab:777")->reps == 6; });
    for (const Card& card : model->reviewCache()->allCards()) {
        if (card.itemKey != "vocab:777") continue;
        // The cached card's example text is kept, and its reps of 6 show the mark was applied to
        // the stored memory.
        EXPECT_EQ(card.exampleJa, stored.exampleJa);
        EXPECT_EQ(card.memory.reps, 6) << "graded from the stored memory, not the skim card's fresh one";
    }
}

}  // namespace
}  // namespace velmarin::testing
