// StudyView, the reviewing view: what the screen shows while its store is reviewing: the header (close,
// deck title, count), the progress bar and the current card: a two-faced flashcard that turns when
// revealed and is graded by the rating bar, the digit keys or a swipe, or in quiz mode the question.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.h"
#include "models/CurrentTime.h"
#include "runtime/MainActor.h"
#include "screens/study/CardMotion.h"
#include "screens/study/StudyView.h"
#include "shell/components/CardFace.h"
#include "screens/study/RatingBar.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"
#include "shell/flow/AppSection.h"

namespace velmarin {

using namespace ui;

namespace {

View hiddenShortcut(const std::string& key, std::function<void()> action) {
    return Button("", std::move(action)).keyboardShortcut(key).opacity(0).accessibilityHidden(true);
}

std::string ratingKey(Rating rating) { return std::to_string(rawValue(rating)); }

// The card's two faces stacked, the back turned away; the face the card's angle shows is opaque.
struct Faces {
    const Card& card;
    std::int64_t index = 0;
    bool back = false;       // the card turned to its back
    bool backBuilt = false;  // the back drawn already (else an empty stand-in until it is needed)
    std::optional<std::string> sealNS{};
};

View faces(Faces f) {
    return ZStack({
        View(CardFace{.card = f.card, .revealed = false, .index = f.index, .sealNS = std::move(f.sealNS)})
            .opacity(f.back ? 0 : 1)
            .accessibilityIdentifier("card-front"),
        (f.backBuilt ? View(CardFace{.card = f.card, .revealed = true, .index = f.index}) : VStack({}))
            .rotation3DEffect(180, 0, 1, 0, 1)
            .opacity(f.back ? 1 : 0)
            .accessibilityIdentifier("card-back-face"),
    });
}

}  // namespace

View StudyView::session(State& s, AppModel& app, bool revealed) const {
    const Card* card = store->current();
    const auto done = static_cast<double>(store->doneCount());
    const auto total = static_cast<double>(store->doneCount() + store->remaining());
    return VStack({.spacing = VLSpacing::md}, {
               header(s, app),
               // Where the window is short the header's count tells the progress and the card takes the bar's height.
               ProgressView(done, total)
                   .tint(VLColor::seal)
                   .padding(Edges::horizontal)
                   .compactHeight({.hidden = true})
                   .accessibilityIdentifier("study-progress"),
               When(card != nullptr, card ? turn(s, *card, revealed) : EmptyView()),
           })
        .compactHeight({.spacing = VLSpacing::sm})
        .background(hiddenShortcuts(s, revealed))
        .padding(Edges::vertical, 16)
        .compactHeight({.padding = VLSpacing::sm, .paddingEdges = Edges::vertical})
        .onDisappear([self = *this, &s] { self.autoPlay(s).disappeared(); })
        .animation(VLMotion::cardSwap, store->doneCount())
        .sensoryFeedback(Feedback::impact(Feedback::Flexibility::soft, 1.0), store->doneCount())
        .userActivity(VLActivity::study, true, [studied = store, level = app.selectedLevel()](UserActivity& activity) {
            activity = StudyView::activity(level, studied->current());
        });
}

View StudyView::header(State& s, AppModel& app) const {
    const StudyView self = *this;
    const std::int64_t done = store->doneCount();
    return HStack({
               Button(Image("xmark")
                          .font(VLType::captionSemibold)
                          .foregroundStyle(VLColor::inkSubtle)
                          .frame(30, 30)
                          .modifier(vlGlassCard(VLGlass::still, infinity)),
                      [self, &s] { self.close(s); })
                   .buttonStyle(BuiltinButtonStyle::plain)
                   .accessibilityLabel("Kết thúc phiên")
                   .accessibilityIdentifier("study-close"),
               Text(s.lessonTitle.value_or("JLPT " + app.selectedLevel() + " • Từ vựng"))
                   .font(VLType::caption)
                   .foregroundStyle(VLColor::inkSubtle)
                   .accessibilityIdentifier("study-title"),
               Spacer(),
               When(store->mode() == StudyStore::Mode::flashcard, autoPlayButton(s)),
               Text(std::to_string(done) + "/" + std::to_string(done + store->remaining()) + " thẻ")
                   .font(VLType::captionSemibold)
                   .foregroundStyle(VLColor::seal)
                   .accessibilityIdentifier("study-count"),
           })
        .padding(Edges::horizontal);
}

// The card's region and, once the card is turned, its rating strip, as one view keyed by the card.
// Under it waits the next card as it will first stand (its region alone, front up, no strip), which the
// rating keys of a turned card bring on at once, before the page server answers (`upcoming`). It waits
// from the card's arrival, so turning the card changes only which keys bring it on.
View StudyView::turn(State& s, const Card& card, bool revealed) const {
    const bool quiz = store->mode() == StudyStore::Mode::quiz;
    View shown = VStack({.spacing = VLSpacing::md}, {
                     cardRegion(quiz ? VStack({.spacing = VLSpacing::md}, {quizBody(card)}).id(card.itemKey).transition(vlCard())
                                     : cardStack(s, card)),
                     When(revealed, revealed ? ratingStrip(s, card) : EmptyView()),
                 })
                     .compactHeight({.spacing = VLSpacing::sm})
                     .id(card.itemKey);
    const Card* next = store->upcoming();
    if (quiz || !next || next->itemKey == card.itemKey) return shown;
    std::vector<std::string> keys;
    if (revealed)
        for (Rating rating : kAllRatings) keys.push_back(ratingKey(rating));
    View following = VStack({.spacing = VLSpacing::md}, {cardRegion(upcomingCard(*next, store->doneCount() + 2))})
                         .compactHeight({.spacing = VLSpacing::sm})
                         .id(next->itemKey);
    return shown.upcoming(std::move(following), std::move(keys));
}

// The card's region takes the height the header and the rating strip leave, and scrolls when the card
// is taller than that (a short window, a phone held sideways, a long back): the close button above it
// and the rating strip below it stay in view, never under the card.
View StudyView::cardRegion(View shown) {
    return ScrollView({std::move(shown).frame({.maxWidth = infinity})})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityIdentifier("study-card-region");
}

View StudyView::ratingStrip(State& s, const Card& card) const {
    if (store->mode() == StudyStore::Mode::quiz) return EmptyView();
    const StudyView self = *this;
    return View(RatingBar{.previews = store->intervalPreviews(card, currentWallTime()),
                          .compact = true,
                          .onRate = [self, &s](Rating rating) { self.rate(s, rating); }})
        .frameMaxWidth(640)
        .padding(Edges::horizontal, 8)
        .transition(vlRise());
}

// Two faces of one card stacked; the stack turns by flipAngle and the face its angle shows is opaque.
// The back stands empty until kBackFaceLater after the card appeared, or until it turns.
View StudyView::cardStack(State& s, const Card& card) const {
    const StudyView self = *this;
    const bool back = showsBackFace(s.flipAngle);
    const std::int64_t index = store->doneCount() + 1;
    const bool reduceMotion = environment().reduceMotion;
    const bool backBuilt = back || s.backBuiltFor == card.itemKey;
    return faces({.card = card, .index = index, .back = back, .backBuilt = backBuilt,
                  .sealNS = reduceMotion ? std::nullopt : std::optional<std::string>(s.sealNS)})
        .frameMaxWidth(640)
        .padding(Edges::horizontal)
        .rotation3DEffect(s.flipAngle, 0, 1, 0, 0.6)
        .offset(s.dragX, 0)
        .rotationEffect(s.dragX / 45)
        .modifier(vlLift(std::abs(s.dragX) > 4))
        .id(card.itemKey)
        .transition(vlCard())
        .onTapGesture([studied = store] { studied->reveal(); })
        .onDrag(
            10,
            [&s](DragValue drag) {
                // A mostly vertical drag leaves the card where it is.
                if (std::abs(drag.translationX) > std::abs(drag.translationY)) s.dragX = drag.translationX;
            },
            [self, &s](DragValue drag) { self.swipeEnded(s, drag.translationX, drag.translationY); })
        .sensoryFeedback(Feedback::selection(), s.flipAngle)
        .onAppear([&s, key = card.itemKey] {
            s.backLater.cancel();
            s.backLater = runtime::MainActor::after(kBackFaceLater, s.guarded([&s, key] { s.backBuiltFor = key; }));
        })
        .accessibilityIdentifier("study-card");
}

// The card a rating brings on, as it first stands: unturned, its back not yet built.
View StudyView::upcomingCard(const Card& next, std::int64_t index) {
    return faces({.card = next, .index = index}).frameMaxWidth(640).padding(Edges::horizontal).id(next.itemKey).transition(vlCard());
}

View StudyView::autoPlayButton(State& s) const {
    const StudyView self = *this;
    const bool on = autoPlay(s).autoPlay();
    return Button(Label(on ? "Dừng" : "Tự động", on ? "pause.fill" : "play.circle")
                      .font(VLType::captionSemibold)
                      .foregroundStyle(on ? VLColor::seal : VLColor::inkSubtle),
                  [self, &s] { self.autoPlay(s).toggleAuto(); })
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityIdentifier("study-autoplay");
}

// Keys without a visible button: space turns an unrevealed card, the digits grade a revealed one (the
// rating bar carries them too; a key press runs one button only) or pick a quiz option until one is.
View StudyView::hiddenShortcuts(State& s, bool revealed) const {
    const StudyView self = *this;
    std::vector<View> keys;
    if (store->mode() == StudyStore::Mode::flashcard) {
        if (!revealed) {
            keys.push_back(hiddenShortcut("space", [studied = store] { studied->reveal(); }));
        } else {
            for (Rating rating : kAllRatings)
                keys.push_back(hiddenShortcut(ratingKey(rating), [self, &s, rating] { self.rate(s, rating); }));
        }
    } else if (!store->quizPicked()) {
        for (std::size_t i = 0; i < store->quizOptions().size(); ++i) {
            const auto position = static_cast<std::int64_t>(i);
            keys.push_back(hiddenShortcut(std::to_string(i + 1), [self, position] { self.pickQuizOption(position); }));
        }
    }
    return Group(std::move(keys));
}

void StudyView::rate(State& s, Rating rating) const {
    store->rate(rating, currentWallTime());
    withAnimation(Animation::easeInOut(0.25), [&s] { s.flipAngle = 0; });
}

// A swipe grades through the store directly; the card turns back with the next card's arrival.
void StudyView::swipeEnded(State& s, double dx, double dy) const {
    if (auto grade = classifySwipe(dx, dy, store->phase() == StudyStore::Phase::reviewing(StudyStore::Phase::Side::answer)))
        store->rate(*grade, currentWallTime());
    withAnimation(Animation::spring(0.3, 1.0, 0), [&s] { s.dragX = 0; });
}

void StudyView::close(State& s) const {
    autoPlay(s).stopAuto();
    store->reset();
    s.flipAngle = 0;
    s.dragX = 0;
}

}  // namespace velmarin
