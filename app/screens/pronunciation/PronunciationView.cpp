/*
 * Lays out the pronunciation screen from the PronunciationSelection held in the screen's State.
 * The category chips, the item row and the practice card all read that one selection. Every button
 * and binding closure holds the selection by reference and calls back into it (chooseCategory,
 * chooseItem, setCustomText). A tap therefore changes the selection, and the next render rebuilds
 * all three parts from the new choice.
 */
#include "screens/pronunciation/PronunciationView.h"

#include "screens/pronunciation/PronunciationPracticeView.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

// The item row is wrapped in When, so in own-text mode it drops out while the practice card keeps
// its third place in the stack.
View PronunciationView::body(State& s) const {
    PronunciationSelection& selection = s.selection;
    // The scroll view is stretched to the full width and height, so the canvas colour covers the
    // whole screen even when the content is short.
    return ScrollView({
               VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, {
                   categoryChips(selection),
                   When(!selection.ownTextMode(), itemRow(selection)),
                   practiceCard(selection),
               })
                   .padding(VLSpacing::md),
           })
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("Phát âm")
        .accessibilityIdentifier("pron-screen");
}

// Makes one chip per name in the order PracticeBank::categories() returns them. A chip counts as
// chosen when its name equals selection.category(). The chosen chip gets washi text on a navy fill
// with the action rim; every other chip gets ink text on the surface fill with a clear rim.
View PronunciationView::categoryChips(PronunciationSelection& selection) {
    std::vector<View> chips;
    for (const std::string& name : PracticeBank::categories()) {
        const bool chosen = name == selection.category();
        // The closure copies the name and refers to the selection, so the selection in the
        // screen's State has to live as long as the button.
        chips.push_back(Button(Text(name)
                                   .font(VLType::caption.weight(Weight::medium))
                                   .foregroundStyle(chosen ? VLColor::washi : VLColor::ink)
                                   .lineLimit(1)
                                   .padding(Edges::horizontal, 12)
                                   .padding(Edges::vertical, 7)
                                   .background(Fill(Capsule(), chosen ? VLColor::navy : VLColor::surface))
                                   // Navy is fixed and the dark canvas is navy too: the accent's rim
                                   // tells the chosen chip apart there.
                                   .overlay(StrokeBorder(Capsule(), chosen ? VLColor::action : Color::clear(), 1.5))
                                   .clipShape(Capsule()),
                               [&selection, name] { selection.chooseCategory(name); })
                            .buttonStyle(BuiltinButtonStyle::plain)
                            .accessibilityAddTraits(chosen ? AccessibilityTraits::isSelected : AccessibilityTraits::none)
                            .accessibilityIdentifier("pron-cat-" + name)
                            .id(name));
    }
    // The chips sit in a horizontal scroll view, so a row wider than the screen scrolls sideways
    // instead of wrapping.
    return ScrollView({HStack({.alignment = VAlign::center, .spacing = VLSpacing::xs}, std::move(chips))}, Axes::horizontal);
}

// Lists selection.filtered() and marks as chosen the item equal to selection.selected(). Each
// button's id comes from item.id, so an item keeps its identity across renders even when the
// filter changes its position.
View PronunciationView::itemRow(PronunciationSelection& selection) {
    std::vector<View> items;
    for (const PracticeItem& item : selection.filtered()) {
        const bool chosen = item == selection.selected();
        items.push_back(Button(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
                                   Text(item.kanji).font(VLType::lead).foregroundStyle(VLColor::ink).lineLimit(1),
                                   // The subtle ink reads under 4.5:1 on the chosen item's tint: ink there.
                                   Text(item.meaning).font(VLType::micro).foregroundStyle(chosen ? VLColor::ink : VLColor::inkSubtle).lineLimit(1),
                               })
                                   .padding(Edges::horizontal, 12)
                                   .padding(Edges::vertical, 8)
                                   .background(Fill(RoundedRectangle(VLRadius::control), chosen ? VLColor::action.opacity(0.12) : VLColor::surface))
                                   .overlay(StrokeBorder(RoundedRectangle(VLRadius::control), chosen ? VLColor::action : Color::clear(), 1.5))
                                   .clipShape(RoundedRectangle(VLRadius::control)),
                               [&selection, item] { selection.chooseItem(item); })
                            .buttonStyle(BuiltinButtonStyle::plain)
                            .accessibilityAddTraits(chosen ? AccessibilityTraits::isSelected : AccessibilityTraits::none)
                            .accessibilityIdentifier("pron-item-" + std::to_string(item.id))
                            .id(std::to_string(item.id)));
    }
    return ScrollView({HStack({.alignment = VAlign::center, .spacing = VLSpacing::xs}, std::move(items))}, Axes::horizontal);
}

// Rebuilds the card's inputs from selection.cardInputs() on every render. The text binding's
// getter and setter both go through the selection, so typing in the card updates the selection and
// shows up in the next cardInputs().
View PronunciationView::practiceCard(PronunciationSelection& selection) {
    PracticeCardInputs inputs = selection.cardInputs();
    std::optional<Binding<std::string>> customText;
    // The binding is made only for own text; for a bank item customText stays empty.
    if (inputs.ownText)
        customText = Binding<std::string>{[&selection] { return selection.customText(); },
                                          [&selection](std::string text) { selection.setCustomText(std::move(text)); }};
    // The fields are moved out of the local inputs because that copy is not used again.
    return PronunciationPracticeView{
        .kanji = std::move(inputs.kanji),
        .kana = std::move(inputs.kana),
        .meaning = std::move(inputs.meaning),
        .tip = std::move(inputs.tip),
        .pitchNumber = inputs.pitchNumber,
        .customText = std::move(customText),
        .notice = std::move(inputs.notice),
    };
}

}  // namespace velmarin
