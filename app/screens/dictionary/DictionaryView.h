#pragma once
// DictionaryView: the dictionary section ("Tra cứu"): a search field, the kind picker (vocabulary,
// kanji, grammar) and the level chips, over a lazy column of result cards. Its rules and state live in
// DictionarySearch, which it shows and drives. A vocabulary card expands in place (pitch line and
// collocations), a kanji card pushes KanjiDetailView, every card saves, shares and drags its text.
// A failed search says why, in Vietnamese, with "Thử lại" (which searches again); an empty query shows
// the idle placeholder.
// Thread safety: main actor only.

#include <memory>
#include <optional>
#include <string>

#include "screens/dictionary/DictionarySearch.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;
class JapaneseTTS;

struct DictionaryView {
    struct State : ScreenLifetime {
        std::shared_ptr<DictionarySearch> search;
    };

    ui::View body(State& s) const;

private:
    static ui::View levelChip(const ScreenLifetime& screen, DictionarySearch& search, const std::optional<std::string>& level, const std::string& label);
    static ui::View vocabRow(const ScreenLifetime& screen, DictionarySearch& search, AppModel& app, JapaneseTTS* voice, const VocabDTO& v);
    static ui::View collocationSection(const DictionarySearch& search, JapaneseTTS* voice, const VocabDTO& v);
    static ui::View kanjiRow(AppModel& app, const KanjiDTO& k);
    static ui::View grammarRow(AppModel& app, const GrammarDTO& g);
    static ui::View saveButton(AppModel& app, const DictionarySearch::SaveArguments& item);
    static ui::View jlptChip(const std::string& level);
    static ui::View resultCard(ui::View content);
    static ui::View shareable(ui::View card, const std::string& text);
};

}  // namespace velmarin
