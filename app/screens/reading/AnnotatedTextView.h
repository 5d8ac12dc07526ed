#pragma once
// AnnotatedTextView: the word look-up sheet of a Japanese text ("Tra từ trong bài"): the text as the
// server cuts it into tokens, each a chip with its reading above it, kanji in the seal colour; a tapped
// chip opens its detail card (reading, root form, Hán-Việt, level, meaning), with a speak button and the
// save toggle of the learner's saved words; a legend of the chip colours. Annotated once per
// presentation and again from "Thử lại"; its rules and state live in WordLookup. Speech started here
// goes on after the sheet is dismissed.
// Thread safety: main actor only.

#include <memory>
#include <string>

#include "reading/WordLookup.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct AnnotatedTextView {
    std::string text{};

    struct State : ScreenLifetime {
        std::shared_ptr<WordLookup> lookup;
    };

    ui::View body(State& s) const;

private:
    static ui::View header(const WordLookup& lookup);
    static ui::View tokenChip(WordLookup& lookup, const AnnotatedTokenDTO& token, std::size_t index);
    static ui::View detailCard(WordLookup& lookup, AppModel& app, const AnnotatedTokenDTO& token);
    static ui::View saveButton(AppModel& app, const AnnotatedTokenDTO& token);
    static ui::View legend();
};

}  // namespace velmarin
