/*
 * Draws the hands-free player's screen over a FocusPlayer kept in the view's State: a progress
 * header, then either the finish view or the current card with its transport and option controls.
 * The player is made on the first body and then reused across redraws. Every button, gesture and
 * key handler captures the same shared pointer and calls the player's operations, while the
 * drawing only reads its state. onAppear and onDisappear pass the screen's presence on to the
 * player. Where the height is compact, the card stands beside its controls, and spacings, paddings
 * and font sizes shrink.
 */
#include "screens/course/LessonFocusView.h"

#include "appmodel/AppModel.h"
#include "shell/components/CardBack.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

namespace {
// An option drawn as a button that shows whether it is on.
View optionButton(const std::string& label, const std::string& symbol, bool on, std::function<void()> action) {
    // An option that is on is reported as selected, and one that is off as a toggle; its colour
    // changes along with it.
    return Button(Label(label, symbol).font(VLType::caption).foregroundStyle(on ? VLColor::seal : VLColor::ink),
                  std::move(action))
        .accessibilityAddTraits(on ? AccessibilityTraits::isSelected : AccessibilityTraits::isToggle);
}
}  // namespace

// The return after the switch covers a kind value outside the three cases.
std::string LessonFocusView::kindLabel(CardKind kind) {
    switch (kind) {
        case CardKind::vocab: return "TỪ VỰNG";
        case CardKind::kanji: return "KANJI";
        case CardKind::grammar: return "NGỮ PHÁP";
    }
    return "TỪ VỰNG";
}

View LessonFocusView::body(State& s) const {
    // The player is made only while State holds none, so the cards and synthesiser read here are
    // the ones it keeps for the screen's life.
    if (!s.player) s.player = FocusPlayer::make(cards, environmentIf<JapaneseTTS>());
    // Each closure below copies this shared pointer, so the player lives as long as any control
    // that can reach it.
    const Player player = s.player;
    const FocusPlayer& st = *player;
    const Card* current = st.current();

    // One stack for header and content, so the card takes the width the screen offers.
    std::vector<View> parts{header(st)};
    // Once finished, the card and its controls give way to the finish view.
    if (st.finished()) {
        parts.push_back(finishView(player));
    } else {
        // The card in the middle of the height its controls leave; where the window is short it stands
        // beside them, so the card and every control are in view at once.
        parts.push_back(VStack({.spacing = VLSpacing::md}, {
                            VStack({.spacing = 0}, {
                                Spacer(0),
                                When(current != nullptr, current ? focusCard(player, *current) : EmptyView()),
                                Spacer(0),
                            })
                                .frame({.maxWidth = infinity, .maxHeight = infinity}),
                            VStack({.spacing = VLSpacing::md}, {transport(player), optionsRow(player).modifier(vlTabBarClearance())}),
                        })
                            .compactHeight({.columns = 2})
                            .frame({.maxHeight = infinity}));
    }
    // The animation and the selection feedback are keyed on the index, so each change of card
    // slides and taps once. Focus lets the key handlers receive presses; space and the arrows
    // register for down only, the letters for down and repeat, matching handleKey().
    return VStack({.spacing = VLSpacing::md}, std::move(parts))
        .compactHeight({.spacing = VLSpacing::xs})
        .padding(Edges::vertical, VLSpacing::md)
        .compactHeight({.padding = VLSpacing::xs, .paddingEdges = Edges::vertical})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle(title)
        .animation(Animation::spring(0.3, 1.0, 0), st.index())
        .sensoryFeedback(Feedback::selection(), st.index())
        .focused(bind(s.focused))
        .onKeyPress({"space", "rightArrow", "leftArrow"}, {KeyPhase::down},
                    [player](const std::string& key, KeyPhase phase) {
                        // An ignored key goes on to other handlers.
                        return player->handleKey(key, phase) ? KeyPressResult::handled : KeyPressResult::ignored;
                    })
        .onKeyPress({"l", "e", "m"}, {KeyPhase::down, KeyPhase::repeat}, [player](const std::string& key, KeyPhase phase) {
            return player->handleKey(key, phase) ? KeyPressResult::handled : KeyPressResult::ignored;
        })
        .onAppear([player] { player->appear(); })
        .onDisappear([player] { player->disappear(); })
        .accessibilityIdentifier("focus-screen");
}

View LessonFocusView::header(const FocusPlayer& st) {
    // The leading spacer pushes the progress text to the trailing edge.
    return HStack({
        Spacer(),
        Text(st.progressText()).font(VLType::captionSemibold).foregroundStyle(VLColor::seal).accessibilityIdentifier("focus-progress"),
    })
        .padding(Edges::horizontal);
}

// The long press (0.35 s, up to 10 points of movement) does nothing on completion. Its pressing
// callback sets and releases the hold. The id on the card's key gives each card its own identity,
// so the asymmetric transition slides the old card out and the new one in.
View LessonFocusView::focusCard(const Player& player, const Card& card) {
    const FocusPlayer& st = *player;
    // Without an AppModel in the environment the card has no picture.
    const AppModel* app = environmentIf<AppModel>();
    const auto address = app ? CardBack::pictureAddress(*app, card) : std::nullopt;
    // The reading is shown only when it differs from the expression, so a kana-only word is not
    // printed twice.
    const bool showsReading = !card.reading.empty() && card.reading != card.expression;
    const bool hasExample = card.exampleJa && !card.exampleJa->empty();
    const bool hasExampleVi = card.exampleVi && !card.exampleVi->empty();
    return VStack({.spacing = VLSpacing::md}, {
        HStack({
            Text(kindLabel(card.kind)).font(VLType::caption.bold()).foregroundStyle(VLColor::seal),
            Spacer(),
            Text("#" + std::to_string(st.index() + 1)).font(VLType::captionSemibold).foregroundStyle(VLColor::inkSubtle),
        }),
        When(address.has_value(), address ? picture(*address).compactHeight({.hidden = true}) : EmptyView()),
        Text(card.expression)
            .font(VLType::glyph)
            .compactHeight({.fontSize = 40})
            .foregroundStyle(VLColor::ink)
            .multilineTextAlignment(TextAlignment::center)
            .lineLimit(2)
            .minimumScaleFactor(0.4)
            .accessibilityIdentifier("focus-expression"),
        When(showsReading, Text(card.reading).font(VLType::headline).compactHeight({.fontSize = 20}).foregroundStyle(VLColor::inkSubtle)
                               .multilineTextAlignment(TextAlignment::center).accessibilityIdentifier("focus-reading")),
        Divider().padding(Edges::horizontal, VLSpacing::xl),
        Text(card.meaning).font(VLType::bodySemibold).foregroundStyle(VLColor::seal)
            .multilineTextAlignment(TextAlignment::center),
        When(card.hanViet.has_value(), Text("Hán-Việt: " + card.hanViet.value_or("")).font(VLType::caption)
                                           .foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("focus-hanviet")),
        When(hasExample, VStack({.spacing = VLSpacing::xs}, {
                             Text(card.exampleJa.value_or("")).font(VLType::note).foregroundStyle(VLColor::ink)
                                 .multilineTextAlignment(TextAlignment::center),
                             When(hasExampleVi, Text(card.exampleVi.value_or("")).font(VLType::caption)
                                                    .foregroundStyle(VLColor::inkSubtle).multilineTextAlignment(TextAlignment::center)),
                         })
                             .padding(VLSpacing::md)
                             .compactHeight({.padding = VLSpacing::xs})
                             .frame({.maxWidth = infinity})
                             .background(Fill(RoundedRectangle(VLRadius::control), VLColor::surface.opacity(0.6)))
                             .accessibilityIdentifier("focus-example-block")),
    })
        .compactHeight({.spacing = VLSpacing::xs})
        .padding(VLSpacing::lg)
        .compactHeight({.padding = VLSpacing::sm})
        .frame({.maxWidth = infinity})
        // The card glass of every screen: light on paper and dark at night, so its texts keep their contrast.
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card))
        // The cap after the glass: the card takes the width offered, up to 480 points.
        .frame({.maxWidth = 480})
        .padding(Edges::horizontal)
        .contentShape(Rectangle())
        .onTapGesture([player] { player->speakCurrent(); })
        .onLongPressGesture(0.35, [] {}, [player](bool pressing) { player->setHold(pressing); }, 10)
        .accessibilityLabel(card.expression + ". " + card.meaning + ". Chạm để nghe")
        .accessibilityIdentifier("focus-card")
        .id(card.itemKey)
        .transition(Transition::asymmetric(Transition::move(Edge::trailing).combined(Transition::opacity()),
                                           Transition::move(Edge::leading).combined(Transition::opacity())));
}

// While the picture loads, and after it failed, its square keeps a faint fill.
View LessonFocusView::picture(const std::string& address) {
    return AsyncImage(address,
                      [address](ImagePhase phase) {
                          // The loading and failed phases show the same faint fill, so the layout
                          // does not jump when the picture arrives.
                          if (phase != ImagePhase::success) return Fill(Rectangle(), VLColor::inkSubtle.opacity(0.1));
                          return ImageFile(address).scaledToFill();
                      })
        .frame(140, 140)
        .clipShape(RoundedRectangle(VLRadius::control))
        .accessibilityHidden(true)
        .accessibilityIdentifier("focus-picture");
}

View LessonFocusView::transport(const Player& player) {
    // During a hold the play icon shows, although play is still on.
    const bool running = player->playing() && !player->holdPaused();
    // Previous is disabled on the first card, matching back()'s guard; next has no such limit,
    // since advance() handles the end itself.
    return HStack({.spacing = VLSpacing::xl}, {
        Button(Image("backward.fill").font(Font::system(22)).frame(52, 52), [player] { player->back(); })
            .accessibilityLabel("Mục trước")
            .disabled(player->index() == 0)
            .accessibilityIdentifier("focus-previous"),
        Button(Image(running ? "pause.fill" : "play.fill")
                   .font(Font::system(28))
                   .frame(72, 72)
                   .background(Fill(Circle(), VLColor::seal.opacity(0.14))),
               [player] { player->togglePlay(); })
            .accessibilityLabel(running ? "Tạm dừng" : "Phát hết bài")
            .accessibilityIdentifier("focus-play"),
        Button(Image("forward.fill").font(Font::system(22)).frame(52, 52), [player] { player->advance(); })
            .accessibilityLabel("Mục tiếp theo")
            .accessibilityIdentifier("focus-next"),
    })
        .compactHeight({.spacing = VLSpacing::md})
        .buttonStyle(BuiltinButtonStyle::plain)
        .foregroundStyle(VLColor::ink);
}

View LessonFocusView::optionsRow(const Player& player) {
    // The mute button swaps both its label and symbol with the state, rather than using the option
    // look.
    const bool muted = player->muted();
    return HStack({.spacing = VLSpacing::lg}, {
        optionButton("Lặp lại bài", "repeat", player->loop(), [player] { player->toggleLoop(); })
            .accessibilityIdentifier("focus-loop"),
        optionButton("Đọc ví dụ", "text.quote", player->readExample(), [player] { player->toggleReadExample(); })
            .accessibilityIdentifier("focus-example"),
        Button(Label(muted ? "Bật tiếng" : "Tắt tiếng", muted ? "speaker.slash" : "speaker.wave.2")
                   .font(VLType::caption)
                   .foregroundStyle(VLColor::ink),
               [player] { player->toggleMute(); })
            .accessibilityIdentifier("focus-mute"),
    })
        // Beside the card, where the window is short, the column is too narrow for the three side by side.
        .compactHeight({.spacing = 0, .columns = 1})
        .buttonStyle(BuiltinButtonStyle::plain);
}

View LessonFocusView::finishView(const Player& player) {
    // The count is the deck size, whatever the position was when it finished.
    return VStack({.spacing = VLSpacing::lg}, {
        Spacer(),
        Text("完").font(VLType::glyph).foregroundStyle(VLColor::seal),
        Text("Hết bài — đã nghe " + std::to_string(player->cards().size()) + " mục").font(VLType::body)
            .foregroundStyle(VLColor::ink).accessibilityIdentifier("focus-finish-text"),
        Button(Label("Nghe lại cả bài", "arrow.counterclockwise").font(VLType::bodySemibold),
               [player] { player->restart(); })
            .buttonStyle(VLTactileButtonStyle{})
            .accessibilityIdentifier("focus-restart"),
        Spacer(),
    })
        .padding()
        .accessibilityIdentifier("focus-finish");
}

}  // namespace velmarin
