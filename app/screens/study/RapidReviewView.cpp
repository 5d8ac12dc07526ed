/*
 * Draws the rapid review and forwards every tap, drag, hold and key to a RapidReviewSlideshow,
 * which holds all of the session's state. body builds that slideshow and a 20-per-second ticker
 * once per State, then shows one of four contents (loading, empty, finished or session) chosen
 * from the slideshow's flags. sessionView combines the header, the kind filter (only without a
 * preset list), the card, the transport and the options row. The other helpers only read the
 * slideshow to draw. Their buttons call its operations, and the next redraw shows the result. The
 * ticker runs only between appear and disappear.
 */
#include "screens/study/RapidReviewView.h"

#include <cmath>
#include <cstdio>

#include "appmodel/AppModel.h"
#include "passive/RapidReviewActivity.h"
#include "screens/common/ListLoadViews.h"
#include "shell/components/CardBack.h"
#include "shell/components/VLChip.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"
#include "shell/flow/AppSection.h"
#include "screens/common/LessonPickerSheet.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;
using Mark = RapidReviewSlideshow::Mark;
using KindFilter = RapidReviewSlideshow::KindFilter;
using Show = std::shared_ptr<RapidReviewSlideshow>;

namespace {
// The environment's store, not owned: the composition root keeps it for the window's lifetime.
std::shared_ptr<platform::DefaultsStore> tempoStore() {
    // Uses the aliasing constructor with an empty owner, so the pointer points at the
    // environment's store but owns and counts nothing, and dropping it deletes nothing. With no
    // store in the environment it is null, and the slideshow then keeps no tempo.
    return std::shared_ptr<platform::DefaultsStore>(std::shared_ptr<void>(), environmentIf<platform::DefaultsStore>());
}
}  // namespace

// Also supplies each tempo chip's identity and accessibility identifier, so its text must differ
// from one tempo to the next.
std::string RapidReviewView::speedLabel(double seconds) {
    // Whole values drop the decimal part: 2 gives "2s" and 30 gives "30s".
    if (seconds == std::round(seconds)) return std::to_string(static_cast<long long>(std::round(seconds))) + "s";
    char text[32];
    // Other values print with one rounded decimal: 3.5 gives "3.5s".
    std::snprintf(text, sizeof text, "%.1fs", seconds);
    return text;
}

View RapidReviewView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // The slideshow is made only on the first evaluation for this State, so its cards, position
    // and timing survive every redraw. A list passed to the view becomes the preset list, skimmed
    // as given without the kind filter.
    if (!s.slideshow) {
        s.slideshow = std::make_shared<RapidReviewSlideshow>(
            RapidReviewSlideshow::Services::live(app.shared_from_this(), tempoStore(), environmentIf<JapaneseTTS>(),
                                                 environmentIf<RapidReviewActivity>()),
            cards ? std::optional<std::vector<Card>>(*cards()) : std::nullopt, title);
        // The ticker holds the slideshow weakly, so it never keeps a slideshow alive. Once the
        // slideshow is gone, each event finds nothing and does nothing.
        std::weak_ptr<RapidReviewSlideshow> weak = s.slideshow;
        s.ticker = std::make_shared<runtime::RepeatingTimer>(kTickInterval, [weak](runtime::ContinuousTime at) {
            // Passes the event's own time: tick counts the time between events, so a late event
            // still moves the card on by the full gap.
            if (auto show = weak.lock()) show->tick(at);
        });
    }
    // A strong copy for the closures below, so each one reaches the same slideshow as this render.
    const Show show = s.slideshow;
    const RapidReviewSlideshow& st = *show;

    View content;
    std::string state;
    // The order matters. Loading comes first so a deck not yet loaded never reads as empty, and
    // empty comes before finished so a pass over no cards shows the empty message, not the stamp.
    if (st.loading()) {
        content = loadProgressView("Đang nạp bộ thẻ…");
        state = "loading";
    } else if (st.cards().empty()) {
        content = emptyView(st, app.selectedLevel());
        state = "empty";
    } else if (st.finished()) {
        content = finishView(show);
        state = "finished";
    } else {
        content = sessionView(s);
        state = "session";
    }

    // The content carries its state's name as its identity, so a change of state replaces the
    // content instead of updating it. The task loads cards with the screen's cancellation token.
    // Appear starts the ticker, and the two feedbacks fire on each change of index and of the mark
    // count.
    auto ticker = s.ticker;
    return Group({content.id(state)})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(VLColor::canvas)
        .navigationTitle("Lướt nhanh")
        .accessibilityIdentifier("skim-screen")
        .task([&s, show](runtime::CancellationToken token) { return s.awaitable(show, show->loadCards(token), [] {}, token); })
        .onAppear([ticker] { ticker->start(); })
        .onDisappear([ticker, show] {
            // The ticker stops first, so no further event reaches a slideshow that is stopping its
            // speech, playback and live activity.
            ticker->stop();
            show->disappear();
        })
        .sensoryFeedback(Feedback::selection(), st.index())
        .sensoryFeedback(Feedback::success(), st.marked())
        .sheet(Binding<bool>{[show] { return show->lessonPicker(); }, [show](bool on) { show->setLessonPicker(on); }},
               show->lessonPicker()
                   ? View(LessonPickerSheet{.level = environment<AppModel>().selectedLevel(),
                                            .onPick = s.guarded([show](std::int64_t lessonNo, std::vector<Card> cards) {
                                                // The sheet is bound to the slideshow's lessonPicker
                                                // flag. Picking hands over the lesson's number and
                                                // cards, and the slideshow switches its deck to
                                                // them.
                                                show->pickLesson(lessonNo, std::move(cards));
                                            })})
                   : EmptyView(),
               LessonPickerSheet::kDetents);
}

View RapidReviewView::sessionView(State& s) {
    const Show show = s.slideshow;
    const RapidReviewSlideshow& st = *show;
    // Null when the index is past the last card. The card is then left out rather than drawn from
    // an invalid reference.
    const Card* current = st.current();
    // Where the window is short the card stands beside its controls, the word and its meaning whole in view.
    return VStack({.spacing = VLSpacing::md}, {
        header(st),
        When(!st.hasPresetCards(), filterRow(show)),
        VStack({.spacing = VLSpacing::md}, {
            VStack({.spacing = 0}, {
                Spacer(0),
                When(current != nullptr, current ? card(show, *current) : EmptyView()),
                Spacer(0),
            })
                .frame({.maxHeight = infinity}),
            VStack({.spacing = VLSpacing::md}, {
                transport(show),
                optionsRow(show).modifier(vlTabBarClearance()),
            }),
        })
            .compactHeight({.spacing = VLSpacing::sm, .columns = 2})
            .frame({.maxHeight = infinity}),
    })
        .compactHeight({.spacing = VLSpacing::sm})
        .padding(Edges::vertical, 16)
        .compactHeight({.padding = VLSpacing::sm, .paddingEdges = Edges::vertical})
        .animation(VLMotion::cardSwap, st.index())
        .userActivity(VLActivity::rapid, true, [show](UserActivity& activity) {
            // The activity names the deck and records the shown card's key (empty with no card)
            // and its index.
            activity.title = "Lướt nhanh · " + show->deckTitle();
            activity.userInfo["itemKey"] = show->current() ? show->current()->itemKey : std::string();
            activity.userInfo["index"] = static_cast<std::int64_t>(show->index());
            activity.isEligibleForHandoff = true;
        })
        .focused(bind(s.focused))
        .onKeyPress({"space", "rightArrow", "leftArrow", "downArrow", "upArrow"}, {KeyPhase::down},
                    [show](const std::string& key, KeyPhase phase) {
                        // Space and the arrows act on key-down only, so holding one does not
                        // repeat it. The slideshow answers whether the key was its own.
                        return show->handleKey(key, phase) ? KeyPressResult::handled : KeyPressResult::ignored;
                    })
        .onKeyPress({"m"}, {KeyPhase::down, KeyPhase::repeat}, [show](const std::string& key, KeyPhase phase) {
            // "m" also acts on key repeat, so holding it keeps toggling the sound.
            return show->handleKey(key, phase) ? KeyPressResult::handled : KeyPressResult::ignored;
        })
        .accessibilityIdentifier("skim-session");
}

// The mark count appears from the first mark onward. The counter is one-based: index 0 of 12 cards
// reads "1/12".
View RapidReviewView::header(const RapidReviewSlideshow& st) {
    return HStack({
        Text(st.deckTitle())
            .font(VLType::captionSemibold)
            .foregroundStyle(VLColor::ink)
            .padding(Edges::horizontal, 16)
            .padding(Edges::vertical, 6)
            .modifier(vlGlassCard(VLGlass::still, infinity))
            .accessibilityIdentifier("skim-deck-title"),
        When(st.marked() >= 1, Label(std::to_string(st.marked()), "bookmark.fill")
                                   .font(VLType::captionSemibold)
                                   .foregroundStyle(VLColor::gold)
                                   .transition(Transition::scale(0.00001).combined(Transition::opacity()))
                                   .accessibilityIdentifier("skim-marked")),
        Spacer(),
        Text(std::to_string(st.index() + 1) + "/" + std::to_string(st.cards().size()))
            .font(VLType::captionSemibold)
            .foregroundStyle(VLColor::seal)
            .accessibilityIdentifier("skim-counter"),
    })
        .padding(Edges::horizontal);
}

View RapidReviewView::filterRow(const Show& show) {
    // The segments follow kAllKindFilters and show each filter's Vietnamese label.
    std::vector<std::pair<KindFilter, std::string>> options;
    for (KindFilter filter : RapidReviewSlideshow::kAllKindFilters)
        options.emplace_back(filter, std::string(RapidReviewSlideshow::label(filter)));
    // A lesson deck is on while it has a title. The lesson button then takes the accent colour,
    // and a close button appears that calls leaveLesson to return to the whole level's deck.
    const bool inLesson = show->lessonDeckTitle().has_value();
    return HStack({.spacing = VLSpacing::sm}, {
        Picker<KindFilter>("Loại thẻ",
                           Binding<KindFilter>{[show] { return show->kindFilter(); },
                                               [show](KindFilter filter) { show->setKindFilter(filter); }},
                           std::move(options))
            .pickerStyle(PickerStyle::segmented)
            .frame({.maxWidth = 300})
            .accessibilityIdentifier("skim-kind-filter"),
        Button(Label("Bài", "books.vertical")
                   .font(VLType::captionSemibold)
                   .lineLimit(1)
                   .frame({.minWidth = 44})
                   .foregroundStyle(inLesson ? VLColor::seal : VLColor::inkSubtle)
                   .padding(Edges::horizontal, 8)
                   .padding(Edges::vertical, 4)
                   .modifier(vlGlassCard(VLGlass::still, infinity)),
               [show] { show->setLessonPicker(true); })
            .buttonStyle(BuiltinButtonStyle::plain)
            .accessibilityIdentifier("skim-lesson-picker"),
        When(inLesson, Button(Image("xmark.circle.fill").foregroundStyle(VLColor::inkSubtle), [show] { show->leaveLesson(); })
                           .buttonStyle(BuiltinButtonStyle::plain)
                           .accessibilityLabel("Về deck cả level")),
    });
}

View RapidReviewView::card(const Show& show, const Card& shown) {
    const RapidReviewSlideshow& st = *show;
    // The card lifts once a drag goes past 4 points on either axis. This is well below the
    // 10-point minimum the drag gesture needs before it reports a change.
    const bool lifted = std::abs(st.dragX()) > 4 || std::abs(st.dragY()) > 4;
    // The identity joins the card's key with the filter's raw value, so changing the filter
    // replaces even the same card and plays the transition. The card enters from the trailing edge
    // and leaves to the leading edge. It tilts by dragX/40, so an 80-point drag tilts it by 2. A
    // press held for 0.35 s forwards each change of pressing to setHold.
    return rapidCard(show, shown)
        .id(shown.itemKey + "-" + std::string(RapidReviewSlideshow::rawValue(st.kindFilter())))
        .transition(Transition::asymmetric(Transition::move(Edge::trailing).combined(Transition::opacity()),
                                           Transition::move(Edge::leading).combined(Transition::opacity())))
        .offset(st.dragX(), st.dragY())
        .rotationEffect(st.dragX() / 40)
        .modifier(vlLift(lifted))
        .onDrag(10, [show](DragValue value) { show->dragChanged(value); }, [show](DragValue value) { show->dragEnded(value); })
        .onLongPressGesture(0.35, [] {}, [show](bool pressing) { show->setHold(pressing); }, 10)
        .opacity(st.holdPaused() ? 0.92 : 1)
        .overlay(badge(st), Alignment::top())
        .padding(Edges::horizontal)
        // The cap comes last so every layer inside takes the card's width, up to 640 points.
        .frame({.maxWidth = 640});
}

View RapidReviewView::rapidCard(const Show& show, const Card& shown) {
    const RapidReviewSlideshow& st = *show;
    // Only kanji cards read "KANJI"; every other kind reads "TỪ VỰNG".
    const std::string kind = shown.kind == CardKind::kanji ? "KANJI" : "TỪ VỰNG";
    // The icon follows the slideshow's state, running and not muted, not whether speech is
    // actually sounding.
    const bool speaking = st.running() && !st.muted();
    // The hold hint wins over both others. Without auto-flip, the hint asks for a tap to see the
    // meaning.
    std::string hint = st.holdPaused() ? "Đang giữ — thả để tiếp tục"
                       : st.autoFlip() ? "Giữ để dừng · vuốt ↓ cần ôn"
                                       : "Chạm xem nghĩa · vuốt ↓ cần ôn";
    // Hán-Việt shows only when it is present and not empty.
    const bool hasHanViet = shown.hanViet && !shown.hanViet->empty();
    // The picture shows only once the meaning is revealed and an address exists.
    const auto address = CardBack::pictureAddress(environment<AppModel>(), shown);
    // When reading and expression are equal, the reading line holds a single space, so the
    // expression keeps its place across cards.
    return VStack({.spacing = VLSpacing::md}, {
        progressBar(st),
        HStack({
            Text(kind + " · #" + std::to_string(st.index() + 1)).font(VLType::micro.bold()).foregroundStyle(VLColor::inkSubtle),
            Spacer(),
            When(speaking, Image("speaker.wave.3.fill")
                               .foregroundStyle(VLColor::seal)
                               .symbolEffect(mod::SymbolEffectKind::variableColorIterative)
                               .transition(Transition::opacity())
                               .accessibilityIdentifier("skim-speaking")),
        }),
        Spacer(0),
        Text(shown.reading == shown.expression ? " " : shown.reading).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle),
        Text(shown.expression)
            .font(Font::system(44, Weight::medium, FontDesign::serif))
            .foregroundStyle(VLColor::ink)
            .minimumScaleFactor(0.5)
            .frame({.maxWidth = infinity})  // the whole line to fit in before shrinking
            .accessibilityIdentifier("skim-expression"),
        When(st.revealed() && address.has_value(), address ? picture(*address) : EmptyView()),
        Either(st.revealed(),
               VStack({.spacing = VLSpacing::xs}, {
                   Text(shown.meaning).font(VLType::lead).foregroundStyle(VLColor::ink).multilineTextAlignment(TextAlignment::center),
                   When(hasHanViet, Text("Hán-Việt: " + shown.hanViet.value_or("")).font(VLType::note).foregroundStyle(VLColor::inkSubtle)),
               })
                   .transition(Transition::opacity().combined(Transition::move(Edge::bottom)))
                   .accessibilityIdentifier("skim-meaning"),
               Text(hint).font(VLType::caption).foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("skim-hint")),
        Spacer(0),
    })
        .compactHeight({.spacing = VLSpacing::xs})
        .padding(24)
        .compactHeight({.padding = VLSpacing::md})
        .frame({.maxWidth = infinity, .minHeight = 360})
        .compactHeight({.minHeight = 0})
        .modifier(vlPaperCard(VLRadius::card))
        .contentShape(Rectangle())
        .onTapGesture([show] { show->tapCard(); })
        .accessibilityIdentifier("skim-card");
}

// Nothing shows while the picture loads or after it failed: the meaning keeps its place.
View RapidReviewView::picture(const std::string& address) {
    return AsyncImage(address,
                      [address](ImagePhase phase) {
                          // Any phase but success, loading or failed, draws nothing.
                          if (phase != ImagePhase::success) return EmptyView();
                          return ImageFile(address).frame({.height = 120, .maxWidth = infinity});
                      })
        .frame({.maxWidth = infinity, .maxHeight = 120})
        .compactHeight({.hidden = true})  // the word and its meaning keep the short window's height
        .clipShape(RoundedRectangle(VLRadius::control))
        .transition(Transition::scale(0.96).combined(Transition::opacity()))
        .accessibilityIdentifier("skim-picture");
}

// The fill's width is progress() times the bar's width: 1.75 s into a 3.5 s tempo draws half the
// bar.
View RapidReviewView::progressBar(const RapidReviewSlideshow& st) {
    return ZStack(Alignment::leading(), {
        Fill(Capsule(), VLColor::inkSubtle.opacity(0.25)).frame({.height = 3, .maxWidth = infinity}),
        Fill(Capsule(), VLColor::seal).frame(std::nullopt, 3).relativeWidth(st.progress()).accessibilityIdentifier("skim-bar"),
    })
        .frame({.height = 3, .maxWidth = infinity});
}

View RapidReviewView::badge(const RapidReviewSlideshow& st) {
    // A drag previews its mark from 50 points on, before the 90 points past which releasing
    // actually marks. Down means needs review and up means known, and a drag outranks the flash of
    // a mark just made.
    if (st.dragY() > 50) return markBadge("Cần ôn ↓", VLColor::sakura);
    if (st.dragY() < -50) return markBadge("Thuộc rồi ↑", VLColor::matcha);
    // After a mark, the flash shows until the slideshow clears markFlash.
    if (st.markFlash() == Mark::needsReview) return markBadge("Đã thêm vào ôn tập", VLColor::sakura);
    if (st.markFlash() == Mark::known) return markBadge("Đã đánh dấu thuộc", VLColor::matcha);
    return EmptyView();
}

View RapidReviewView::markBadge(const std::string& text, const Color& color) {
    return Text(text)
        .font(VLType::caption.bold())
        .foregroundStyle(color)
        .padding(Edges::horizontal, 16)
        .padding(Edges::vertical, 6)
        .background(ZStack({Fill(Capsule(), color.opacity(0.15)), StrokeBorder(Capsule(), color.opacity(0.5), 1)}))
        .transition(Transition::opacity())
        .accessibilityIdentifier("skim-badge");
}

View RapidReviewView::transport(const Show& show) {
    // Running is false while held, so a held card offers "Tiếp tục", not "Tạm dừng".
    const bool running = show->running();
    return HStack({.spacing = VLSpacing::xl}, {
        Button(Image("backward.fill").font(Font::system(20)), [show] { show->back(); })
            .accessibilityLabel("Thẻ trước")
            .disabled(show->index() == 0)
            .accessibilityIdentifier("skim-previous"),
        Button(playControl(*show), [show] { show->togglePlay(); })
            .accessibilityLabel(running ? "Tạm dừng" : "Tiếp tục")
            .accessibilityIdentifier("skim-play"),
        Button(Image("forward.fill").font(Font::system(20)), [show] { show->advance(); })
            .accessibilityLabel("Thẻ tiếp theo")
            .accessibilityIdentifier("skim-next"),
    })
        .buttonStyle(VLTactileButtonStyle{})
        .foregroundStyle(VLColor::ink);
}

// The ring traces the same progress as the bar. It is turned by -90 so it starts at the top and
// runs clockwise.
View RapidReviewView::playControl(const RapidReviewSlideshow& st) {
    const bool running = st.running();
    return ZStack({
        Stroke(Circle(), VLColor::inkSubtle.opacity(0.25), {.lineWidth = 3}).frame(64, 64),
        Stroke(Circle().trim(0, st.progress()), VLColor::seal, {.lineWidth = 3, .lineCap = LineCap::round})
            .frame(64, 64)
            .rotationEffect(-90)
            .accessibilityIdentifier("skim-ring"),
        Image(running ? "pause.fill" : "play.fill").font(Font::system(22)).symbolEffect(mod::SymbolEffectKind::replace),
    })
        .frame(64, 64)
        .foregroundStyle(running ? VLColor::ink : VLColor::seal);
}

View RapidReviewView::optionsRow(const Show& show) {
    std::vector<View> chips;
    // One chip for each preset tempo, in kTempos order, each identified by its label.
    for (double tempo : RapidReviewSlideshow::kTempos) chips.push_back(tempoChip(show, tempo).id(speedLabel(tempo)));
    const bool muted = show->muted();
    // The loop button reports itself selected while the loop is on, and as a toggle otherwise.
    return VStack({.spacing = VLSpacing::sm}, {
        HStack({.spacing = VLSpacing::sm}, {
            // A short caption beside a greedy row: its own width, so it neither wraps nor shrinks.
            Text("Nhịp").font(VLType::microSemibold).foregroundStyle(VLColor::inkSubtle).lineLimit(1)
                .frame({.minWidth = 28}),
            ScrollView({HStack({.spacing = VLSpacing::sm}, std::move(chips))}, Axes::horizontal),
            Spacer(),
            Button(Image("repeat").foregroundStyle(show->loop() ? VLColor::seal : VLColor::inkSubtle), [show] { show->toggleLoop(); })
                .buttonStyle(BuiltinButtonStyle::plain)
                .accessibilityLabel("Lặp lại bộ thẻ")
                .accessibilityAddTraits(show->loop() ? AccessibilityTraits::isSelected : AccessibilityTraits::isToggle)
                .accessibilityIdentifier("skim-loop"),
        }),
        HStack({.spacing = VLSpacing::md}, {
            Toggle("Tự lật nghĩa", "rectangle.portrait.rotate", Binding<bool>{[show] { return show->autoFlip(); }, [show](bool on) { show->setAutoFlip(on); }})
                .font(VLType::caption)
                .tint(VLColor::seal)
                .fixedSize()  // its label on one line
                .accessibilityIdentifier("skim-autoflip"),
            Spacer(),
            // Where the window is short the card stands beside these controls: the sound button shows its
            // symbol alone, so the auto-flip toggle keeps its label on one line beside it.
            Button(HStack({.spacing = VLSpacing::xs}, {
                       Image(muted ? "speaker.slash" : "speaker.wave.2"),
                       Text(muted ? "Bật tiếng" : "Tắt tiếng").compactHeight({.hidden = true}),
                   })
                       .font(VLType::caption)
                       .foregroundStyle(muted ? VLColor::inkSubtle : VLColor::ink),
                   [show] { show->toggleMute(); })
                .buttonStyle(BuiltinButtonStyle::plain)
                .accessibilityLabel(muted ? "Bật tiếng" : "Tắt tiếng")
                .accessibilityIdentifier("skim-sound"),
        }),
    })
        .padding(Edges::horizontal, 24)
        .compactHeight({.padding = VLSpacing::sm, .paddingEdges = Edges::horizontal});
}

View RapidReviewView::tempoChip(const Show& show, double tempo) {
    // Exact equality: a stored tempo outside kTempos, such as 4, is still a valid tempo but
    // selects no chip.
    const bool selected = tempo == show->interval();
    // As wide as the 44-point target it stands in, so the chips keep even gaps.
    return Button(vlChip(Text(speedLabel(tempo)).font(VLType::captionSemibold).lineLimit(1),
                         {.look = VLChipStyle::Look::choice, .selected = selected, .vertical = 5, .minWidth = 28}),
                  [show, tempo] { show->chooseTempo(tempo); })
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityAddTraits(selected ? AccessibilityTraits::isSelected : AccessibilityTraits::isToggle)
        .accessibilityIdentifier("skim-tempo-" + speedLabel(tempo));
}

View RapidReviewView::emptyView(const RapidReviewSlideshow& st, const std::string& level) {
    // Names the active filter's label and the level, so the learner sees what left the deck empty.
    return ContentUnavailableView("Không có thẻ", "rectangle.stack",
                                  "Bộ lọc " + std::string(RapidReviewSlideshow::label(st.kindFilter())) +
                                      " không có thẻ nào trong deck " + level + ".");
}

View RapidReviewView::finishView(const Show& show) {
    const RapidReviewSlideshow& st = *show;
    // The total counts every card of the pass. The marked line shows from one mark on. "Lướt lại"
    // calls replay to start the pass again.
    return VStack({.spacing = VLSpacing::xl}, {
        Spacer(),
        Text("完走")
            .font(Font::system(40, Weight::bold, FontDesign::serif))
            .foregroundStyle(VLColor::seal)
            .padding(16)
            .overlay(StrokeBorder(RoundedRectangle(VLRadius::stamp), VLColor::seal, 3))
            .rotationEffect(-4)
            .accessibilityIdentifier("skim-stamp"),
        Text("Đã lướt hết " + std::to_string(st.cards().size()) + " thẻ").font(VLType::title).foregroundStyle(VLColor::ink),
        When(st.marked() >= 1, Label(std::to_string(st.marked()) + " thẻ đã vào hàng đợi ôn tập", "bookmark.fill")
                                   .font(VLType::captionSemibold)
                                   .foregroundStyle(VLColor::gold)),
        Text("Nghe + nhìn liên tục giúp hình thành phản xạ nhận diện — ôn sâu vẫn qua Ôn tập.")
            .font(VLType::caption)
            .foregroundStyle(VLColor::inkSubtle)
            .multilineTextAlignment(TextAlignment::center),
        Button("Lướt lại", [show] { show->replay(); }).modifier(vlPrimaryButton())
            .accessibilityIdentifier("skim-replay"),
        Spacer(),
    })
        .padding(24);
}

}  // namespace velmarin
