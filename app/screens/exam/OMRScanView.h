#pragma once
// OMRScanView: the answer-sheet scan, presented as a sheet over a running exam. With a document camera
// (the environment's DocumentScanner, when it is supported) it first shows the camera; the page it delivers is read by OMRImageAnalyzer and the correction grid
// shows what was read, one row of four bubbles per question, two questions to a grid row. A tap on a
// bubble chooses it or, when chosen, clears it (toggleAnswer). "Áp dụng" hands the whole map to
// `onApply` and closes the sheet; cancelling or a failure of the camera, Escape or the backdrop close
// it without applying. Without a camera the grid shows at once, empty, for entry by hand.
// DocumentScannerView: the camera while it waits for its page. A scanner that takes photo files shows its
// panel: the camera it watches (its picture with the sheet it sees outlined, or why it cannot be used),
// a chooser for a PNG or JPEG photo of the sheet, the reason a chosen file was refused (one that shows
// no answer sheet of the exam among them: nothing is read or applied), and "Hủy"; a camera scanner
// shows that it waits. The scan reads answer sheets only (OMRImageAnalyzer::isAnswerSheet): the
// scanner hands over no other page.
// Main actor only.

#include <functional>
#include <memory>
#include <string>

#include "exam/OMRAnswers.h"
#include "shell/ScreenLifetime.h"
#include "system/camera/DocumentScanner.h"
#include "ui/FileChooser.h"
#include "ui/Views.h"

namespace velmarin {

struct OMRScanView {
    int questionCount = 0;
    std::function<void(const OMRAnswers&)> onApply{};

    struct State : ScreenLifetime {
        std::shared_ptr<const ui::Rgba8Image> image;  // the page read; none before a scan
        OMRAnswers detected;
    };

    ui::View body(State& s) const;

    // "Câu 3, đáp án C" for question index 2, option 2.
    static std::string bubbleLabel(int question, int option);

private:
    ui::View correction(State& s) const;
    ui::View header(State& s) const;
    static ui::View cell(State& s, int question);
    static ui::View bubble(State& s, int question, int option);
    ui::View applyButton(State& s) const;
};

struct DocumentScannerView {
    platform::DocumentScanner* scanner = nullptr;
    std::function<void(ui::Rgba8Image page)> onScan{};
    platform::DocumentScanner::PageTest accepts{};  // the pages the screen reads (none: every page)

    struct State : ScreenLifetime {
        runtime::CancellationToken presentation;
        bool reading = false;  // a chosen photo is being read
        std::string refusal;   // why the last chosen file was not taken
    };

    ui::View body(State& s) const;

private:
    ui::View photoPanel(State& s) const;
    static ui::View cameraSection(const platform::DocumentScanner::CameraView& view);
    static void choose(platform::DocumentScanner* camera, State& s, ui::ChosenFile file);
};

}  // namespace velmarin
