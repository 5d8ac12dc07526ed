/*
 * Builds the answer-sheet scan in two stages that share State: while no page is stored and the
 * environment offers a supported DocumentScanner, it shows DocumentScannerView, and once a page
 * arrives, or with no usable camera, it shows the correction grid drawn from State::detected.
 * Bubbles toggle entries in detected, "Quét lại" empties image and detected to bring the camera
 * back, and "Áp dụng" copies detected to onApply before dismissing. DocumentScannerView presents
 * the scanner on each appearance with a fresh cancellation token and cancels it and stops the
 * camera on disappearance. For photo-file scanners it shows a panel that hands chosen files to the
 * scanner and tracks reading and refusal.
 */
#include "screens/exam/OMRScanView.h"

#include "exam/OMRImageAnalyzer.h"
#include "shell/components/OMROptionRow.h"
#include "shell/design/VLTheme.h"
#include "system/Log.h"
#include "ui/CameraPreview.h"

namespace velmarin {

using namespace ui;

// Question and option are zero-based indices; the label shows question + 1 and the option's
// letter. The same text is each bubble's accessibility label, so it names the cell whose
// identifier is "omr-q<question>-<option>".
std::string OMRScanView::bubbleLabel(int question, int option) {
    return "Câu " + std::to_string(question + 1) + ", đáp án " + OMROptionRow::letter(option);
}

View OMRScanView::body(State& s) const {
    platform::DocumentScanner* camera = environmentIf<platform::DocumentScanner>();
    // The condition is what switches stages: a stored image shows the grid, and clearing it brings
    // the camera back. questionCount is copied into count so the scan callbacks capture a plain
    // number rather than this view.
    if (!s.image && camera && camera->isSupported()) {
        const int count = questionCount;
        return View(DocumentScannerView{
            .scanner = camera,
            .onScan = s.guarded([&s, count](ui::Rgba8Image page) {
                // Read where the page arrives, as the camera's completion does, so the grid shows what
                // was read the moment it replaces the camera.
                s.detected = OMRImageAnalyzer::detect(page, count);
                // The page is read before it is moved into the shared image, and setting image is
                // the step that makes the next body show the correction grid instead of the
                // camera.
                s.image = std::make_shared<const ui::Rgba8Image>(std::move(page));
            }),
            // Only an answer sheet of this exam is read: a photo without one is refused with the
            // reason, and the camera keeps looking.
            .accepts = [count](const ui::Rgba8Image& page) { return OMRImageAnalyzer::isAnswerSheet(page, count); },
        });
    }
    // Reached both after a page has been stored and when no supported scanner exists, in which
    // case detected starts empty for entry by hand.
    return correction(s);
}

View OMRScanView::correction(State& s) const {
    std::vector<View> cells;
    // A negative questionCount is clamped to 0 before the cast so the reserve never asks for a
    // huge size; the loop then builds no cells.
    cells.reserve(static_cast<std::size_t>(std::max(questionCount, 0)));
    for (int q = 0; q < questionCount; ++q) cells.push_back(cell(s, q));
    // Two flexible columns, so question q sits in grid row q / 2; for example 5 questions give
    // three rows, the last holding one cell.
    return VStack({.spacing = 0}, {
        header(s),
        Divider().opacity(0.3),
        ScrollView({LazyVGrid({GridItem{}, GridItem{}}, 8, std::move(cells)).padding(16)}),
        applyButton(s),
    })
        .backgroundIgnoringSafeArea(VLColor::canvas);
}

View OMRScanView::header(State& s) const {
    // detected.size() counts the questions that have an option; with 7 of 20 read the line starts
    // "Nhận 7/20 ô".
    const std::string read = "Nhận " + std::to_string(s.detected.size()) + "/" + std::to_string(questionCount) +
                             " ô — chạm ô sai để sửa";
    return HStack({
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
            Text("Kiểm tra phiếu").font(VLType::captionSemibold),
            Text(read).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
        }),
        Spacer(),
        Button(Label("Quét lại", "arrow.counterclockwise").font(VLType::caption),
               [&s] {
                   // Dropping the image makes body show the camera again when one is supported,
                   // and detected is cleared with it so an earlier reading does not carry into the
                   // new scan.
                   s.image.reset();
                   s.detected.clear();
               })
            .modifier(vlGlassButton())
            .accessibilityIdentifier("omr-rescan"),
    })
        .padding(16);
}

View OMRScanView::cell(State& s, int question) {
    // A question with a detected option shows its number in full ink, an unread one in the subtle
    // colour.
    const bool answered = s.detected.contains(question);
    std::vector<View> bubbles;
    // Every question gets exactly four bubbles, options 0 through 3.
    for (int option = 0; option < 4; ++option) bubbles.push_back(bubble(s, question, option));
    return HStack({.spacing = VLSpacing::sm}, {
        Text(std::to_string(question + 1))
            .font(VLType::caption.monospacedDigit().weight(Weight::semibold))
            .foregroundStyle(answered ? VLColor::ink : VLColor::inkSubtle)
            .frame({.width = 28, .alignment = Alignment::leading()}),
        HStack({.spacing = VLSpacing::xs}, std::move(bubbles)),
        Spacer(),
    })
        .padding(Edges::vertical, 2);
}

View OMRScanView::bubble(State& s, int question, int option) {
    const auto found = s.detected.find(question);
    // A bubble is filled only when the map holds this question with exactly this option; detected
    // keeps one option per question, so at most one bubble per row is filled.
    const bool selected = found != s.detected.end() && found->second == option;
    return Button(Text(OMROptionRow::letter(option))
                      .font(VLType::caption.weight(Weight::bold))
                      .foregroundStyle(selected ? Color::white() : VLColor::ink)
                      .frame(30, 30)
                      .background(Fill(Circle(), selected ? VLColor::seal : VLColor::surface))
                      .overlay(StrokeBorder(Circle(), selected ? VLColor::seal : VLColor::inkSubtle.opacity(0.3), 1)),
                  [&s, question, option] { toggleAnswer(s.detected, question, option); })
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityLabel(bubbleLabel(question, option))
        .accessibilityIdentifier("omr-q" + std::to_string(question) + "-" + std::to_string(option));
}

View OMRScanView::applyButton(State& s) const {
    // dismiss is taken from the environment while the view is built and captured by value, since
    // the button's action runs later.
    const auto dismiss = environment().dismiss;
    const std::string label = "Áp dụng " + std::to_string(s.detected.size()) + " câu đã nhận";
    return Button(Label(label, "checkmark.circle.fill")
                      .font(VLType::bodySemibold)
                      .frame({.maxWidth = infinity})
                      .padding(Edges::vertical, 4),
                  [&s, apply = onApply, dismiss] {
                      // The map as it stands now: the sheet's state goes with the dismissal.
                      const OMRAnswers answers = s.detected;
                      // An empty onApply is skipped, and the sheet still closes.
                      if (apply) apply(answers);
                      dismiss();
                  })
        .modifier(vlPrimaryButton())
        .disabled(s.detected.empty())
        .padding(16)
        .accessibilityIdentifier("omr-apply");
}

// scanner is used without a null check; OMRScanView builds this view only when the environment
// supplies a supported scanner.
View DocumentScannerView::body(State& s) const {
    const auto dismiss = environment().dismiss;
    platform::DocumentScanner* camera = scanner;
    // The callbacks are copied into locals so the appearance closure captures them by value
    // instead of this view.
    auto scanned = onScan;
    auto accepts = this->accepts;
    // A scanner that takes photo files gets the full panel; any other input shows only a spinner
    // and a waiting line.
    View panel = camera->input() == platform::DocumentScanner::Input::photoFile
                     ? photoPanel(s)
                     : VStack({.spacing = VLSpacing::md}, {
                           ProgressView(),
                           Text("Đang chờ ảnh phiếu trả lời…").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                       });
    return VStack({.spacing = VLSpacing::md}, {
        Spacer(),
        std::move(panel),
        Button("Hủy", dismiss).modifier(vlGlassButton()).accessibilityIdentifier("omr-scanner-cancel"),
        Spacer(),
    })
        .padding(VLSpacing::lg)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .onAppear([&s, camera, scanned, accepts, dismiss] {
            // Each appearance gets a new token, so a token cancelled by an earlier disappearance
            // cannot stop this presentation.
            s.presentation = runtime::CancellationToken{};
            // Delivered pages go straight to onScan, a cancel dismisses, and a failure is logged
            // and dismisses; accepts lets the scanner turn away pages that are not answer sheets
            // of this exam.
            camera->present({.onScan = scanned,
                             .onCancel = dismiss,
                             .onFail =
                                 [dismiss](Error error) {
                                     platform::Log::error("scanner", "the camera failed: " + error.code + ": " + error.message);
                                     dismiss();
                                 },
                             .accepts = accepts},
                            s.presentation);
        })
        // The page closed while a photo is read: no one will see the page, so the scan ends as "Hủy"
        // would end it, and the decode stops with it.
        .onChange<ScenePhase>(environment().scenePhase,
                              [&s, dismiss](const ScenePhase&, const ScenePhase& now) {
                                  // Going to the background dismisses only while a photo is being
                                  // read; otherwise the scan stays open.
                                  if (now == ScenePhase::background && s.reading) dismiss();
                              })
        // Escape, the backdrop or a page read: whatever the camera sends later goes nowhere, a photo
        // still being decoded stops, and the page's camera is let go.
        .onDisappear([&s, camera] {
            // Cancelling the token handed to present on appearance cuts off whatever the scanner
            // delivers later.
            s.presentation.cancel();
            camera->stopCamera();
        });
}

// The stand-in camera watches the page's camera, where the browser lets it, and takes a photo of the
// sheet as a file; either way the sheet is found in the picture and straightened.
View DocumentScannerView::photoPanel(State& s) const {
    const platform::DocumentScanner::CameraView view = scanner->cameraView();
    // Any status but off counts as watching; the viewfinder icon shows only when the camera is not
    // watched, and the camera section only when it is.
    const bool watching = view.status != platform::CameraFeed::Status::off;
    return VStack({.spacing = VLSpacing::md}, {
        When(!watching, Image("doc.viewfinder").font(VLType::display).foregroundStyle(VLColor::seal).accessibilityHidden(true)),
        Text("Ảnh phiếu trả lời").font(VLType::title).foregroundStyle(VLColor::ink),
        When(watching, cameraSection(view)),
        Text(watching ? "Hoặc chọn ảnh PNG hoặc JPEG chụp cả tờ phiếu." : "Chọn ảnh PNG hoặc JPEG chụp cả tờ phiếu.")
            .font(VLType::caption)
            .foregroundStyle(VLColor::inkSubtle)
            .multilineTextAlignment(TextAlignment::center),
        FileChooser(Label("Chọn ảnh phiếu", "photo").font(VLType::bodySemibold).padding(Edges::vertical, 4),
                    "image/png,image/jpeg", [camera = scanner, &s](ChosenFile file) { choose(camera, s, std::move(file)); })
            .modifier(vlPrimaryButton())
            .disabled(s.reading)
            .accessibilityIdentifier("omr-photo"),
        When(s.reading, HStack({.spacing = VLSpacing::sm}, {
                            ProgressView(),
                            Text("Đang đọc ảnh…").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                        })),
        When(!s.reading && !s.refusal.empty(), Text(s.refusal)
                                                   .font(VLType::caption)
                                                   .foregroundStyle(VLColor::seal)
                                                   .multilineTextAlignment(TextAlignment::center)
                                                   .accessibilityAddTraits(AccessibilityTraits::isAlert)
                                                   .accessibilityIdentifier("omr-photo-error")),
    })
        .frame({.maxWidth = 420});
}

// The camera's picture with the sheet it sees outlined, and what the learner is to do; a camera that
// cannot be used says why, and the photo file stays.
View DocumentScannerView::cameraSection(const platform::DocumentScanner::CameraView& view) {
    using Status = platform::CameraFeed::Status;
    // The same text serves both branches: as the reason when the camera cannot be used, and as the
    // caption under a live picture.
    const std::string text = platform::PhotoDocumentScanner::cameraText(view);
    // Any status other than starting or live is shown as an alert text alone, with no preview.
    if (view.status != Status::starting && view.status != Status::live)
        return Text(text)
            .font(VLType::caption)
            .foregroundStyle(VLColor::seal)
            .multilineTextAlignment(TextAlignment::center)
            .accessibilityAddTraits(AccessibilityTraits::isAlert)
            .accessibilityIdentifier("omr-camera-error");
    std::optional<CameraOutline> outline;
    // An outline is drawn only when the camera sees a sheet; its four corners are copied along
    // with the still's width and height.
    if (view.sheet) {
        outline = CameraOutline{.stillWidth = view.stillWidth, .stillHeight = view.stillHeight};
        for (std::size_t i = 0; i < 4; ++i) outline->corners[i] = {view.sheet->points[i].x, view.sheet->points[i].y};
    }
    return VStack({.spacing = VLSpacing::sm}, {
        CameraPreview(outline)
            .frame({.maxWidth = infinity})
            .frame({.height = 300})
            .clipShape(RoundedRectangle(VLRadius::card))
            .accessibilityHidden(true)  // the text below says what the camera sees
            .accessibilityIdentifier("omr-camera"),
        Text(text)
            .font(VLType::caption)
            .foregroundStyle(view.sheet ? VLColor::ink : VLColor::inkSubtle)
            .multilineTextAlignment(TextAlignment::center)
            .accessibilityIdentifier("omr-camera-state"),
    });
}

void DocumentScannerView::choose(platform::DocumentScanner* camera, State& s, ChosenFile file) {
    // A file that did not arrive is logged and its reason shown; reading stays false, so the
    // chooser remains enabled for another try.
    if (!file) {
        platform::Log::error("scanner", "the chosen file did not arrive: " + file.error().code + ": " + file.error().message);
        s.refusal = platform::PhotoDocumentScanner::refusalText(file.error());
        return;
    }
    // The earlier refusal is cleared and reading set, which disables the chooser and shows the
    // spinner until the scanner answers.
    s.refusal.clear();
    s.reading = true;
    // A page read replaces this panel with the grid; a refused file leaves it open for another.
    camera->receive(std::move(*file), s.guarded([&s](Error reason) {
        // Only a refusal lands here; it ends the reading state and shows the reason under the
        // chooser.
        s.reading = false;
        s.refusal = platform::PhotoDocumentScanner::refusalText(reason);
    }));
}

}  // namespace velmarin
