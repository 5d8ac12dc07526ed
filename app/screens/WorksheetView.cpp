/*
 * Builds the worksheet screen. It loads kanji for the selected level, falling back to every level
 * when that level has none. It draws the current page as an SVG preview file on a background
 * thread, and exports the loaded kanji to a PDF that it then offers to share. The body attaches
 * two tasks: `load` runs once per appearance, and `drawPreview` is keyed on level, page and load
 * count, so any change among them redraws. Each write to State after an await is gated by
 * `s.lands(token)`. Preview files get a new number per drawing; the replaced file is removed, and
 * the last one is removed when State is destroyed.
 */
#include "screens/WorksheetView.h"

#include <unistd.h>

#include "app/AppModel.h"
#include "runtime/Task.h"
#include "screens/ListLoadViews.h"
#include "shell/design/VLTheme.h"
#include "system/Log.h"
#include "system/AtomicFile.h"
#include "worksheet/Worksheet.h"
#include "worksheet/WorksheetFiles.h"
#include "worksheet/WorksheetPainter.h"

namespace velmarin {

using namespace ui;
namespace fs = std::filesystem;

namespace {

// This is the most kanji asked of either search.
constexpr std::int64_t kLoadLimit = 50;
// This value serves as the preview's padding and its corner radius. It is also subtracted twice
// from the offered width.
constexpr double kPreviewInset = 16;

// The previews of this process, apart from any other's.
fs::path previewFolder() {
    // The process id in the folder name keeps two running processes from writing over each other's
    // previews.
    return worksheet::temporaryFolder() / ("velmarin-worksheet-" + std::to_string(::getpid()));
}

void removeQuietly(const fs::path& file) {
    std::error_code ignored;  // a preview left behind is only a small file in the temporary folder
    fs::remove(file, ignored);
}

runtime::Task<void> load(std::shared_ptr<AppModel> app, WorksheetView::State& s, runtime::CancellationToken token) {
    s.loading = true;
    s.error.reset();
    auto api = app->api();
    // The first search is limited to the selected level and runs on a background thread. Only
    // `api` and the level are captured, not `s`.
    auto levelReply = runtime::onBackground([api, level = app->selectedLevel()] { return api->searchKanji("", level, kLoadLimit); });
    auto reply = co_await levelReply;
    // Every await is followed by this check, so a load that was cancelled or that outlived the
    // screen writes nothing.
    if (!s.lands(token)) co_return;
    // Only a successful but empty answer triggers the search over every level, with no level
    // given. A failed answer goes straight to the error.
    if (reply && reply->empty()) {
        auto everyLevel = runtime::onBackground([api] { return api->searchKanji("", std::nullopt, kLoadLimit); });
        reply = co_await everyLevel;
        if (!s.lands(token)) co_return;
    }
    // On failure the earlier kanji stay as they were. The error alone switches the body to the
    // failure view.
    if (reply) s.kanjis = std::move(*reply);
    else s.error = reply.error().errorDescription();
    s.loading = false;
    // Bumping `loads` changes the preview key, so the page is drawn again from the new kanji.
    ++s.loads;
}

// Draws the previewed page into a new file on the pool; the last drawing's file goes once the new one
// is shown.
runtime::Task<void> drawPreview(WorksheetView::State& s, std::string level, runtime::CancellationToken token) {
    const std::int64_t total = worksheet::totalPages(s.kanjis.size());
    // Each drawing writes a new file, page-1.svg, then page-2.svg and so on. The file on screen is
    // never overwritten, and the image id changes with it.
    const fs::path file = previewFolder() / ("page-" + std::to_string(++s.previews) + ".svg");
    // The page's kanji, the level and the page number are copied in, so the background work reads
    // nothing of `s`.
    auto drawing = runtime::onBackground([kanjis = worksheet::pageKanjis(s.kanjis, s.page), level, page = s.page,
                                          total, file]() -> Expected<fs::path> {
        // The page number is zero-based in state and one-based on the drawn page: page 0 is drawn
        // as page 1.
        auto svg = worksheet::pageSvg(kanjis, level, page + 1, total);
        if (!svg) return tl::unexpected(svg.error());
        if (auto written = platform::writeFileAtomically(file, *svg); !written) return tl::unexpected(written.error());
        return file;
    });
    auto drawn = co_await drawing;
    // A drawing that is no longer wanted has its file removed, since nothing will show it.
    if (!s.lands(token)) {
        if (drawn) removeQuietly(*drawn);
        co_return;
    }
    // A failed drawing leaves the earlier preview on screen.
    if (!drawn) {
        platform::Log::error("worksheet", "the preview page was not drawn: " + drawn.error().message);
        co_return;
    }
    // The old file is removed only once the new one is ready, so the screen never points at a
    // missing file.
    if (s.preview) removeQuietly(*s.preview);
    s.preview = *drawn;
}

// The kanji and the level are moved into the background job. The PDF is written into the temporary
// folder.
runtime::Task<Expected<fs::path>> writePdf(std::vector<KanjiDTO> kanjis, std::string level) {
    auto job = runtime::onBackground([kanjis = std::move(kanjis), level = std::move(level)] {
        return worksheet::exportPdf(kanjis, level, worksheet::temporaryFolder());
    });
    co_return co_await job;
}

// `s.run` applies the result, which is where `exporting` is cleared again.
void exportPdf(std::shared_ptr<AppModel> app, WorksheetView::State& s) {
    s.exporting = true;
    s.exportError.reset();
    s.run(app, writePdf(s.kanjis, app->selectedLevel()),
          [&s](Expected<fs::path> file) {
              s.exporting = false;
              if (!file) {
                  // The share link stays away: there is nothing whole to share.
                  platform::Log::error("worksheet", "the PDF was not exported: " + file.error().code + ": " + file.error().message);
                  // The text shown to the learner is chosen by the error's code alone. The message
                  // goes only to the log.
                  s.exportError = worksheet::exportFailureText(file.error().code);
                  return;
              }
              // Once a file is set, the export button becomes a share link for it.
              s.pdfURL = std::move(*file);
          });
}

}  // namespace

// Removes the last preview. Earlier previews were already removed when they were replaced.
WorksheetView::State::~State() {
    if (preview) removeQuietly(*preview);
}

View WorksheetView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // The screen is in one of three states: loading, failed or content. Retry runs `load` through
    // `s.run` with a default token.
    View shown = s.loading ? loadProgressView("Đang tải kanji…")
                 : s.error ? loadFailedView("Không tải được", *s.error,
                                            [&s, model] { s.run(model, load(model, s, {}), [] {}); }, "worksheet-retry")
                           : VStack({.spacing = VLSpacing::lg}, {content(s, app)})
                                 .padding(Edges::top, VLSpacing::sm)
                                 .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment{HAlign::center, VAlign::top}})
                                 .backgroundIgnoringSafeArea(VLColor::canvas)
                                 .accessibilityIdentifier("worksheet");
    // The key joins level, page and load count with "|". Going from page 1 to page 2 after the
    // first load changes the ending from "|1|1" to "|2|1" and restarts the drawing task.
    const std::string previewKey = app.selectedLevel() + "|" + std::to_string(s.page) + "|" + std::to_string(s.loads);
    return Group({std::move(shown)})
        .navigationTitle("Bài tập")
        .task([&s, model](runtime::CancellationToken token) { return load(model, s, token); })
        .task([&s, level = app.selectedLevel()](runtime::CancellationToken token) { return drawPreview(s, level, token); },
              AnyValue::of(previewKey));
}

View WorksheetView::content(State& s, AppModel& app) {
    return VStack({.spacing = VLSpacing::lg}, {
        header(s, app),
        When(s.exportError.has_value(), Label(s.exportError.value_or(""), "exclamationmark.triangle")
                                            .font(VLType::caption)
                                            .foregroundStyle(VLColor::sakura)
                                            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                                            .padding(Edges::horizontal, VLSpacing::lg)
                                            .accessibilityIdentifier("worksheet-export-error")),
        preview(s),
    });
}

View WorksheetView::header(State& s, AppModel& app) {
    // The page buttons clamp to the range from 0 to total−1. "Previous" is disabled on page 0, and
    // "next" is disabled once page+1 reaches the total.
    const std::int64_t total = worksheet::totalPages(s.kanjis.size());
    return HStack({
               VStack({.alignment = HAlign::leading, .spacing = 2}, {
                   Text(worksheet::screenTitle(app.selectedLevel())).font(VLType::lead),
                   Text(worksheet::screenSubtitle(s.kanjis.size())).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
               }),
               Spacer(),
               Button(Image("chevron.left"), [&s] { s.page = std::max<std::int64_t>(0, s.page - 1); })
                   .disabled(s.page == 0)
                   .accessibilityLabel("Trang trước")
                   .accessibilityIdentifier("worksheet-previous"),
               Text(worksheet::pageLabel(s.page, total)).font(VLType::caption).fixedSize().accessibilityIdentifier("worksheet-page"),
               Button(Image("chevron.right"), [&s, total] { s.page = std::min(s.page + 1, total - 1); })
                   .disabled(s.page + 1 >= total)
                   .accessibilityLabel("Trang sau")
                   .accessibilityIdentifier("worksheet-next"),
               exportButton(s, app),
           })
        .padding(Edges::horizontal, VLSpacing::lg);
}

View WorksheetView::preview(State& s) {
    return GeometryReader([&s](Size offered) {
        const double width = offered.width - 2 * kPreviewInset;
        // A spinner shows until a preview file exists or while the width left after the insets is
        // not positive.
        if (width <= 0 || !s.preview) return View(ProgressView().frame({.maxWidth = infinity}).padding(kPreviewInset));
        // The page is laid out at its full size and then scaled to the width. If the width is half
        // of kPageWidth, the scale is 0.5 and the outer frame is half of kPageHeight tall, so the
        // scroll view scrolls only the scaled height.
        const double scale = width / worksheet::kPageWidth;
        const Shape card = RoundedRectangle(kPreviewInset);
        // The file name serves as the id, so each new drawing replaces the image rather than
        // reusing the old one.
        return View(ScrollView({
            ImageFile(s.preview->string())
                .id(s.preview->filename().string())
                .frame(worksheet::kPageWidth, worksheet::kPageHeight)
                .scaleEffect(scale, Alignment{HAlign::leading, VAlign::top})
                .frame(width, worksheet::kPageHeight * scale, Alignment{HAlign::leading, VAlign::top})
                .clipShape(card)
                .overlay(Stroke(card, VLColor::inkSubtle.opacity(0.3), {.lineWidth = 1}))
                .frame({.maxWidth = infinity})
                .padding(kPreviewInset)
                .accessibilityLabel("Trang " + std::to_string(s.page + 1))
                .accessibilityIdentifier("worksheet-preview")}));
    });
}

View WorksheetView::exportButton(State& s, AppModel& app) {
    if (s.pdfURL)
        return ShareLink(ShareFile{*s.pdfURL}, Label("Chia sẻ PDF", "square.and.arrow.up"))
            .modifier(vlGlassButton())
            .accessibilityIdentifier("worksheet-share");
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // A spinner replaces the label while the export runs.
    View label = s.exporting ? ProgressView() : Label("Xuất PDF", "printer");
    // The button is disabled during an export and when no kanji are loaded.
    return Button(std::move(label), [&s, model] { exportPdf(model, s); })
        .modifier(vlGlassButton())
        .disabled(s.exporting || s.kanjis.empty())
        .accessibilityIdentifier("worksheet-export");
}

}  // namespace velmarin
