/*
 * Builds the progress screen: seven panels in one scroll view, from the streak hero to the exam
 * summary. The streak and activity panels read StreakStore live on each render. The forecast, weak
 * items, card store and exam panels read figures in State that read gathers on a background pool
 * and refreshed stores, on each appearance and on pull-to-refresh. The weak-word review runs in
 * steps: the button starts loading the deck, weakDeckLoaded builds a StudyStore and sets weakDeck,
 * which pushes the study screen. Coming back clears both and refreshes the figures.
 */
#include "screens/progress/StatsView.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "appmodel/AppModel.h"
#include "models/CurrentTime.h"
#include "screens/course/LessonListView.h"
#include "screens/course/LessonStudyView.h"
#include "shell/design/VLTheme.h"
#include "screens/exam/DiagnosticView.h"
#include "stores/ExamHistory.h"
#include "stores/ReviewCache.h"
#include "stores/StreakStore.h"

namespace velmarin {

using namespace ui;

namespace {
// Every panel spans the screen's width, a short one (a single line of text) included, so the panels
// line up on a wide window.
View panel(View content) {
    // The width is stretched before the padding and card, so every panel's card spans the full
    // width with its content at the leading edge.
    return content.frame({.maxWidth = infinity, .alignment = Alignment::leading()}).padding(16).modifier(vlGlassCard(VLGlass::still, VLRadius::card));
}
View header(const std::string& title) { return Text(title).font(VLType::microSemibold).foregroundStyle(VLColor::inkSubtle); }
// The detail text is right-aligned against the title by the spacer. An empty detailId means no
// identifier.
View headerRow(const std::string& title, const std::string& detail, const std::string& detailId = {}) {
    View text = Text(detail).font(VLType::micro).foregroundStyle(VLColor::inkSubtle);
    if (!detailId.empty()) text.accessibilityIdentifier(detailId);
    return HStack({header(title), Spacer(), std::move(text)});
}
// Plain base-10 digits with no grouping.
std::string decimal(std::int64_t value) { return std::to_string(value); }
}  // namespace

// Scales a count to the 72-point bar area, with a floor of 4 so an empty day still shows a stub.
// With scale 20, 10 cards give 36 points and 0 cards give 4.
double StatsView::activityBarHeight(std::int64_t count, double scale) {
    return std::max(static_cast<double>(count) * 72.0 / scale, 4.0);
}

// The same rule as the activity bar over 64 points: with scale 10, 5 due cards give 32, and an
// empty day gives 4.
double StatsView::forecastBarHeight(std::int64_t count, double scale) {
    return std::max(static_cast<double>(count) * 64.0 / scale, 4.0);
}

// A total below 1 gives 0 rather than dividing by zero; 30 of 120 gives 0.25.
double StatsView::breakdownFraction(std::int64_t count, std::int64_t total) {
    return total < 1 ? 0.0 : static_cast<double>(count) / static_cast<double>(total);
}

// Below 60 percent shows in seal, and 60 and above in matcha; 59 is seal and 60 is matcha.
Color StatsView::examColor(std::int64_t percent) { return percent < 60 ? VLColor::seal : VLColor::matcha; }

// Only values are captured (shared stores, the gloss language, the time and the calendar), so the
// background work does not touch the app model itself.
runtime::Task<StatsView::Read> StatsView::read(std::shared_ptr<AppModel> app) {
    // The cache, the vault and the exam history are read in one trip to the pool: a vault of thousands
    // of rows takes milliseconds the main actor does not wait for, and each hop back to it is a wait.
    auto reading = runtime::onBackground([cache = app->reviewCache(), history = app->examHistory(),
                                          glossLang = app->glossLang(), now = currentWallTime(),
                                          calendar = platform::Calendar::current()] {
        // examBest lists levels in kAllJLPTLevels order, and only those with a recorded best
        // percent.
        Read read{AppModel::progressStats(cache->glosses(), glossLang, now, calendar), {}};
        for (JLPTLevel level : kAllJLPTLevels)
            if (const auto percent = history->bestPercent(levelText(level))) read.examBest.emplace_back(levelText(level), *percent);
        return read;
    });
    co_return co_await reading;
}

// Moves the new figures into State. refreshes counts each landing.
void StatsView::refreshed(State& s, Read read) {
    s.stats = std::move(read.stats);
    s.examBest = std::move(read.examBest);
    ++s.refreshes;
}

// Called when the weak deck lands.
void StatsView::weakDeckLoaded(State& s, std::vector<Card> deck) {
    // The session is made here, once per deck: the pushed screen is rebuilt on every render.
    auto study = std::make_shared<StudyStore>();
    // The session is started before it is stored, so the pushed screen opens on a running
    // flashcard session.
    study->start(deck, StudyStore::Mode::flashcard);
    s.weakStudy = std::move(study);
    // weakDeck is set after weakStudy, and its having a value is what the studying binding reads
    // to push the study screen.
    s.weakDeck = std::move(deck);
    // Clearing the flag turns the review button back on and restores its title.
    s.loadingWeakDeck = false;
}

View StatsView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    std::shared_ptr<AppModel> model = app.shared_from_this();
    auto land = [&s](Read read) { refreshed(s, std::move(read)); };
    // A plain refresh runs read through the screen's run and lands through refreshed.
    auto refresh = [&s, model, land] { s.run(model, read(model), land); };
    // Back from the weak-word study the screen is shown again: the ratings given there must show.
    Binding<bool> studying{[&s] { return s.weakDeck.has_value(); },
                           [&s, refresh](bool on) {
                               // Only a dismissal with a deck present acts: the deck and session
                               // are dropped, then the figures are read again so the new ratings
                               // show.
                               if (on || !s.weakDeck) return;
                               s.weakDeck.reset();
                               s.weakStudy.reset();
                               refresh();
                           }};
    return ScrollView({
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, {
            streakHero(app),
            activityChart(app),
            forecastChart(s),
            weakItems(s, app),
            diagnosticEntry(),
            fsrsBreakdown(s),
            examSummary(s),
        })
            .padding(16),
    })
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("Tiến độ")
        // Each showing is an opening: a section keeps its screen while another is shown, and ratings
        // given there meanwhile must show here.
        .onAppear(refresh)
        // A pull waits for its refresh: the spinner shows until the figures land.
        .refreshable([&s, model, land] { return s.awaitable(model, read(model), land); })
        .navigationDestination(studying, s.weakStudy ? View(LessonStudyView{.title = "Từ hay sai", .store = s.weakStudy, .roadmap = LessonListView::roadmap})
                                                     : EmptyView())
        .accessibilityIdentifier("stats-screen");
}

View StatsView::streakHero(AppModel& app) const {
    StreakStore& streak = app.streak();
    const double fraction = ProgressStats::goalFraction(streak.todayCount(), streak.dailyGoal());
    // The stepper moves the goal from 5 to 100 in steps of 5. The value is rounded to the nearest
    // whole number before it is stored.
    Binding<double> goal{[&streak] { return static_cast<double>(streak.dailyGoal()); },
                         [&streak](double value) { streak.setDailyGoal(std::llround(value)); }};
    return panel(HStack({.spacing = VLSpacing::md}, {
        VStack({.spacing = VLSpacing::xxs}, {
            Text(decimal(streak.streak())).font(Font::system(44, Weight::bold, FontDesign::serif)).foregroundStyle(VLColor::seal),
            Text("ngày liên tiếp").font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
        }).frame({.maxWidth = infinity}),
        VStack({.spacing = VLSpacing::xs}, {
            ZStack({
                Stroke(Circle(), VLColor::inkSubtle.opacity(0.2), {.lineWidth = 8}),
                Stroke(Circle().trim(0, fraction), VLColor::seal, {.lineWidth = 8, .lineCap = LineCap::round}).rotationEffect(-90),
                // Inside the ring's stroke whatever the count: three digits shrink rather than touch it.
                Text(decimal(streak.todayCount())).font(VLType::headline).foregroundStyle(VLColor::ink)
                    .minimumScaleFactor(0.5).padding(Edges::horizontal, 12),
            })
                .frame(64, 64)
                .accessibilityIdentifier("stats-goal-ring"),
            Text("mục tiêu " + decimal(streak.dailyGoal()) + "/ngày").font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
        }).frame({.maxWidth = infinity}),
        VStack({.spacing = VLSpacing::xs}, {
            Label(decimal(streak.freezes()), "shield.fill").font(VLType::headline).foregroundStyle(VLColor::ochre),
            Text("khiên giữ streak").font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
            Stepper("", goal, 5, 100, 5).frame(96, std::nullopt).accessibilityIdentifier("stats-goal-stepper"),
        }).frame({.maxWidth = infinity}),
    }));
}

View StatsView::activityChart(AppModel& app) const {
    // Fourteen days of counts up to now, each drawn as one column in the order given.
    const auto days = app.streak().dailyCounts(14, currentWallTime());
    const double scale = ProgressStats::activityScale(days);
    std::vector<View> columns;
    std::int64_t total = 0;
    for (const auto& [day, count] : days) {
        total += count;
        // A bar is seal only on days with at least one card. The label is the day string's last
        // two characters, or the whole string if it is shorter: "…07" shows "07".
        columns.push_back(VStack({.spacing = VLSpacing::xs}, {
                              Fill(RoundedRectangle(VLRadius::bar), count >= 1 ? VLColor::seal : VLColor::inkSubtle.opacity(0.2))
                                  .frame(std::nullopt, activityBarHeight(count, scale)),
                              Text(day.substr(day.size() >= 2 ? day.size() - 2 : 0))
                                  .font(Font::system(8))
                                  .foregroundStyle(VLColor::inkSubtle),
                          })
                              .frame({.maxWidth = infinity})
                              .id(day));
    }
    return panel(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
        header("HOẠT ĐỘNG 14 NGÀY"),
        HStack({.alignment = VAlign::bottom, .spacing = 6}, std::move(columns))
            .frame(std::nullopt, 92)
            .accessibilityIdentifier("stats-activity"),
        Text(decimal(total) + " thẻ trong 14 ngày").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
    }));
}

View StatsView::forecastChart(const State& s) const {
    const auto& forecast = s.stats.dueForecast;
    const double scale = s.stats.forecastScale();
    const auto now = currentWallTime();
    const auto calendar = platform::Calendar::current();
    std::vector<View> columns;
    for (std::size_t i = 0; i < forecast.size(); ++i) {
        const std::int64_t n = forecast[i];
        // Column 0 is today, in seal. Later days are ochre, strong when cards are due and faint
        // when none are.
        const Color bar = i == 0 ? VLColor::seal : VLColor::ochre.opacity(n >= 1 ? 0.85 : 0.2);
        columns.push_back(VStack({.spacing = VLSpacing::xs}, {
                              When(n >= 1, Text(decimal(n)).font(Font::system(8).monospacedDigit()).foregroundStyle(VLColor::inkSubtle)),
                              Fill(RoundedRectangle(VLRadius::bar), bar).frame(std::nullopt, forecastBarHeight(n, scale)),
                              Text(ProgressStats::forecastLabel(static_cast<std::int64_t>(i), now, calendar))
                                  .font(Font::system(8))
                                  .foregroundStyle(i == 0 ? VLColor::seal : VLColor::inkSubtle),
                          })
                              .frame({.maxWidth = infinity})
                              .id(std::to_string(i)));
    }
    const std::int64_t total = std::accumulate(forecast.begin(), forecast.end(), std::int64_t{0});
    // Both this dereference and forecast[0] below need a non-empty forecast.
    const std::int64_t heaviest = *std::max_element(forecast.begin(), forecast.end());
    return panel(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
        headerRow("ĐẾN HẠN 14 NGÀY TỚI", "hôm nay " + decimal(forecast[0])),
        HStack({.alignment = VAlign::bottom, .spacing = 6}, std::move(columns))
            .frame(std::nullopt, 88)
            .accessibilityIdentifier("stats-forecast"),
        Text(decimal(total) + " thẻ đến hạn trong 2 tuần — ngày nặng nhất " + decimal(heaviest) + " thẻ")
            .font(VLType::caption)
            .foregroundStyle(VLColor::inkSubtle),
    }));
}

View StatsView::weakItems(State& s, AppModel& app) const {
    const auto& items = s.stats.weakItems;
    // The header counts the weak items, and the panel shows it even when there are none.
    std::vector<View> content{headerRow("TỪ HAY SAI", decimal(static_cast<std::int64_t>(items.size())) + " thẻ")};
    if (items.empty()) {
        content.push_back(Text("Chưa có từ nào hay sai — cứ giữ phong độ.").font(VLType::caption).foregroundStyle(VLColor::inkSubtle));
        return panel(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(content)));
    }
    for (const WeakItem& item : items) {
        content.push_back(weakRow(item).id(item.id));
        // A divider goes after every row whose id differs from the last item's, so none follows
        // the last row.
        if (item.id != items.back().id) content.push_back(Divider().id(item.id + "/divider"));
    }
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // While the deck loads, the button shows a waiting title in place of the count.
    const std::string title = s.loadingWeakDeck ? "Đang chuẩn bị…" : "Ôn " + decimal(static_cast<std::int64_t>(items.size())) + " từ hay sai";
    content.push_back(Button(Label(title, "arrow.clockwise.heart").font(VLType::captionSemibold).frame({.maxWidth = infinity}),
                             [&s, model] {
                                 // A second tap while loading does nothing, on top of the button
                                 // being disabled.
                                 if (s.loadingWeakDeck) return;
                                 s.loadingWeakDeck = true;
                                 // The deck is built from the weak items in State, and
                                 // weakDeckLoaded receives it when it lands.
                                 s.run(model, model->weakDeck(s.stats.weakItems),
                                       [&s](std::vector<Card> deck) { weakDeckLoaded(s, std::move(deck)); });
                             })
                          .buttonStyle(VLTactileButtonStyle{})
                          .disabled(s.loadingWeakDeck)
                          .accessibilityIdentifier("weak-review"));
    return panel(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(content)));
}

View StatsView::weakRow(const WeakItem& item) const {
    // The reading shows only when present, non-empty and different from the term; the meaning only
    // when present and non-empty.
    const bool showsReading = item.reading && !item.reading->empty() && *item.reading != item.term;
    const bool showsMeaning = item.meaning && !item.meaning->empty();
    return HStack({.spacing = VLSpacing::sm}, {
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
            HStack({.spacing = 6}, {
                Text(item.term).font(VLType::captionSemibold).foregroundStyle(VLColor::ink),
                When(showsReading, Text(item.reading.value_or("")).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)),
                Text(item.level).font(VLType::micro).foregroundStyle(VLColor::ochre),
            }),
            When(showsMeaning, Text(item.meaning.value_or("")).font(VLType::micro).foregroundStyle(VLColor::inkSubtle).lineLimit(1)),
        }),
        Spacer(),
        VStack({.alignment = HAlign::trailing, .spacing = VLSpacing::xxs}, {
            Text("sai " + decimal(item.lapses) + "/" + decimal(item.reps)).font(VLType::micro.monospacedDigit()).foregroundStyle(VLColor::seal),
            Text(decimal(item.accuracyPercent()) + "% đúng").font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
        }),
    })
        .padding(Edges::vertical, 2)
        .accessibilityLabel(item.term + ", sai " + decimal(item.lapses) + " trên " + decimal(item.reps) + " lần")
        .accessibilityIdentifier("weak-item-" + item.id);
}

View StatsView::diagnosticEntry() const {
    View label = HStack({.spacing = VLSpacing::md}, {
        Image("stethoscope").font(Font::system(24)).foregroundStyle(VLColor::seal),
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
            Text("Chẩn đoán gốc rễ").font(VLType::captionSemibold).foregroundStyle(VLColor::ink),
            Text("Vài câu hỏi ngắn — tìm gốc yếu khiến sai từ hàng loạt").font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
        }),
        Spacer(),
        Image("chevron.right").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
    });
    // The whole card is the link's label, plain-styled, so the entire card takes the tap and opens
    // DiagnosticView.
    return NavigationLink(label.padding(16).modifier(vlGlassCard(VLGlass::still, VLRadius::card)),
                          DiagnosticView{})
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityIdentifier("stats-diagnostic");
}

View StatsView::fsrsBreakdown(const State& s) const {
    const ProgressStats& stats = s.stats;
    std::vector<View> content{headerRow("KHO THẺ",
                                        decimal(stats.learned) + "/" + decimal(stats.total) + " đã học · " +
                                            decimal(stats.dueNow) + " đến hạn",
                                        "stats-store-header")};
    // One row per entry of kStateRows, with count 0 for a state missing from byState. The bar's
    // width is the state's share of all cards: 40 of 200 fills a fifth.
    for (const StateRow& row : kStateRows) {
        const auto found = stats.byState.find(row.state);
        const std::int64_t count = found == stats.byState.end() ? 0 : found->second;
        content.push_back(HStack({.spacing = VLSpacing::sm}, {
                              Label(row.label, row.symbol)
                                  .font(VLType::caption)
                                  .foregroundStyle(VLColor::ink)
                                  .frame({.width = 90, .alignment = {HAlign::leading, VAlign::center}}),
                              ZStack({.horizontal = HAlign::leading, .vertical = VAlign::center}, {
                                  Fill(RoundedRectangle(VLRadius::bar), VLColor::seal.opacity(0.75))
                                      .frame(std::nullopt, 10)
                                      .relativeWidth(breakdownFraction(count, stats.total)),
                              })
                                  .frame({.maxWidth = infinity, .alignment = {HAlign::leading, VAlign::center}})
                                  .frame(std::nullopt, 10),
                              Text(decimal(count))
                                  .font(VLType::micro.monospacedDigit())
                                  .foregroundStyle(VLColor::inkSubtle)
                                  .frame({.width = 44, .alignment = {HAlign::trailing, VAlign::center}}),
                          })
                              .id(std::to_string(row.state))
                              .accessibilityIdentifier("stats-state-" + std::to_string(row.state)));
    }
    // Level columns come in kAllJLPTLevels order, and levels that are missing or at zero are
    // skipped. If every level is zero, the divider still shows over an empty row.
    if (!stats.learnedByLevel.empty()) {
        content.push_back(Divider());
        std::vector<View> columns;
        for (JLPTLevel jlpt : kAllJLPTLevels) {
            const std::string level = levelText(jlpt);
            const auto found = stats.learnedByLevel.find(level);
            if (found == stats.learnedByLevel.end() || found->second <= 0) continue;
            columns.push_back(VStack({.spacing = VLSpacing::xxs}, {
                                  Text(decimal(found->second)).font(VLType::captionSemibold).foregroundStyle(VLColor::seal),
                                  Text(level).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                              })
                                  .frame({.maxWidth = infinity})
                                  .id(level));
        }
        content.push_back(HStack({.spacing = VLSpacing::sm}, std::move(columns)).accessibilityIdentifier("stats-levels"));
    }
    return panel(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(content)));
}

View StatsView::examSummary(const State& s) const {
    std::vector<View> content{header("LUYỆN THI")};
    // With no best results, a single line points to the exam section. Otherwise there is one
    // column per level, in the order read stored them, coloured by examColor.
    if (s.examBest.empty()) {
        content.push_back(Text("Chưa làm đề nào — vào Luyện thi để bắt đầu ghi điểm.").font(VLType::caption).foregroundStyle(VLColor::inkSubtle));
    } else {
        std::vector<View> columns;
        for (const auto& [level, percent] : s.examBest)
            columns.push_back(VStack({.spacing = VLSpacing::xxs}, {
                                  Text(decimal(percent) + "%").font(VLType::captionSemibold).foregroundStyle(examColor(percent)),
                                  Text(level).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                              })
                                  .frame({.maxWidth = infinity})
                                  .id(level));
        content.push_back(HStack({.spacing = VLSpacing::sm}, std::move(columns)).accessibilityIdentifier("stats-exams"));
    }
    return panel(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(content)));
}

}  // namespace velmarin
