#pragma once
// WriterPractice: the state and rules of the handwriting practice screen, which its view reads and
// drives. The learner picks a kanji of a level (the server's kanji search, 60 at most) or of one
// course lesson (the lesson deck's kanji cards), its strokes are fetched from the stroke store, and
// each stroke drawn on the canvas is judged against the centre line of the stroke that is due, strictly
// in writing order: an accepted stroke advances (the last one finishes the kanji), a rejected one
// counts an error, flashes the frame for 0.3 s and turns the hint on until the learner turns it off
// or starts over. The demonstration highlights the strokes one by one, 0.45 s apart, and ends 0.5 s
// after its last step.
//
// Overlaps are not guarded, as the screen's flow allows them: two list loads may run at once (the one
// finishing last wins), two starts may run at once (the last started sets `current`, the last to
// finish sets the data and the phase), and a demonstration left running by reset() keeps stepping and
// ends on its own. Nothing cancels the flash or the demonstration.
//
// Canvas geometry: the square's side is the offered width, at most 380 points; touches arrive in points
// from its top-left corner and are divided by side / 1024 into the stroke space when judged.
// Haptics: the view plays a light impact when acceptedStrokes() changes and an error notification
// when rejectedStrokes() changes (the UI layer's sensoryFeedback keyed on those counts).
//
// Lifetime: the view holds it in a shared_ptr. Its work runs through the lifetime of the screen that
// shows it (the `screen` an operation is given, or the view's own `run` for the two public tasks), which
// holds the practice until the work ends: a load, start, flash or demonstration that outlives its
// screen writes into the practice it holds, never into the screen's state.
// Thread safety: main actor only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/JLPTLevel.h"
#include "runtime/Task.h"
#include "ui/Style.h"
#include "writing/KanjiStrokeStore.h"
#include "writing/StrokeJudge.h"

namespace velmarin {

class AppModel;
struct ScreenLifetime;

class WriterPractice : public std::enable_shared_from_this<WriterPractice> {
public:
    enum class Phase { picking, loading, practicing, done };

    // One entry of the kanji list; `ch` is also its identity in the grid.
    struct WriterKanji {
        std::string ch;
        std::vector<std::string> hanViet;    // as received; at most one from a lesson card
        std::optional<std::int64_t> strokes;  // the server's count; none for lesson entries
        friend bool operator==(const WriterKanji&, const WriterKanji&) = default;
    };

    static constexpr std::int64_t kListLimit = 60;
    static constexpr double kCanvasSpace = 1024;
    static constexpr double kMaxCanvasSide = 380;
    static constexpr std::chrono::milliseconds kFlashTime{300};
    static constexpr std::chrono::milliseconds kDemonstrationStep{450};
    static constexpr std::chrono::milliseconds kDemonstrationTail{500};

    // strokeStore: the window's (ui::environment<KanjiStrokeStore>()); it outlives the practice's tasks.
    WriterPractice(std::shared_ptr<AppModel> app, KanjiStrokeStore& strokeStore);
    WriterPractice(const WriterPractice&) = delete;
    WriterPractice& operator=(const WriterPractice&) = delete;

    // --- State -------------------------------------------------------------------------------------
    Phase phase() const { return phase_; }
    const std::string& level() const { return level_; }
    const std::vector<WriterKanji>& kanjiList() const { return kanjiList_; }
    const std::optional<std::string>& listError() const { return listError_; }
    std::optional<std::int64_t> lessonNo() const { return lessonNo_; }
    bool showLessonPicker() const { return showLessonPicker_; }
    const std::optional<WriterKanji>& current() const { return current_; }
    const std::optional<KanjiStrokeData>& data() const { return data_; }
    std::int64_t strokeIndex() const { return strokeIndex_; }
    std::int64_t errors() const { return errors_; }
    bool showHint() const { return showHint_; }
    bool animating() const { return animating_; }
    double animProgress() const { return animProgress_; }
    const std::vector<ui::Point>& userPoints() const { return userPoints_; }
    bool flashWrong() const { return flashWrong_; }
    const StrokeJudge& judge() const { return judge_; }
    std::int64_t acceptedStrokes() const { return acceptedStrokes_; }
    std::int64_t rejectedStrokes() const { return rejectedStrokes_; }

    // --- What the layout shows ---------------------------------------------------------------------
    // The header's stroke count: the entry's own, else the data's, else 0.
    std::int64_t headerStrokeCount() const;
    // The header's "Nét a/b": min(strokeIndex + 1, total) over total (the data's count, 1 without data).
    std::pair<std::int64_t, std::int64_t> headerProgress() const;
    // The result card's stars: 3 without errors, 2 for one or two, 1 for more.
    static int starCount(std::int64_t errors);
    // The canvas square's side for an offered width and the height it may take: the smaller, at most
    // 380 points.
    static double canvasSide(double offeredWidth, double offeredHeight);
    // Whether a drag now draws the learner's stroke (practising, no demonstration running).
    bool drawsStroke() const { return phase_ == Phase::practicing && !animating_; }

    // --- Operations --------------------------------------------------------------------------------
    // Replaces the list (level search, or the lesson's kanji cards) and clears or sets the message;
    // never touches the phase or the practice.
    runtime::Task<void> loadList();
    // Fetches the entry's strokes (off the main actor) and starts practising, or goes back to the
    // picker with "Chưa có dữ liệu nét cho <kanji>".
    runtime::Task<void> start(WriterKanji kanji);
    // Starts the current kanji over; a running demonstration is not stopped.
    void reset();

    // --- Input, as the view forwards it ------------------------------------------------------------
    void chooseLevel(const ScreenLifetime& screen, std::string level);  // then loads the list; the lesson stays
    void setShowLessonPicker(bool shown) { showLessonPicker_ = shown; }
    // The picker's handler; the cards it hands over are not used.
    void pickLesson(const ScreenLifetime& screen, std::int64_t lessonNo);
    void clearLesson(const ScreenLifetime& screen);
    void tapKanji(const ScreenLifetime& screen, const WriterKanji& kanji);  // starts it in a task
    void toggleHint() { showHint_ = !showHint_; }
    void anotherKanji();  // back to the picker; the counters stay until the next start
    // A drag's location, in points from the square's top-left corner: kept while practising and no
    // demonstration runs.
    void dragChanged(ui::Point location);
    // The drag ended: judge the stroke (scale = side / 1024), whatever the phase.
    void finishUserStroke(const ScreenLifetime& screen, double scale);
    void animateStrokes(const ScreenLifetime& screen);

private:
    runtime::Task<void> endFlashLater();
    runtime::Task<void> demonstrate(std::int64_t strokes);

    const std::shared_ptr<AppModel> app_;
    KanjiStrokeStore& strokeStore_;
    const StrokeJudge judge_{};

    // Main actor only.
    Phase phase_ = Phase::picking;
    std::string level_ = levelText(kDefaultJLPTLevel);
    std::vector<WriterKanji> kanjiList_;
    std::optional<std::string> listError_;
    std::optional<std::int64_t> lessonNo_;
    bool showLessonPicker_ = false;
    std::optional<WriterKanji> current_;
    std::optional<KanjiStrokeData> data_;
    std::int64_t strokeIndex_ = 0;
    std::int64_t errors_ = 0;
    bool showHint_ = false;
    bool animating_ = false;
    double animProgress_ = 0;
    std::vector<ui::Point> userPoints_;
    bool flashWrong_ = false;
    std::int64_t acceptedStrokes_ = 0;
    std::int64_t rejectedStrokes_ = 0;
};

}  // namespace velmarin
