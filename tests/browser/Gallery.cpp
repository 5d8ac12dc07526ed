// The design-system gallery: every token, the seal, the brush circle, the flow layout, a scored take's
// mora chips in a flow row over the waveform of a rising level, and the six answer-row states on one page, plus a counter, a key handler and a ticking text for the browser
// tests. Prints "READY <url>" once it serves; stops on SIGINT or SIGTERM.
// Usage: velmarin_ui_gallery [port]

#include <cstdlib>
#include <iostream>

#include "StageLoop.h"
#include "GalleryCases.h"
#include "runtime/Task.h"
#include "pronunciation/SpeechScorer.h"
#include "screens/pronunciation/PronunciationPracticeView.h"
#include "screens/pronunciation/WaveformView.h"
#include "shell/components/FlowLayout.h"
#include "shell/components/FlowRow.h"
#include "shell/components/OMROptionRow.h"
#include "shell/design/AppIcon.h"
#include "shell/design/VLEnso.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"
#include "system/speech/QueuedSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"
#include "ui/WebServer.h"

using namespace velmarin;
using namespace std::chrono_literals;

namespace {

// Section headings share one style: micro semibold in the subtle ink, letter-spaced.
ui::View heading(const std::string& title) {
    return ui::Text(title).font(VLType::micro.weight(ui::Weight::semibold)).foregroundStyle(VLColor::inkSubtle).tracking(1.2);
}

// The label drops the first three characters of the token name, so every name in VLColor::all()
// must have at least three characters.
ui::View swatch(const std::string& name, const ui::Color& color) {
    using namespace ui;
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        Fill(RoundedRectangle(VLRadius::control), color)
            .frame(72, 44)
            .overlay(StrokeBorder(RoundedRectangle(VLRadius::control), VLColor::edge, 1)),
        Text(name.substr(3)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
    });
}

// A selected chip is filled with the seal colour and uses white text. Others sit on the surface
// colour with ink text. Both kinds have the same edge stroke.
ui::View chip(const std::string& title, bool selected) {
    using namespace ui;
    return Text(title)
        .font(VLType::caption.weight(Weight::semibold))
        .foregroundStyle(selected ? Color::white() : VLColor::ink)
        .padding(Edges::horizontal, 12)
        .padding(Edges::vertical, 6)
        .background(Fill(RoundedRectangle(VLRadius::badge), selected ? VLColor::seal : VLColor::surface))
        .overlay(StrokeBorder(RoundedRectangle(VLRadius::badge), VLColor::edge, 1));
}

// Text and background both take the status colour, the background at 18% opacity.
ui::View moraChip(const std::string& text, MoraScore::Status status) {
    using namespace ui;
    const Color& color = PronunciationPracticeView::statusColor(status);
    return Text(text)
        .font(VLType::caption)
        .foregroundStyle(color)
        .padding(Edges::horizontal, 8)
        .padding(Edges::vertical, 4)
        .background(Fill(Rectangle(), color.opacity(0.18)))
        .clipShape(RoundedRectangle(6));
}

// State persists across renders and holds everything the browser tests change: taps, last key,
// ticks, the picked option and the open layout case.
struct Gallery {
    struct State {
        int taps = 0;
        std::string key = "—";
        int ticks = 0;
        int picked = -1;
        bool revealed = false;
        std::string layoutCase;  // empty: the design-system page
    };

    ui::View body(State& s) const {
        using namespace ui;
        // An empty layoutCase shows the design page. Otherwise the named LayoutCase is shown, and
        // its exit closure clears the name to return. The seal tint covers both.
        return Either(s.layoutCase.empty(), designPage(s),
                      LayoutCase{.name = s.layoutCase, .exit = [&s] { s.layoutCase.clear(); }})
            .tint(VLColor::seal);
    }

    ui::View designPage(State& s) const {
        using namespace ui;
        // The sections stack top to bottom in this order inside one scroll view, capped at 880
        // points wide.
        return ScrollView({
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, {
                header(),
                tokens(),
                typeScale(),
                seals(),
                flow(),
                pronunciation(),
                options(s),
                interaction(s),
                cases(s),
            })
                .padding(VLSpacing::lg)
                .frameMaxWidth(880),
        })
            .backgroundIgnoringSafeArea(VLColor::canvas);
    }

    ui::View header() const {
        using namespace ui;
        return HStack({.spacing = VLSpacing::md}, {
            VLHanko{.glyph = "学", .size = 52},
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                Text("Velmarin — hệ thống thiết kế").font(VLType::headline).foregroundStyle(VLColor::ink),
                Text("Mực, giấy và con dấu: màu, chữ, khoảng cách, bo góc").font(VLType::body).foregroundStyle(VLColor::inkSubtle),
            }),
        });
    }

    ui::View tokens() const {
        using namespace ui;
        std::vector<View> swatches;
        // One swatch per colour token, wrapped by FlowLayout so the row breaks at the card's
        // width.
        for (const auto& [name, color] : VLColor::all()) swatches.push_back(swatch(name, color));
        return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm},
                      {heading("MÀU"), FlowLayout{.spacing = VLSpacing::md, .rowSpacing = VLSpacing::sm}(std::move(swatches))})
            .padding(VLSpacing::md)
            .modifier(vlPaperCard(VLRadius::card));
    }

    ui::View typeScale() const {
        using namespace ui;
        const std::pair<const char*, const Font*> fonts[] = {
            {"display", &VLType::display}, {"headline", &VLType::headline}, {"title", &VLType::title},
            {"lead", &VLType::lead},       {"body", &VLType::body},         {"note", &VLType::note},
            {"caption", &VLType::caption}, {"micro", &VLType::micro},       {"furigana", &VLType::furigana},
        };
        std::vector<View> rows{heading("CHỮ")};
        for (const auto& [name, font] : fonts)
            rows.push_back(HStack({.alignment = VAlign::firstTextBaseline, .spacing = VLSpacing::md}, {
                Text(name).font(VLType::micro).foregroundStyle(VLColor::inkSubtle).frame(64, std::nullopt, Alignment::leading()),
                Text("Tiếng Việt có dấu — 日本語を勉強します").font(*font).foregroundStyle(VLColor::ink),
            }));
        // The two identified glyphs let the browser tests measure the glyph font directly.
        rows.push_back(Text("漢").font(VLType::glyph).foregroundStyle(VLColor::ink).accessibilityIdentifier("glyph-a"));
        rows.push_back(Text("語").font(VLType::glyph).foregroundStyle(VLColor::ink).accessibilityIdentifier("glyph-b"));
        return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(rows))
            .padding(VLSpacing::md)
            .modifier(vlPaperCard(VLRadius::card));
    }

    ui::View seals() const {
        using namespace ui;
        return HStack({.spacing = VLSpacing::xl}, {
            ZStack({
                VLEnso{.size = 180, .opacity = 0.35, .period = 12},
                Text("円相").font(VLType::title).foregroundStyle(VLColor::ink),
            }).frame(200, 200),
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, {
                heading("CON DẤU"),
                HStack({.spacing = VLSpacing::md}, {VLHanko{.glyph = "日"}, VLHanko{.glyph = "本", .size = 36}, VLHanko{.glyph = "語", .size = 52}}),
                Text("Thẻ kính").font(VLType::note.weight(Weight::semibold)).foregroundStyle(VLColor::ink)
                    .padding(VLSpacing::md)
                    .modifier(vlGlassCard(VLGlass::still, VLRadius::card)),
            }),
        });
    }

    ui::View flow() const {
        using namespace ui;
        std::vector<View> chips;
        // Only N3 is drawn as selected.
        for (const char* level : {"N5", "N4", "N3", "N2", "N1"}) chips.push_back(chip(level, std::string(level) == "N3"));
        for (const char* task : {"Từ vựng", "Ngữ pháp", "Đọc hiểu", "Nghe hiểu", "Kanji", "Hội thoại"}) chips.push_back(chip(task, false));
        return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm},
                      {heading("BỐ CỤC DÒNG CHẢY"), FlowLayout{.spacing = VLSpacing::sm}(std::move(chips))});
    }

    // A take of ありがとうございます with a slip, a swallowed mora and a wrong one, then one chip of each
    // status; the row is narrow enough to wrap. Under it the bars of a level rising past the 40-point row.
    ui::View pronunciation() const {
        using namespace ui;
        const SpeechEvaluationResult take = SpeechScorer::evaluate("ありがとうございます", "ありかとうごじゃいま", 0.2);
        std::vector<View> chips;
        for (const MoraScore& mora : take.moraBreakdown) chips.push_back(moraChip(mora.mora, mora.status));
        // After the take's own morae, one chip per status, labelled with that status's raw name.
        for (auto status : {MoraScore::Status::perfect, MoraScore::Status::good, MoraScore::Status::warning, MoraScore::Status::error})
            chips.push_back(moraChip(std::string(rawValue(status)), status));
        std::vector<double> levels;
        // Sixty levels from 0 to 0.295 in steps of 0.005, so the bars rise steadily across the
        // row.
        for (int i = 0; i < 60; ++i) levels.push_back(i * 0.005);
        return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
            heading("PHÁT ÂM"),
            Text(std::string(rawValue(take.grade)) + " · " + std::to_string(take.overallScore) + " — " + take.feedbackText)
                .font(VLType::caption).foregroundStyle(VLColor::ink),
            FlowRow{.spacing = 6}(std::move(chips)).frame(320, std::nullopt, Alignment::topLeading()).accessibilityIdentifier("mora-chips"),
            ui::View(WaveformView{.levels = std::move(levels)}).frame({.height = 40}).accessibilityIdentifier("waveform"),
        })
            .padding(VLSpacing::md)
            .modifier(vlPaperCard(VLRadius::card));
    }

    ui::View options(State& s) const {
        using namespace ui;
        using Row = OMROptionRow::State;
        const std::pair<const char*, Row> revealed[] = {
            {"食べました (đã ăn) — đúng, không chọn", Row::correct},
            {"食べます — chọn sai", Row::pickedWrong},
            {"食べて — chọn đúng", Row::pickedRight},
            {"食べない — bị bỏ qua", Row::missed},
        };
        std::vector<View> rows{heading("LỰA CHỌN")};
        // The first two rows are tappable and show as marked when picked equals their index.
        // picked starts at -1, so neither is marked at first.
        for (int i = 0; i < 2; ++i) {
            rows.push_back(OMROptionRow{.index = i,
                                        .text = i == 0 ? "行きます — chạm để đánh dấu" : "来ます — chạm để đánh dấu",
                                        .state = s.picked == i ? Row::marked : Row::neutral,
                                        .action = [&s, i] { s.picked = i; }});
        }
        int index = 2;
        // The revealed rows continue the numbering from 2 and carry no action, showing each
        // answer-row state fixed.
        for (const auto& [text, state] : revealed) rows.push_back(OMROptionRow{.index = index++, .text = text, .state = state});
        return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(rows));
    }

    // The layout cases the browser tests measure, each on a page of its own.
    ui::View cases(State& s) const {
        using namespace ui;
        std::vector<View> buttons;
        // Each button opens its case by name under the id "case-" plus the name. "flow" has no
        // branch of its own in LayoutCase::body and reaches the flow page through its final
        // fallback.
        for (const char* name : {"stack", "tabs-3", "tabs-5", "tabs-6", "tabs-15", "form", "sheets", "flow", "focus", "vocab", "quiz", "stage", "widths"})
            buttons.push_back(Button(name, [&s, name] { s.layoutCase = name; })
                                  .buttonStyle(BuiltinButtonStyle::bordered)
                                  .accessibilityIdentifier(std::string("case-") + name));
        return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm},
                      {heading("BỐ CỤC NỀN TẢNG"), FlowLayout{.spacing = VLSpacing::sm}(std::move(buttons))});
    }

    ui::View interaction(State& s) const {
        using namespace ui;
        std::vector<View> keys;
        // Each digit button sets the key both when tapped and through the matching keyboard
        // shortcut.
        for (const char* digit : {"1", "2", "3", "4"})
            keys.push_back(Button(Text(digit).font(VLType::note.weight(Weight::semibold)).frame(44, 36), [&s, digit] { s.key = digit; })
                               .buttonStyle(VLTactileButtonStyle{})
                               .keyboardShortcut(digit)
                               .modifier(vlGlassCard(VLGlass::interactive, VLRadius::control)));
        return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, {
            heading("TƯƠNG TÁC"),
            HStack({.spacing = VLSpacing::md}, {
                Button(Text("Chạm vào đây").font(VLType::body.weight(Weight::semibold)).foregroundStyle(Color::white())
                           .padding(Edges::horizontal, VLSpacing::md).padding(Edges::vertical, 10)
                           .background(Fill(RoundedRectangle(VLRadius::control), VLColor::seal)),
                       [&s] { ++s.taps; })
                    .buttonStyle(VLTactileButtonStyle{})
                    .accessibilityIdentifier("tap-button"),
                Text("Đã chạm: " + std::to_string(s.taps) + " lần").font(VLType::body).foregroundStyle(VLColor::ink)
                    .accessibilityIdentifier("tap-count"),
            }),
            HStack({.spacing = VLSpacing::sm}, std::move(keys)),
            Text("Phím: " + s.key).font(VLType::body).foregroundStyle(VLColor::ink).accessibilityIdentifier("key-result")
                .background(Button("", [&s] { s.key = "⌃S"; }).keyboardShortcut("s", {"control"}).opacity(0).accessibilityHidden(true)),
            Text("Nhịp: " + std::to_string(s.ticks)).font(VLType::body.monospacedDigit()).foregroundStyle(VLColor::inkSubtle)
                .accessibilityIdentifier("ticker")
                .task([&s](runtime::CancellationToken token) -> runtime::Task<void> {
                    // The loop sleeps one second and then checks for cancellation before counting.
                    // A cancelled task therefore ends only after its current sleep, which is why
                    // main keeps the loop running after the host is gone.
                    for (;;) {
                        co_await runtime::sleepFor(1s);
                        if (token.isCancelled()) co_return;
                        ++s.ticks;
                    }
                }),
            Text("<script>window.__xss = 1</script> \"ngoặc kép\" & 'nháy đơn'").font(VLType::caption)
                .foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("escaped"),
        })
            .padding(VLSpacing::md)
            .modifier(vlPaperCard(VLRadius::card))
            .modifier(vlAppear(0));
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The stage loop outlives the block below, so it can still run the ticker's sleep after the
    // host and server are destroyed.
    testing::StageLoop stage;
    int status = 0;
    {
        // Host and server live in their own block, so both are destroyed before the final loop
        // runs.
        ui::Host host{Gallery{}};
        // The lesson player speaks into a backend that says nothing and reports every text as spoken.
        host.put(std::make_shared<JapaneseTTS>(std::make_unique<platform::speech::SilentSpeechSynthesizer>(),
                                               platform::speech::AudioSession::system()));
        // The port comes from the first argument. atoi gives 0 both when the argument is missing
        // and when it is not a number.
        ui::WebServer server(host, {.title = "Velmarin — hệ thống thiết kế",
                                    .colorTokens = VLColor::all(),
                                    .iconSvg = std::string(appIconSvg()),
                                    .port = argc > 1 ? std::atoi(argv[1]) : 0});
        status = stage.serve(server, "gallery");
    }
    // The host is gone and its tasks cancelled; let the ticker's sleep end so its frame is freed.
    stage.loop().runUntil([] { return false; }, std::chrono::milliseconds(1100));
    // The exit status is the one serve returned.
    return status;
}
