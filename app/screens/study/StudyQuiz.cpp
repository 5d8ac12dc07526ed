// StudyView, the quiz: in quiz mode the reviewing view asks for the current card's meaning: the
// expression on a paper card, and the meanings the store dealt as answer rows that show, once one is
// picked, which was right. The store grades the pick and moves on 0.85 s later.
#include "models/CurrentTime.h"
#include "screens/study/StudyView.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

View StudyView::quizBody(const Card& card) const {
    const StudyView self = *this;
    // The reading line appears only when the reading exists and differs from the expression, so a
    // kana-only word is not shown twice.
    const bool showReading = !card.reading.empty() && card.reading != card.expression;
    // Speech falls back to the expression when the card has no reading.
    const std::string spoken = card.reading.empty() ? card.expression : card.reading;
    View question = VStack({.spacing = VLSpacing::sm}, {
                        Text(card.expression)
                            .font(Font::system(44, Weight::medium, FontDesign::serif))
                            .foregroundStyle(VLColor::ink)
                            .accessibilityIdentifier("quiz-expression"),
                        When(showReading, Text(card.reading).font(VLType::body).foregroundStyle(VLColor::inkSubtle)),
                        Button(Label("Nghe", "speaker.wave.2.fill")
                                   .font(VLType::microMedium)
                                   .foregroundStyle(VLColor::action),
                               [spoken, speech = environmentIf<JapaneseTTS>()] {
                                   // Without a synthesiser in the environment, the listen button
                                   // does nothing.
                                   if (speech) speech->speak(spoken, JapaneseTTS::kStandardRate);
                               })
                            .buttonStyle(BuiltinButtonStyle::plain)
                            .accessibilityLabel("Nghe " + card.expression)
                            .accessibilityIdentifier("quiz-listen"),
                        Text("Chọn nghĩa đúng").font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                    })
                        .frame({.maxWidth = infinity})
                        .padding(Edges::vertical, 24)
                        .modifier(vlPaperCard(VLRadius::card))
                        .frameMaxWidth(560)
                        .padding(Edges::horizontal);

    // Rows follow the store's dealt order, and each row's index is the position sent back when it
    // is picked.
    const auto& options = store->quizOptions();
    // After a pick every row is disabled, so a second pick cannot reach the store while the result
    // shows.
    const bool picked = store->quizPicked().has_value();
    std::vector<View> rows;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto position = static_cast<std::int64_t>(i);
        // Row state is worked out afresh each render from the store's pick, so the highlighting
        // follows the store alone.
        rows.push_back(View(OMROptionRow{.index = static_cast<int>(i),
                                         .text = options[i],
                                         .state = quizOptionState(position, options[i], card),
                                         .action = [self, position] { self.pickQuizOption(position); }})
                           .disabled(picked)
                           .accessibilityIdentifier("quiz-option-" + std::to_string(i))
                           .id(std::to_string(i)));
    }
    return Group({
        std::move(question),
        VStack({.spacing = VLSpacing::sm}, std::move(rows)).frameMaxWidth(560).padding(Edges::horizontal),
    });
}

OMROptionRow::State StudyView::quizOptionState(std::int64_t position, const std::string& text, const Card& card) const {
    // Correctness is text equality with the card's meaning, so any option whose text matches the
    // meaning is marked right.
    return answeredOptionState(store->quizPicked(), position, text == card.meaning);
}

// The pick is passed the current wall time, and the store grades it and moves on.
void StudyView::pickQuizOption(std::int64_t position) const { store->pickQuizOption(position, currentWallTime()); }

}  // namespace velmarin
