/*
 * Lists the saved items from the app's SavedItemsStore, re-read on every render. The list is the
 * store's shown() result for the kind filter in State, headed by one chip per kind plus an "all"
 * chip. Each row has listen and note buttons, a swipe to remove, a share menu and drag-out text.
 * Notes are edited in an alert: openNote puts an item's id and current note into State, and the
 * alert stays up while that id is set. The only changes made to the store go through setNote and
 * remove, and the toolbar link opens a rapid review over the cards for the current filter.
 */
#include "screens/progress/SavedItemsView.h"

#include <algorithm>

#include "appmodel/AppModel.h"
#include "models/CurrentTime.h"
#include "screens/study/RapidReviewView.h"
#include "shell/components/VLChip.h"
#include "shell/design/VLTheme.h"
#include "shell/flow/AppSection.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;
using Item = SavedItemsStore::Item;

View SavedItemsView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    const SavedItemsStore& store = app.savedItems();
    // Shared with the store until the list changes: a render copies no rows and makes no skim cards.
    const std::shared_ptr<const std::vector<Item>> shown = store.shown(s.kindFilter);

    // The alert is up while an id is being edited. Setting it to false clears the id; setting it
    // to true does nothing, since only openNote opens the editor.
    Binding<bool> notePresented{[&s] { return s.editingNote.has_value(); },
                                [&s](bool on) { if (!on) s.editingNote.reset(); }};
    return VStack({.spacing = 0}, {
        When(!store.items().empty(), ScrollView({chipBar(s, store)}, Axes::horizontal)),
        List(shown, [](const Item& item) { return item.id(); },
             [self = *this, &s, &app](const Item& item) { return self.row(s, app, item); })
            .overlay(When(shown->empty(), ContentUnavailableView("Chưa lưu mục nào", "bookmark",
                                                                "Chạm bookmark trong Tra cứu để lưu từ, kanji, ngữ pháp hay gặp.")))
            .frame({.maxWidth = infinity, .maxHeight = infinity}),
    })
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("saved-screen")
        .navigationTitle("Đã lưu")
        .toolbar({skimButton(s, store)})
        .userActivity(VLActivity::saved, true, [](UserActivity& activity) {
            activity.title = "Đã lưu";
            activity.isEligibleForHandoff = true;
        })
        .alert("Ghi chú", notePresented, {
            TextField("Viết ghi chú…", bind(s.noteDraft), Axes::vertical),
            Button("Lưu", [&s, &app] {
                // The draft is written only if an item is still being edited, under that item's
                // id.
                if (s.editingNote) app.savedItems().setNote(*s.editingNote, s.noteDraft);
            }),
            Button("Hủy", [&s] { s.editingNote.reset(); }, ButtonRole::cancel),
        });
}

View SavedItemsView::chipBar(State& s, const SavedItemsStore& store) const {
    // Index 0 is "all" with the total count. Kind p takes index p + 1, which matches State's
    // kindFilter, and counts[p] is read beside kAllKinds[p]: the first kind is chip 1.
    std::vector<View> chips{filterChip(s, 0, "Tất cả", store.items().size())};
    const auto counts = store.kindCounts();
    for (std::size_t p = 0; p < SavedItemsStore::kAllKinds.size(); ++p)
        chips.push_back(filterChip(s, static_cast<int>(p) + 1, std::string(SavedItemsStore::titleVi(SavedItemsStore::kAllKinds[p])), counts[p]));
    // The chips' 44-point targets hold the bar's vertical inset, which the capsules keep around them.
    return HStack({.spacing = VLSpacing::sm}, std::move(chips)).padding(Edges::horizontal);
}

View SavedItemsView::filterChip(State& s, int index, const std::string& label, std::size_t count) {
    // A chip is selected when its index equals the filter; tapping it sets the filter, and the
    // list follows on the next render.
    const bool selected = s.kindFilter == index;
    return Button(vlChip(Text(label + " · " + std::to_string(count)).font(VLType::caption.weight(Weight::medium)),
                         {.look = VLChipStyle::Look::filter, .selected = selected, .horizontal = 10, .vertical = 6})
                      // A 44-point target around the capsule, which keeps its size.
                      .frame({.minHeight = 44})
                      .contentShape(Rectangle()),
                  [&s, index] { s.kindFilter = index; })
        .buttonStyle(VLTactileButtonStyle{})
        .accessibilityIdentifier("saved-filter-" + std::to_string(index));
}

void SavedItemsView::openNote(State& s, const Item& item) {
    // The draft starts from the item's note, or from empty when it has none, so cancelling leaves
    // the stored note as it was.
    s.editingNote = item.id();
    s.noteDraft = item.note.value_or("");
}

View SavedItemsView::row(State& s, AppModel& app, const Item& item) const {
    // The voice is looked up in the environment and may be absent; then the listen button does
    // nothing.
    JapaneseTTS* voice = environmentIf<JapaneseTTS>();
    const bool hasNote = item.note.has_value();
    // The 44-point frame is the button's own label, so the whole square takes the tap.
    auto rowButton = [](View label, std::function<void()> action, std::string accessibility) {
        return Button(label.frame({.minWidth = 44, .minHeight = 44}).contentShape(Rectangle()), std::move(action))
            .buttonStyle(BuiltinButtonStyle::plain)
            .accessibilityLabel(std::move(accessibility));
    };
    // The title is copied so the speak closure does not hold a reference into the item.
    const std::string title = item.title;
    View listen = rowButton(Image("speaker.wave.2").foregroundStyle(VLColor::action),
                            [voice, title] {
                                if (voice) voice->speak(title, JapaneseTTS::kStandardRate);
                            }, "Phát âm " + item.title);
    View note = rowButton(Image(hasNote ? "note.text" : "note.text.badge.plus").foregroundStyle(hasNote ? VLColor::ochre : VLColor::inkSubtle),
                          [&s, item] { openNote(s, item); }, hasNote ? "Sửa ghi chú" : "Thêm ghi chú");

    View content = VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        HStack({.alignment = VAlign::top}, {
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
                When(!item.subtitle.empty() && item.subtitle != item.title,
                     Text(item.subtitle).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
                Text(item.title).font(Font::system(20, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
                When(!item.meaning.empty(), Text(item.meaning).font(VLType::note).foregroundStyle(VLColor::ink)),
            }),
            Spacer(),
            VStack({.alignment = HAlign::trailing, .spacing = VLSpacing::sm}, {
                When(!item.level.empty(),
                     Text(item.level).font(VLType::microMedium).foregroundStyle(VLColor::ochre)),
                HStack({.spacing = VLSpacing::md}, {listen, note}),
            }),
        }),
        // The note in the subtle ink rather than the washi of dark panels: on the light canvas washi
        // would leave it unreadable.
        When(hasNote, Label(item.note.value_or(""), "pencil.line")
                          .font(VLType::caption)
                          .foregroundStyle(VLColor::inkSubtle)
                          .accessibilityLabel("Ghi chú: " + item.note.value_or(""))),
    })
        .padding(Edges::vertical, 4)
        .accessibilityIdentifier("saved-item-" + item.id());

    // The id and the share line are copied once and used by the drag, the swipe's remove and the
    // share link alike.
    const std::string id = item.id();
    const std::string line = item.shareText();
    return content.draggable(line)
        .swipeActions(HorizontalEdge::trailing, true, {
            Button(Label("Bỏ lưu", "bookmark.slash"), [&app, id] { app.savedItems().remove(id); }, ButtonRole::destructive),
        })
        .contextMenu({
            ShareLink(line, Label("Chia sẻ", "square.and.arrow.up")),
            Button(Label(hasNote ? "Sửa ghi chú" : "Thêm ghi chú", "note.text"), [&s, item] { openNote(s, item); }),
        });
}

View SavedItemsView::skimButton(const State& s, const SavedItemsStore& store) const {
    // The closure captures the model and the filter as they are at this render, and builds the
    // cards only when called, at the current wall time.
    auto cards = [model = environment<AppModel>().shared_from_this(), filter = s.kindFilter] {
        return model->savedItems().shownSkimCards(filter, currentWallTime());
    };
    return NavigationLink(Image("forward.frame.fill"), RapidReviewView{.cards = std::move(cards), .title = std::string("Đã lưu")})
        .disabled(store.shown(s.kindFilter)->empty())
        .accessibilityLabel("Lướt nhanh từ đã lưu")
        .accessibilityIdentifier("saved-skim");
}

}  // namespace velmarin
