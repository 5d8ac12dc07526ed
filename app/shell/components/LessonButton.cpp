#include "shell/components/LessonButton.h"

#include "screens/LessonPickerSheet.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

View LessonButton::item() const {
    const Binding<bool> presented = isPresented;
    const std::string title = lessonNo ? "Bài " + std::to_string(*lessonNo) : "Bài";
    return HStack({.spacing = VLSpacing::xs}, {
        When(lessonNo.has_value(), Button(Image("xmark.circle.fill").foregroundStyle(VLColor::inkSubtle), onClear)
                                       .buttonStyle(BuiltinButtonStyle::plain)
                                       .accessibilityLabel("Về deck cả level")),
        Button(Text(title).font(VLType::captionSemibold).lineLimit(1), [presented] { presented.set(true); })
            .accessibilityIdentifier("game-lesson-picker"),
    });
}

View LessonButton::operator()(const View& content) const {
    View screen = content;
    const bool shown = isPresented && isPresented.get();
    std::function<void(std::int64_t)> picked = onPick;
    return screen.toolbar({item()})
        .sheet(isPresented,
               shown ? View(LessonPickerSheet{.level = level,
                                              .onPick = [picked](std::int64_t lessonNo, std::vector<Card>) {
                                                  if (picked) picked(lessonNo);
                                              }})
                     : EmptyView(),
               LessonPickerSheet::kDetents);
}

}  // namespace velmarin
