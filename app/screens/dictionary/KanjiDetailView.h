#pragma once
// KanjiDetailView: the screen of one kanji, built wholly from the KanjiDTO it is given (no server call,
// no file, no store): the hero (character, "JLPT …" and "n nét" chips, Hán-Việt, On and Kun readings
// joined by "・", the meaning in the learner's gloss language), the stroke-order animation with
// "Vẽ lại" (or "Chưa có sơ đồ nét viết." when no address can be formed), the structure formula, the
// radical breakdown ("?" for a piece without a character) and the first eight related words, each
// spoken when tapped. The toolbar shares shareText. Pushed by the dictionary's kanji cards; the lesson
// workspace shows it in a sheet with its own navigation stack.
// Thread safety: main actor only.

#include <string>

#include "api/SearchDTOs.h"
#include "ui/Views.h"

namespace velmarin {

struct KanjiDetailView {
    KanjiDTO kanji{};

    struct State {
        int replay = 0;  // handed to the stroke-order view; "Vẽ lại" adds one
    };

    static constexpr std::size_t kRelatedShown = 8;

    ui::View body(State& s) const;

    // The character, "· " Hán-Việt, "— " meaning and "(" formula ")", each piece only when it has text.
    static std::string shareText(const KanjiDTO& kanji, const std::string& lang);

private:
    ui::View hero(const std::string& lang) const;
    static ui::View chip(std::string text, const ui::Color& color);
    static ui::View reading(std::string label, std::string value);
    ui::View strokeOrder(State& s, const std::optional<std::string>& url) const;
    ui::View breakdown() const;
    ui::View related(const std::vector<RelatedWordDTO>& words) const;
};

}  // namespace velmarin
