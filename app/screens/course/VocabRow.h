#pragma once
// VocabRow: one vocabulary item of a lesson, in two forms. Compact: a card with the picture, the
// reading (only when it differs from the expression), the expression, the meaning, the Sino-Vietnamese
// reading and the example (each only when not empty), the mnemonic, and listen buttons for the word
// and the example; a tap anywhere else on the card, or on its chevron, asks to open it. Expanded: a
// focus bar (collapse, "3/12", previous and next) over the revealed card face of the item's own card.
// The row owns no state: its owner hands it the flag, the position and the three callbacks, and
// rebuilds it with a new flag. A position outside the lesson (idx below 0 or not below total) leaves
// the step buttons that would leave it disabled.
// Speech goes through the JapaneseTTS in the environment (none: the listen buttons say nothing).
// Thread safety: main actor only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "api/LessonDTOs.h"
#include "ui/Views.h"

namespace velmarin {

struct VocabRow {
    struct Position {
        std::int64_t idx = 0;    // from 0
        std::int64_t total = 0;  // items in the lesson
    };

    LessonVocabItemDTO item{};
    std::string level{};  // the lesson's: its card face shows it (the wire's item carries none)
    bool expanded = false;
    Position position{};
    std::optional<std::string> imageURL{};
    std::function<void()> onOpen{};
    std::function<void()> onClose{};
    std::function<void(int)> onJump{};  // -1 previous, +1 next

    ui::View body() const;

    static bool hasPrevious(Position position) { return position.idx > 0; }
    static bool hasNext(Position position) { return position.idx + 1 < position.total; }

private:
    ui::View compactView() const;
    ui::View compactContent() const;
    ui::View expandedView() const;
    ui::View focusBar() const;
    Card cardOfLesson() const;
};

}  // namespace velmarin
