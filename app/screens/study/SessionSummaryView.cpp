/*
 * Draws the end-of-session screen from the study store: cards done, minutes and accuracy as three
 * stats, then a grade distribution bar with a legend, then two buttons. accuracy and accuracyLabel
 * turn the store's ratings into the percentage; distribution counts each grade in kAllRatings
 * order. Continue goes through continueWithNewDeck, which guards on State::continuing and runs the
 * deck load through the screen lifetime before starting a flashcard session on the same store.
 * Home resets the store directly.
 */
#include "screens/study/SessionSummaryView.h"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.h"
#include "models/CurrentTime.h"
#include "runtime/Task.h"
#include "screens/study/RatingBar.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

int SessionSummaryView::accuracy(const std::vector<Rating>& ratings) {
    if (ratings.empty()) return 0;
    // Every grade except again counts as remembered, so hard counts just like easy.
    const auto remembered = std::count_if(ratings.begin(), ratings.end(), [](Rating r) { return r != Rating::again; });
    // Three remembered of seven: 300 / 7 = 42.86, rounded to 43. One of eight: 12.5, rounded away
    // from zero to 13.
    return static_cast<int>(std::lround(static_cast<double>(remembered) * 100.0 / static_cast<double>(ratings.size())));
}

std::string SessionSummaryView::accuracyLabel(const std::vector<Rating>& ratings) {
    // No grades shows a dash instead of the "0%" that accuracy would give.
    return ratings.empty() ? "—" : std::to_string(accuracy(ratings)) + "%";
}

View SessionSummaryView::body(State& s) const {
    // The button closures capture this copy by value, so they carry the store pointer with them
    // rather than the view.
    const SessionSummaryView self = *this;
    AppModel& app = environment<AppModel>();
    auto buttonText = [](const std::string& text) {
        return Text(text).font(VLType::bodySemibold).frame({.maxWidth = infinity}).padding(Edges::vertical, 10);
    };
    return ScrollView({
        VStack({.spacing = VLSpacing::xl}, {
            Spacer(24),
            stamp(),
            VStack({.spacing = VLSpacing::xs}, {
                Text("Hoàn thành phiên ôn tập")
                    .font(Font::system(24, Weight::semibold, FontDesign::serif))
                    .foregroundStyle(VLColor::ink),
                Text("Từng nét chữ ghi sâu, mỗi ngày một bước vững vàng.")
                    .font(VLType::caption)
                    .foregroundStyle(VLColor::inkSubtle),
            }),
            HStack({.spacing = VLSpacing::md}, {
                stat(std::to_string(store->doneCount()), "THẺ ĐÃ ÔN").accessibilityIdentifier("summary-done"),
                stat(std::to_string(store->elapsedMinutes()), "PHÚT").accessibilityIdentifier("summary-minutes"),
                stat(accuracyLabel(store->ratings()), "ĐỘ CHÍNH XÁC").accessibilityIdentifier("summary-accuracy"),
            }),
            distribution(),
            Button(buttonText("Tiếp tục bộ thẻ mới"), [self, &s, &app] { self.continueWithNewDeck(s, app); })
                .modifier(vlPrimaryButton())
                .accessibilityIdentifier("summary-continue"),
            Button(buttonText("Về trang chủ"), [studied = store] { studied->reset(); })
                .modifier(vlGlassButton())
                .accessibilityIdentifier("summary-home"),
            Spacer(24),
        })
            .frame({.maxWidth = 560})
            .frame({.maxWidth = infinity})
            .padding(Edges::horizontal, 24),
    });
}

View SessionSummaryView::stamp() {
    return Text("完了")
        .font(Font::system(44, Weight::bold, FontDesign::serif))
        .foregroundStyle(VLColor::seal)
        .padding(16)
        .overlay(StrokeBorder(RoundedRectangle(VLRadius::stamp), VLColor::seal, 3))
        .overlay(VStack({StrokeBorder(RoundedRectangle(4), VLColor::seal, 1)}).padding(3))
        .rotationEffect(-5);
}

View SessionSummaryView::stat(const std::string& value, const std::string& caption) {
    return VStack({.spacing = VLSpacing::xs}, {
               Text(value).font(Font::system(26, Weight::bold, FontDesign::serif)).foregroundStyle(VLColor::seal),
               Text(caption).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
           })
        .frame({.maxWidth = infinity})
        .padding(Edges::vertical, 16)
        .background(Fill(RoundedRectangle(VLRadius::control), VLColor::surface));
}

// The bar gives each grade a width in proportion to its count. The UI layer offers no reading of the
// width a view is given, so a grade's segment is drawn as one equal, growing cell per grade given:
// the cells share the bar's width equally, and a grade's cells stand together.
View SessionSummaryView::distribution() const {
    const auto& ratings = store->ratings();
    std::vector<View> cells, legend;
    for (Rating rating : kAllRatings) {
        const auto count = std::count(ratings.begin(), ratings.end(), rating);
        // A grade never given adds neither cells nor a legend entry.
        if (count == 0) continue;
        // A 2-point clear gap goes between grade groups, never before the first. Again once and
        // good twice gives: again cell, gap, good cell, good cell.
        if (!cells.empty()) cells.push_back(Fill(Rectangle(), Color::clear()).frame(2, 8));
        // One growing cell per grade given, so each group's share of the width equals its share of
        // the ratings.
        for (std::int64_t i = 0; i < count; ++i) cells.push_back(Fill(Rectangle(), ratingColor(rating)).frame({.height = 8}));
        legend.push_back(HStack({.spacing = VLSpacing::xs}, {
                             Fill(Circle(), ratingColor(rating)).frame(8, 8),
                             Text(std::string(label(rating)) + " " + std::to_string(count))
                                 .font(VLType::caption)
                                 .foregroundStyle(VLColor::ink),
                         })
                             .id(std::string(caseName(rating))));
    }
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
               Text("Phân bổ đánh giá thẻ").font(VLType::captionSemibold).foregroundStyle(VLColor::inkSubtle),
               // As wide as it is given (its cells grow) and as high as its cells, 8 points.
               HStack({.spacing = 0}, std::move(cells))
                   .clipShape(Capsule())
                   .accessibilityIdentifier("summary-bar"),
               HStack({.spacing = VLSpacing::lg}, std::move(legend)).accessibilityIdentifier("summary-legend"),
           })
        .padding(16)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .background(Fill(RoundedRectangle(VLRadius::card), VLColor::surface));
}

void SessionSummaryView::continueWithNewDeck(State& s, AppModel& app) const {
    // A press while the load is in flight returns at once, so at most one continue load runs from
    // this state.
    if (s.continuing) return;
    s.continuing = true;
    // The summary gone means the store moved on ("Về trang chủ", another start) or the screen went
    // away with it: the deck is the model's, the session is not started.
    s.run(app.shared_from_this(), app.loadDeck(), [model = &app, store = store] {
        // The session uses the due queue ordered at the current wall time and is always flashcard
        // mode, whatever mode the picker held.
        store->start(model->dueQueue().ordered(currentWallTime()), StudyStore::Mode::flashcard);
    });
}

}  // namespace velmarin
