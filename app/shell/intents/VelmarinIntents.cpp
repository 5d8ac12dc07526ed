/*
 * Runs the due-count intent, lists the four shortcuts with their phrases, titles and symbols, and
 * registers the four intents by type.
 */
#include "shell/intents/VelmarinIntents.h"

#include "passive/PassiveSnapshot.h"

namespace velmarin {

intents::IntentResult DueCountIntent::perform() const {
    // The count is the snapshot's size, whatever each card's due time; zero gets the resting
    // message instead of a number.
    const auto count = PassiveSnapshot::read().size();
    return {.value = std::to_string(count),
            .dialog = count == 0 ? "Không có thẻ nào đến hạn — nghỉ ngơi thôi!" : "Bạn có " + std::to_string(count) + " thẻ đến hạn."};
}

// The platform's red tile.
ui::Color VelmarinShortcuts::shortcutTileColor() { return ui::Color::rgb(1.0, 0.231, 0.188); }

// The phrases end with a space, which leaves room for the application name that closes every
// phrase.
std::vector<intents::AppShortcut> VelmarinShortcuts::appShortcuts() {
    using intents::AnyIntent;
    return {
        {AnyIntent::of(OpenStudyIntent{}), {"Ôn tập trong ", "Học thẻ trong ", "Review in "}, "Ôn tập", "rectangle.stack"},
        {AnyIntent::of(OpenRapidIntent{}), {"Lướt nhanh trong ", "Lướt từ trong "}, "Lướt nhanh", "forward.frame.fill"},
        {AnyIntent::of(OpenSavedIntent{}), {"Mở đã lưu trong ", "Từ đã lưu trong "}, "Đã lưu", "bookmark.fill"},
        {AnyIntent::of(DueCountIntent{}), {"Bao nhiêu thẻ đến hạn trong ", "Thẻ đến hạn trong "}, "Thẻ đến hạn",
         "rectangle.stack.badge.minus"},
    };
}

intents::IntentRegistry velmarinIntents() {
    intents::IntentRegistry registry;
    registry.add<OpenStudyIntent>();
    registry.add<OpenRapidIntent>();
    registry.add<OpenSavedIntent>();
    registry.add<DueCountIntent>();
    return registry;
}

}  // namespace velmarin
