#pragma once
// WriterView: the handwriting practice section ("Luyện viết"). It shows and drives WriterPractice,
// which holds the flow: the picker (level control and kanji grid), the wait while strokes load, and the
// practice (header, the writing canvas, the control row, the result card once done; where the window is
// short the canvas with its header beside the rest). The canvas is a square of min(offered width, the
// practice area's height under the header, 380) points on which every location of a drag (from the press on) is a
// point of the learner's stroke; the release hands it to the model to judge. Outlines are drawn from
// the stroke data's path text each render, scaled from the 1024-unit stroke space to the square.
// Reads AppModel and the KanjiStrokeStore from the environment.
// Thread safety: main actor only.

#include <memory>

#include "screens/writing/WriterPractice.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct WriterView {
    struct State : ScreenLifetime {
        std::shared_ptr<WriterPractice> practice;
    };

    ui::View body(State& s) const;

private:
    using Practice = std::shared_ptr<WriterPractice>;
    static ui::View pickerView(const ScreenLifetime& screen, const Practice& practice);
    static ui::View kanjiTile(const ScreenLifetime& screen, const Practice& practice, const WriterPractice::WriterKanji& kanji);
    static ui::View practiceArea(const ScreenLifetime& screen, const Practice& practice);
    static ui::View practiceView(const ScreenLifetime& screen, const Practice& practice, double squareHeight);
    static ui::View header(const WriterPractice& practice);
    static ui::View canvasBox(const ScreenLifetime& screen, const Practice& practice, double squareHeight);
    static ui::View strokesCanvas(const WriterPractice& practice, double side);
    static ui::View userStrokeCanvas(const WriterPractice& practice, double side);
    static ui::View controlRow(const ScreenLifetime& screen, const Practice& practice);
    static ui::View doneCard(const WriterPractice& practice);
};

}  // namespace velmarin
