#pragma once
// SavedItemsView: the saved section ("Đã lưu"): the learner's saved vocabulary, kanji and grammar from
// AppModel::savedItems, filtered by kind with counted chips, each row with listen and note buttons; a
// row is removed by a full trailing swipe ("Bỏ lưu"), shared from its context menu and dragged out as
// one line of text (Item::shareText). The note editor is an alert holding a growing field; the skim button
// opens the rapid review over exactly the items shown. It advertises VLActivity::saved.
//
// The screen reads the store at every render and changes it only through setNote and remove, so the
// list, the counts and the empty state follow every change, the server's included. What it shows (the
// rows, the counts, the skim's cards) the store makes once per change and shares.
// Thread safety: main actor only.

#include <optional>
#include <string>
#include <vector>

#include "stores/SavedItemsStore.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct SavedItemsView {
    struct State {
        int kindFilter = 0;  // 0: every kind; n ≥ 1: SavedItemsStore::kAllKinds[n − 1]
        std::optional<std::string> editingNote;  // the id of the item whose note is being edited
        std::string noteDraft;
    };

    ui::View body(State& s) const;

private:
    ui::View chipBar(State& s, const SavedItemsStore& store) const;
    static ui::View filterChip(State& s, int index, const std::string& label, std::size_t count);
    ui::View row(State& s, AppModel& app, const SavedItemsStore::Item& item) const;
    static void openNote(State& s, const SavedItemsStore::Item& item);
    ui::View skimButton(const State& s, const SavedItemsStore& store) const;
};

}  // namespace velmarin
