/*
 * Builds the course screen. A header carries a faint decorative character, a motto and a row of
 * level dots. Below it comes one card per level, in the order of kAllJLPTLevels. Each card's state
 * comes from course::levelState, comparing its index with the selected level's index. Cards of
 * passed and current levels link to that level's LessonListView, and upcoming ones are plain. The
 * header and cards fade in one after another by index.
 */
#include "screens/course/CourseView.h"

#include "appmodel/AppModel.h"
#include "models/JLPTLevel.h"
#include "screens/course/LessonListView.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;
using course::LevelState;

namespace {

// The dots of the levels up to the current one and the links between them are in the seal colour.
View progressRow(std::size_t current) {
    // For n levels the row holds n dots and n−1 links between them.
    std::vector<View> items;
    const std::size_t count = kAllJLPTLevels.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Dot i is seal-coloured up to and including the current one. With current 2, dots 0, 1
        // and 2 are coloured.
        items.push_back(Fill(Circle(), i <= current ? VLColor::seal : VLColor::inkSubtle.opacity(0.3))
                            .frame(10, 10)
                            .accessibilityIdentifier("course-dot-" + std::to_string(i)));
        // No link follows the last dot. Link i is coloured only when i < current, so with current
        // 2 links 0 and 1 are coloured and link 2 is grey.
        if (i + 1 < count)
            items.push_back(Fill(Rectangle(), i < current ? VLColor::seal : VLColor::inkSubtle.opacity(0.3))
                                .frame({.height = 2, .maxWidth = infinity})
                                .accessibilityIdentifier("course-link-" + std::to_string(i)));
    }
    // The row is hidden from accessibility, since it only repeats what the level cards say.
    return HStack({.spacing = 0}, std::move(items)).accessibilityHidden(true);
}

// Uses appear step 0, so the cards, which start at step 1, follow after it.
View header(std::size_t current) {
    return VStack({ZStack(Alignment{HAlign::leading, VAlign::bottom}, {
               Text("道")
                   .font(Font::system(120, Weight::medium, FontDesign::serif))
                   .foregroundStyle(VLColor::seal.opacity(0.1))
                   .padding(Edges::trailing, VLSpacing::sm)
                   .frame({.maxWidth = infinity, .alignment = Alignment{HAlign::trailing, VAlign::center}})
                   .accessibilityHidden(true),
               VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
                   Text("Con đường JLPT của bạn").font(Font::system(24, Weight::semibold, FontDesign::serif)).foregroundStyle(VLColor::ink),
                   Text("千里の道も一歩から — Vạn dặm khởi đầu từ một bước chân").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                   progressRow(current).padding(Edges::top, VLSpacing::xs),
               }),
           })})
        .padding(VLSpacing::lg)
        .modifier(vlPaperCard(VLRadius::card))
        .modifier(vlAppear(0))
        .accessibilityIdentifier("course-header");
}

}  // namespace

View CourseView::levelCard(const std::string& level, const std::string& desc, LevelState state) {
    // The three states differ in their status line: a passed mark, the list of skills for the
    // current level, or a lock for an upcoming one.
    const bool current = state == LevelState::current;
    View stateLine = state == LevelState::passed
                         ? Label("Đã qua", "checkmark.seal.fill").font(VLType::micro).foregroundStyle(VLColor::matcha)
                     : current ? Text("Từ vựng · Kanji · Ngữ pháp · Đọc · Nghe").font(VLType::micro).foregroundStyle(VLColor::inkSubtle)
                               : Label("Mở khóa sau khi chọn level này", "lock.fill").font(VLType::micro).foregroundStyle(VLColor::inkSubtle);
    // The badge is filled seal only for the current level, and so is the stronger border of 1.5
    // points. The chevron is left out for upcoming levels, since they have no link.
    View content = HStack({.spacing = VLSpacing::md}, {
                       Text(level)
                           .font(Font::system(20, Weight::bold, FontDesign::serif))
                           .foregroundStyle(current ? VLColor::washi : VLColor::inkSubtle)
                           .frame(52, 52)
                           .background(Fill(RoundedRectangle(VLRadius::control), current ? VLColor::seal : VLColor::inkSubtle.opacity(0.15))),
                       VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                           HStack({
                               Text("JLPT " + level).font(VLType::body.weight(Weight::semibold)).foregroundStyle(VLColor::ink),
                               When(current, Text("Đang học")
                                                 .font(VLType::micro.weight(Weight::semibold))
                                                 .foregroundStyle(VLColor::washi)
                                                 .padding(Edges::horizontal, VLSpacing::sm)
                                                 .padding(Edges::vertical, 2)
                                                 .background(Fill(Capsule(), VLColor::seal))),
                           }),
                           Text(desc).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                           std::move(stateLine),
                       }),
                       Spacer(),
                       When(state != LevelState::upcoming, Image("chevron.right").font(VLType::caption).foregroundStyle(VLColor::inkSubtle)),
                   })
                       .padding(VLSpacing::md)
                       .background(Fill(RoundedRectangle(VLRadius::card), VLColor::surface))
                       .overlay(StrokeBorder(RoundedRectangle(VLRadius::card), current ? VLColor::seal : VLColor::edge, current ? 1.5 : 1))
                       // A level not yet open says so by its lock line and its flat badge, not by fading:
                       // faded text would fall below a readable contrast.
                       .shadow(VLColor::paperShadow, 10, 0, 3);
    // An upcoming level gets no link, only its identifier.
    if (state == LevelState::upcoming) return content.accessibilityIdentifier("course-level-" + level);
    // Each linked card opens the lesson list of its own level.
    return NavigationLink(std::move(content), View(LessonListView{.level = level}))
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityIdentifier("course-level-" + level);
}

View CourseView::body() const {
    AppModel& app = environment<AppModel>();
    // The selected level's position among the levels sets which dots, links and cards count as
    // passed or current.
    const std::size_t current = course::currentIndex(app.selectedLevel());
    std::vector<View> parts{
        header(current),
        Text("CÁC MỐC CẤP ĐỘ")
            .font(VLType::micro.weight(Weight::semibold))
            .foregroundStyle(VLColor::inkSubtle)
            .tracking(1.5)
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
    };
    // Cards follow the order of kAllJLPTLevels. Card i appears at step i+1, right after the
    // header's step 0.
    for (std::size_t i = 0; i < kAllJLPTLevels.size(); ++i) {
        const std::string level = levelText(kAllJLPTLevels[i]);
        parts.push_back(levelCard(level, course::levelDescription(level), course::levelState(i, current))
                            .modifier(vlAppear(static_cast<int>(i) + 1)));
    }
    return ScrollView({VStack({.spacing = VLSpacing::lg}, std::move(parts)).padding(VLSpacing::md)})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("Lộ trình")
        .accessibilityIdentifier("course-screen");
}

}  // namespace velmarin
