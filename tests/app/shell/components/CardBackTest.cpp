/*
 * Tests the back of a study card, in two parts. Static helpers are checked first: how an item key
 * splits into a save target, the conjugation labels, which cards conjugate, and pitch analysis
 * with its label. Then CardBack is rendered in a plain Inspector to see which sections appear.
 * Screen tests on ShellFixture tap save on a revealed CardFace and read the model's saved-items
 * store. They also open and close the AI explanation sheet, check the picture band and follow a
 * save to the server. eat() builds a verb card with every section filled; tests blank its fields
 * to watch sections disappear.
 */
#include "shell/components/CardBack.h"

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "TestRuntime.h"
#include "shell/components/CardFace.h"
#include "stores/SavedItemsStore.h"
#include "ui/Inspector.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using Kind = SavedItemsStore::Kind;

namespace {
// Item key vocab:13, ichidan verb tags, an example pair, and a markdown mnemonic with a script
// tag, used to check that tags stay literal text.
Card eat() {
    Card card = vt::makeCard("vocab:13", "食べる", "ăn");
    card.reading = "たべる";
    card.hanViet = "THỰC";
    card.pos = std::vector<std::string>{"v1", "vt"};
    card.exampleJa = "朝ごはんにパンを食べます。";
    card.exampleVi = "Tôi ăn bánh mì vào bữa sáng.";
    card.mnemonic = "**食** là *ăn* <script>x</script>";
    return card;
}
}  // namespace

// Only the exact lowercase prefixes vocab, grammar and kanji, followed by a non-empty rest, give
// that kind, and the key is the text after the first colon. For example, grammar:a:b becomes
// grammar with key a:b. Any other key, including an empty rest, an unknown prefix or a capitalized
// prefix, becomes a vocab target with the whole key.
TEST(CardBack, SaveTargets) {
    struct Case { const char* itemKey; Kind kind; const char* key; };
    const Case cases[] = {
        {"vocab:123", Kind::vocab, "123"},
        {"grammar:a:b", Kind::grammar, "a:b"},
        {"kanji:水", Kind::kanji, "水"},
        {"lesson:7", Kind::vocab, "lesson:7"},
        {"vocab:", Kind::vocab, "vocab:"},
        {":5", Kind::vocab, ":5"},
        {"abc", Kind::vocab, "abc"},
        {"Vocab:1", Kind::vocab, "Vocab:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemKey);
        EXPECT_EQ(CardBack::saveTarget(c.itemKey), CardBack::SaveTarget(c.kind, c.key));
    }
}

TEST(CardBack, ConjugationLabelsAndTheFifteenFormGrid) {
    // Known form names map to Japanese labels; an unknown name comes back unchanged.
    EXPECT_EQ(CardBack::conjLabel("masendeshita"), "ませんでした");
    EXPECT_EQ(CardBack::conjLabel("volitional"), "意向");
    EXPECT_EQ(CardBack::conjLabel("conditional-2"), "conditional-2");  // unknown: its own name
    EXPECT_EQ(CardBack::conjLabels().size(), 15u);

    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{CardBack{.card = eat()}};
    const ui::Node& section = ui.findId("card-conjugation");
    const auto grids = ui.findAll(ui::Kind::grid);
    ASSERT_EQ(grids.size(), 1u);
    // The grid has two columns with spacing 4.
    EXPECT_EQ(grids[0]->as<ui::GridData>().columns.size(), 2u);
    EXPECT_EQ(grids[0]->as<ui::GridData>().spacing, 4);
    ASSERT_EQ(grids[0]->children.size(), 15u);  // eight rows of two, the last with one
    const auto texts = ui.texts(section);
    // In order: the section heading, the verb class, the polite form and its label.
    EXPECT_EQ(texts.at(0), "CHIA ĐỘNG TỪ");
    EXPECT_EQ(texts.at(1), "ichidan");
    EXPECT_EQ(texts.at(2), "食べます");
    EXPECT_EQ(texts.at(3), "ます");
    EXPECT_TRUE(ui.hasText("食べろ"));
    EXPECT_TRUE(ui.hasText("命令"));
}

// Only a word with a verb tag asks the conjugator; any other card shows no grid.
TEST(CardBack, WhichCardsConjugate) {
    struct Case { const char* what; CardKind kind; std::optional<std::vector<std::string>> pos; bool grid; };
    const Case cases[] = {
        {"verb", CardKind::vocab, std::vector<std::string>{"vt", "v1"}, true},
        {"noun tags", CardKind::vocab, std::vector<std::string>{"n", "adj-i"}, false},
        {"no tags", CardKind::vocab, std::nullopt, false},
        {"empty tags", CardKind::vocab, std::vector<std::string>{}, false},
        {"odd tags", CardKind::vocab, std::vector<std::string>{"", "V1", " v1"}, false},
        {"kanji card", CardKind::kanji, std::vector<std::string>{"v1"}, false},
        {"grammar card", CardKind::grammar, std::vector<std::string>{"v1"}, false},
    };
    // Each case starts from the verb card and changes only its kind and its tags.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Card card = eat();
        card.kind = c.kind;
        card.pos = c.pos;
        // Tags must match exactly, so V1 or v1 with a leading space does not count, and kanji and
        // grammar cards never conjugate.
        EXPECT_EQ(CardBack::conjugation(card).has_value(), c.grid);
    }
    Card rejected = eat();
    rejected.expression = "本";
    rejected.reading = "ほん";
    // Even with verb tags, a word the conjugator rejects gives no grid.
    EXPECT_FALSE(CardBack::conjugation(rejected));  // a word the conjugator does not conjugate
}

// A pitch strip is shown only for vocab cards with kana to analyse. When the reading is empty, the
// expression's own kana are used. The label carries the accent position in brackets, except for
// the flat pattern.
TEST(CardBack, PitchStripAndItsLabel) {
    velmarin::testing::TestRuntime rt;
    struct Case { const char *expression, *reading; CardKind kind; const char* label; };
    const Case cases[] = {
        {"食べる", "たべる", CardKind::vocab, "Cao giữa (Nakadaka) [2]"},
        {"行く", "いく", CardKind::vocab, "Bằng phẳng (Heiban)"},
        {"猫", "", CardKind::vocab, nullptr},      // no kana anywhere: no strip
        {"ねこ", "", CardKind::vocab, "Cao đầu (Atamadaka) [1]"},
        {"水", "みず", CardKind::kanji, nullptr},  // only words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Card card = eat();
        card.expression = c.expression;
        card.reading = c.reading;
        card.kind = c.kind;
        const auto info = CardBack::pitchAnalysis(card);
        ui::Inspector ui{CardBack{.card = card}};
        // Whether analysis gives a result decides both the expected label and whether the view
        // draws the pitch section.
        ASSERT_EQ(info.has_value(), c.label != nullptr);
        EXPECT_EQ(ui.hasId("card-pitch"), c.label != nullptr);
        if (!c.label) continue;
        EXPECT_EQ(CardBack::pitchLabel(*info), c.label);
        const auto texts = ui.texts(ui.findId("card-pitch"));
        EXPECT_EQ(texts.at(0), "TRỌNG ÂM");
        EXPECT_EQ(texts.at(1), c.label);
        // The last text in the section is the analysis's Vietnamese description.
        EXPECT_EQ(texts.back(), info->descriptionVi);
    }
}

// The full card shows every section. The mnemonic's markdown becomes styled spans with the markup
// removed, while the script tag stays as literal text.
TEST(CardBack, SectionsShowOnlyWhatTheCardHolds) {
    velmarin::testing::TestRuntime rt;
    {
        ui::Inspector ui{CardBack{.card = eat()}};
        EXPECT_TRUE(ui.hasText("Ý NGHĨA"));
        EXPECT_TRUE(ui.hasText("Hán-Việt: THỰC"));
        EXPECT_TRUE(ui.hasText("Tôi ăn bánh mì vào bữa sáng."));
        EXPECT_TRUE(ui.hasId("card-tts-example"));
        // The mnemonic is styled markdown; the script tag is text.
        const auto mnemonic = ui.findAll([](const ui::Node& n) { return n.kind == ui::Kind::text && !n.as<ui::TextData>().spans.empty(); });
        ASSERT_EQ(mnemonic.size(), 1u);
        EXPECT_EQ(mnemonic[0]->text, "食 là ăn <script>x</script>");
        EXPECT_TRUE(mnemonic[0]->as<ui::TextData>().spans[0].bold);
        EXPECT_TRUE(ui.hasId("card-mnemonic"));
    }
    // Empty strings hide the Hán-Việt line and the mnemonic. An empty Japanese example keeps its
    // panel, and only resetting it to absent removes the panel.
    Card bare = eat();
    bare.hanViet = "";
    bare.exampleJa = "";
    bare.exampleVi.reset();
    bare.mnemonic = "";
    ui::Inspector ui{CardBack{.card = bare}};
    EXPECT_FALSE(ui.hasText("Hán-Việt: "));
    EXPECT_TRUE(ui.hasText("CÂU VÍ DỤ"));  // an empty example still has its panel
    EXPECT_FALSE(ui.hasId("card-mnemonic"));
    bare.exampleJa.reset();
    ui::Inspector none{CardBack{.card = bare}};
    EXPECT_FALSE(none.hasText("CÂU VÍ DỤ"));
    // The card has no image path, so no picture band is drawn.
    EXPECT_FALSE(none.hasId("card-picture"));
}

class CardBackScreen : public vt::ShellFixture {};

// The save toggle follows the saved items; unsaving and saving again makes a new first item.
TEST_F(CardBackScreen, SaveToggleAndExplanationSheet) {
    // A revealed CardFace draws the back, which holds the save button.
    auto ui = show(CardFace{.card = eat(), .revealed = true});
    ui->render();
    auto label = [&] { return ui->texts(ui->findId("card-save")).at(0); };
    EXPECT_EQ(label(), "Lưu");
    ui->tapId("card-save");
    ui->render();
    EXPECT_EQ(label(), "Đã lưu");
    ASSERT_FALSE(model->savedItems().items().empty());
    // The key vocab:13 is stored as kind vocab with key 13, taking the title from the expression
    // and the subtitle from the reading.
    const auto& first = model->savedItems().items().front();
    EXPECT_EQ(first.kind, Kind::vocab);
    EXPECT_EQ(first.key, "13");
    EXPECT_EQ(first.title, "食べる");
    EXPECT_EQ(first.subtitle, "たべる");
    EXPECT_EQ(first.meaning, "ăn");
    EXPECT_EQ(first.level, "N5");
    // A note is set here so the check after saving again can show that the new item starts without
    // it.
    model->savedItems().setNote(first.id(), "ghi chú");
    ui->tapId("card-save");
    ui->render();
    EXPECT_EQ(label(), "Lưu");
    EXPECT_FALSE(model->savedItems().isSaved(Kind::vocab, "13"));
    ui->tapId("card-save");
    ui->render();
    EXPECT_EQ(label(), "Đã lưu");
    EXPECT_FALSE(model->savedItems().items().front().note);

    ui->tapId("card-explain-ai");
    ui->render();
    EXPECT_TRUE(ui->hasText("Giải thích AI"));
    // The explanation arrives from the server, so the loop re-renders until the reason appears.
    serveUntil([&] {
        ui->render();
        return ui->hasId("explain-reason");
    });
    ui->tapId("explain-close");
    ui->render();
    EXPECT_FALSE(ui->hasId("explain-reason"));
    EXPECT_TRUE(ui->hasId("card-back"));
    // After closing, the sheet can be opened again.
    ui->tapId("card-explain-ai");  // usable again
    ui->render();
    EXPECT_TRUE(ui->hasId("explain-close"));
    settle();
}

// The study server's picture of a word shows in an 84-point band; addresses that are not web
// addresses show none.
TEST_F(CardBackScreen, PictureBand) {
    // The picture's URL is the server's origin, that is the API base cut at /api/, followed by the
    // image path. While the image loads the band shows one progress indicator. On failure the band
    // stays in place, empty.
    Card card = eat();
    card.imagePath = "img/vocab/13.png";
    auto ui = show(CardBack{.card = card});
    ui->render();
    const ui::Node& band = ui->findId("card-picture");
    EXPECT_EQ(band.kind, ui::Kind::asyncImage);
    EXPECT_EQ(band.as<ui::AsyncImageData>().url, server->apiBase().substr(0, server->apiBase().find("/api/")) + "/img/vocab/13.png");
    EXPECT_EQ(band.modifier<ui::mod::Frame>()->height, 84);
    EXPECT_EQ(ui->findAll(ui::Kind::progress).size(), 1u);  // loading
    // Reports a failed load for this band's key through the inspector's host.
    ui->host().imagePhase(band.key, ui::ImagePhase::failure);
    ui->render();
    EXPECT_TRUE(ui->hasId("card-picture"));  // the band stays, empty
    EXPECT_TRUE(ui->findAll(ui::Kind::progress).empty());

    // An empty path and paths that are not web addresses show no band at all.
    for (const char* path : {"", "javascript:alert(1)", "httpx://a/b.png"}) {
        SCOPED_TRACE(path);
        Card other = eat();
        other.imagePath = path;
        auto shown = show(CardBack{.card = other});
        shown->render();
        EXPECT_FALSE(shown->hasId("card-picture"));
    }
}

// End to end: a card saved from its back reaches the study server's saved items.
TEST_F(CardBackScreen, ASaveReachesTheServer) {
    // After signing in, a save is synced by settle. Pulling the account's saved items returns the
    // full item key as the id, while the local item keeps only the part after the colon.
    signIn();
    auto ui = show(CardFace{.card = eat(), .revealed = true});
    ui->render();
    ui->tapId("card-save");
    settle();
    auto pulled = model->api()->savedPull("hoa@velmarin.app");
    ASSERT_TRUE(pulled) << pulled.error().errorDescription();
    ASSERT_EQ(pulled->size(), 1u);
    EXPECT_EQ(pulled->front().id, "vocab:13");
    EXPECT_EQ(pulled->front().title, "食べる");
}
