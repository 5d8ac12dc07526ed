#include "GalleryCases.h"

#include <fstream>

#include "api/LessonDTOs.h"
#include "screens/course/LessonFocusView.h"
#include "screens/course/QuizSection.h"
#include "screens/course/VocabRow.h"
#include "shell/design/VLMotion.h"
#include "shell/components/FlowLayout.h"
#include "shell/components/FlowRow.h"
#include "screens/pronunciation/WaveformView.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

namespace {

using namespace ui;

// A tab's screen with a counter of its own: the browser checks that it survives switching tabs.
struct CountingScreen {
    std::string title{};
    std::function<void()> exit{};
    struct State { int taps = 0; };
    View body(State& s) const {
        return VStack({.spacing = 16}, {
            Button(Text("Đếm: " + std::to_string(s.taps)), [&s] { ++s.taps; })
                .buttonStyle(BuiltinButtonStyle::bordered)
                .accessibilityIdentifier("tab-counter"),
            Button("Về trang thiết kế", exit).accessibilityIdentifier("case-exit"),
        })
            .padding(24)
            .navigationTitle(title);
    }
};

const char* const kTabTitles[] = {"Ôn tập", "Lướt nhanh", "Lộ trình", "Tra cứu", "Đã lưu", "Luyện thi", "Tiến độ", "Đọc hiểu",
                                  "Nghe hiểu", "Kaiwa", "Phát âm", "Luyện viết", "Bài tập", "Trò chơi", "Cài đặt"};
const char* const kTabSymbols[] = {"rectangle.stack", "play.fill", "map", "magnifyingglass", "bookmark", "doc.text",
                                   "chart.bar", "book", "headphones", "bubble.left.and.bubble.right", "mic", "pencil",
                                   "square.and.pencil", "gamecontroller", "gearshape"};

// N5 lesson 1 as the local study server serves it.
const LessonWorkspaceDTO& lessonOne() {
    static const LessonWorkspaceDTO lesson = [] {
        std::ifstream in(VELMARIN_COURSES_JSON);
        return LessonWorkspaceDTO::fromJson(Json::parse(in).at("jlpt-n5").at(0));
    }();
    return lesson;
}

}  // namespace

View LayoutCase::body(State& s) const {
    if (name == "stack") return stack(s);
    if (name.rfind("tabs-", 0) == 0) return tabs(s, std::stoi(name.substr(5)));
    if (name == "form") return form(s);
    if (name == "sheets") return sheets(s);
    if (name == "focus") return focus();
    if (name == "vocab") return vocab(s);
    if (name == "quiz") return quiz();
    if (name == "stage") return stage(s);
    if (name == "widths") return widths();
    return flow();
}

// A card and the one a key gives way to: "a" counts on in the host, "b" reaches no shortcut there.
View LayoutCase::stage(State& s) const {
    auto card = [](int n) {
        return Text("Thẻ " + std::to_string(n)).font(VLType::display).padding(24).frame({.maxWidth = infinity})
            .id("the-" + std::to_string(n));
    };
    return VStack({.spacing = 16}, {
        VStack({card(s.staged).transition(vlCard()).upcoming(card(s.staged + 1).transition(vlCard()), {"a", "b"})})
            .accessibilityIdentifier("stage-card"),
        Button("", [&s] { ++s.staged; }).keyboardShortcut("a").opacity(0).accessibilityHidden(true),
        exitButton(),
    })
        .padding(24);
}

// Widths the platform's stacks give: a card capped at 560 points inside a column sized by its content,
// itself in a centred column of the whole width (the study quiz's shape), takes the width offered up to
// its cap, not its text's; three tiles of a row, each taking all the width and then padded and laid on a
// ground, share the row equally whatever their texts.
View LayoutCase::widths() const {
    auto tile = [](const std::string& value, const std::string& caption, const std::string& id) {
        return VStack({.spacing = 4}, {Text(value).font(VLType::title), Text(caption).font(VLType::micro)})
            .frame({.maxWidth = infinity})
            .padding(Edges::vertical, 16)
            .background(Fill(RoundedRectangle(VLRadius::control), VLColor::surface))
            .accessibilityIdentifier(id);
    };
    View card = Text("短")
                    .font(VLType::title)
                    .frame({.maxWidth = infinity})
                    .padding(24)
                    .background(Fill(RoundedRectangle(VLRadius::card), VLColor::surface))
                    .accessibilityIdentifier("widths-card")
                    .frameMaxWidth(560)
                    .padding(Edges::horizontal);
    return ScrollView({VStack({.spacing = 24}, {
        VStack({Group({std::move(card)})}).frame({.maxWidth = infinity}),
        HStack({.spacing = 12}, {tile("7", "THẺ", "widths-tile-0"), tile("12", "PHÚT ĐÃ HỌC", "widths-tile-1"),
                                 tile("100%", "ĐỘ CHÍNH XÁC CAO", "widths-tile-2")})
            .padding(Edges::horizontal, 24),
        exitButton(),
    })});
}

View LayoutCase::exitButton() const { return Button("Về trang thiết kế", exit).accessibilityIdentifier("case-exit"); }

// The sign-in screen's shape: a stack capped at 340 points, centred, whose field, error line and
// button share one width whatever the error line says. Under it, one-line texts that shrink to their
// width: two too long for it at different scales (one bound by its smallest scale), one that fits.
View LayoutCase::stack(State& s) const {
    return VStack({.spacing = 24}, {
        Spacer(),
        Text("道").font(Font::system(72, Weight::medium)).foregroundStyle(VLColor::seal).accessibilityIdentifier("stack-logo"),
        VStack({.spacing = 16}, {
            TextField("Email", bind(s.email)).accessibilityIdentifier("stack-field"),
            When(s.error, Text("Lỗi 401: sai mật khẩu hoặc tài khoản chưa đăng ký, xin thử lại")
                              .font(VLType::caption)
                              .foregroundStyle(VLColor::sakura)
                              .accessibilityIdentifier("stack-error")),
            Button(Text("Đăng nhập").font(VLType::body.weight(Weight::semibold)).frame({.maxWidth = infinity}).padding(Edges::vertical, 8),
                   [&s] { s.error = !s.error; })
                .buttonStyle(BuiltinButtonStyle::borderedProminent)
                .accessibilityIdentifier("stack-button"),
            exitButton(),
            Text("日本語能力試験のための単語帳").font(Font::system(40)).lineLimit(1).minimumScaleFactor(0.5)
                .accessibilityIdentifier("stack-fit-long"),
            Text("Từ vựng luyện thi năng lực tiếng Nhật cấp độ N5").font(Font::system(28)).lineLimit(1).minimumScaleFactor(0.9)
                .accessibilityIdentifier("stack-fit-floor"),
            Text("単語").font(Font::system(28)).lineLimit(1).minimumScaleFactor(0.5).accessibilityIdentifier("stack-fit-short"),
        })
            .frameMaxWidth(340)
            .accessibilityIdentifier("stack-form"),
        Spacer(),
    })
        .padding(24);
}

View LayoutCase::tabs(State& s, int count) const {
    std::vector<View> tabs;
    for (int i = 0; i < count && i < 15; ++i)
        tabs.push_back(NavigationStack(CountingScreen{.title = kTabTitles[i], .exit = exit})
                           .tabItem(kTabTitles[i], kTabSymbols[i])
                           .tag(i));
    return TabView<int>(bind(s.tab), std::move(tabs)).accessibilityIdentifier("case-tabs");
}

View LayoutCase::form(State& s) const {
    auto header = [](const std::string& title) {
        return Text(title).font(VLType::micro.weight(Weight::semibold)).foregroundStyle(VLColor::inkSubtle).tracking(1.2);
    };
    return NavigationStack(Form({
        Section(header("Tài khoản"), {
            HStack({Text("Học viên Demo"), Spacer(), Text("N5").foregroundStyle(VLColor::inkSubtle)}).accessibilityIdentifier("form-row"),
            Button("Đăng xuất", [] {}, ButtonRole::destructive),
        }),
        Section(header("Học thụ động"), {
            NavigationLink(Label("Thẻ nổi thông minh", "rectangle.on.rectangle"), Text("Chi tiết")),
            Toggle("Nhắc ôn hằng ngày (19:00)", bind(s.reminder)).accessibilityIdentifier("form-toggle"),
        }, "Flashcard xuất hiện theo lịch của bạn — ưu tiên thẻ sắp quên nhất theo FSRS."),
        Section("Ngôn ngữ", {
            Picker<std::string>("Ngôn ngữ nghĩa", bind(s.language), {{"vi", "Tiếng Việt"}, {"en", "English"}, {"zh-Hans", "中文"}}),
            exitButton(),
        }),
    }).navigationTitle("Biểu mẫu"));
}

View LayoutCase::sheets(State& s) const {
    return VStack({.spacing = 16}, {
        Button("Mở bảng", [&s] { s.plainSheet = true; }).accessibilityIdentifier("open-sheet"),
        Button("Mở bảng không đóng được", [&s] { s.lockedSheet = true; }).accessibilityIdentifier("open-locked-sheet"),
        Text("Đã đóng: " + std::to_string(s.dismissed)).accessibilityIdentifier("sheet-dismissed"),
        exitButton(),
    })
        .padding(24)
        .sheet(bind(s.plainSheet), Text("Bảng thường").accessibilityIdentifier("plain-sheet"), {PresentationDetent::medium},
               [&s] { ++s.dismissed; })
        .sheet(bind(s.lockedSheet),
               VStack({Text("Đang ghi âm").accessibilityIdentifier("locked-sheet"),
                       Button("Xong", [&s] { s.lockedSheet = false; }).accessibilityIdentifier("locked-done")})
                   .interactiveDismissDisabled(),
               {PresentationDetent::medium});
}

// The worked example of the flow layout: spacing 8, width 130, subviews of 50×20, 60×24 and 70×20 go to
// (0, 0), (58, 0) and (0, 32); a subview ending exactly at the width stays in its row. The flow row's:
// spacing 6, width 120, chips 40, 50 and 60 wide go to (0, 0), (46, 0) and (0, 26), 46 high in all. Bars
// of the levels 0, 0.01, 0.1 and 0.5 stand 3, 3, 16 and 80 high, centred in a 40-point row.
View LayoutCase::flow() const {
    auto box = [](double width, double height, const std::string& id) {
        return Fill(Rectangle(), VLColor::seal.opacity(0.5)).frame(width, height).accessibilityIdentifier(id);
    };
    return VStack({.alignment = HAlign::leading, .spacing = 24}, {
        FlowLayout{.spacing = 8}({box(50, 20, "flow-a"), box(60, 24, "flow-b"), box(70, 20, "flow-c")})
            .frame(130, std::nullopt, Alignment::topLeading())
            .accessibilityIdentifier("flow-example"),
        FlowLayout{.spacing = 8, .rowSpacing = 0}({box(61, 20, "flow-d"), box(61, 20, "flow-e"), box(200, 20, "flow-f")})
            .frame(130, std::nullopt, Alignment::topLeading())
            .accessibilityIdentifier("flow-exact"),
        FlowRow{.spacing = 6}({box(40, 20, "row-a"), box(50, 20, "row-b"), box(60, 20, "row-c")})
            .frame(120, std::nullopt, Alignment::topLeading())
            .accessibilityIdentifier("flow-row"),
        View(WaveformView{.levels = {0, 0.01, 0.1, 0.5}}).frame({.width = 200, .height = 40}).accessibilityIdentifier("waveform-case"),
        exitButton(),
    })
        .padding(24);
}

// The player with the whole height under the bar, as a lesson pushes it; the way out of the case on the bar.
View LayoutCase::focus() const {
    return NavigationStack(ui::View(LessonFocusView{.cards = lessonOne().deckCards(), .title = "Bài 1 · N5"}).toolbar({exitButton()}));
}

// The rows as the lesson workspace lays them out: one open at a time, moved with the gentle spring, the
// one opened brought to the middle. A spinner turns above them for as long as the case is open, as a
// loading row may while a word is opened.
View LayoutCase::vocab(State& s) const {
    const auto& items = lessonOne().vocab;
    std::vector<View> rows;
    rows.push_back(ProgressView().accessibilityIdentifier("vocab-spinner"));
    for (std::size_t i = 0; i < items.size(); ++i)
        rows.push_back(View(VocabRow{.item = items[i],
                                     .expanded = s.expandedWord == i,
                                     .position = {static_cast<std::int64_t>(i), static_cast<std::int64_t>(items.size())},
                                     .imageURL = std::nullopt,
                                     .onOpen = [&s, i] { withAnimation(VLMotion::gentle, [&] { s.expandedWord = i; }); },
                                     .onClose = [&s] { withAnimation(VLMotion::gentle, [&] { s.expandedWord.reset(); }); },
                                     .onJump = [&s](int by) {
                                         withAnimation(VLMotion::gentle, [&] { s.expandedWord = *s.expandedWord + by; });
                                     }})
                           .id(items[i].id));
    rows.push_back(exitButton());
    return ScrollViewReader([&items, rows = std::move(rows), expanded = s.expandedWord](ScrollProxy proxy) {
        return ScrollView({VStack({.spacing = 12}, rows).padding(16).frameMaxWidth(720)})
            .accessibilityIdentifier("vocab-case")
            .frame({.maxWidth = infinity, .maxHeight = infinity})
            .onChange<std::optional<std::size_t>>(expanded, [&items, proxy](const auto&, const auto& now) {
                if (now) proxy.scrollTo(items[*now].id, Alignment::center());
            });
    });
}

View LayoutCase::quiz() const {
    return ScrollView({VStack({.spacing = 12}, {ui::View(QuizSection{.quiz = lessonOne().quiz}), exitButton()})
                           .padding(16)
                           .frameMaxWidth(720)})
        .accessibilityIdentifier("quiz-case");
}

}  // namespace velmarin
