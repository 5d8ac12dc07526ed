/*
 * Loads a level's kanji, shows one page of a printable worksheet as an SVG preview, and exports
 * the whole set as a PDF that it then offers to share. The body starts two tasks: the kanji load,
 * whose landing writes the list, an error and the load count into State, and the preview drawing,
 * keyed by level, page and load count so that a change in any of them draws again. Each drawing
 * goes to a new file in this run's folder; the one it replaces is removed only once the new one is
 * shown, and State's destructor removes the last. An export copies the list, writes the PDF in the
 * background, and on success swaps the export button for a share link.
 */
#include "screens/writing/WorksheetView.h"

#include "api/APIError.h"
#include "appmodel/AppModel.h"
#include "runtime/Task.h"
#include "screens/common/ListLoadViews.h"
#include "shell/design/VLTheme.h"
#include "system/Log.h"
#include "system/AtomicFile.h"
#include "system/RunFolder.h"
#include "worksheet/Worksheet.h"
#include "worksheet/WorksheetFiles.h"
#include "worksheet/WorksheetPainter.h"

namespace velmarin {

using namespace ui;
namespace fs = std::filesystem;

namespace {

// The most kanji asked of one search, for the level and for the every-level fallback alike.
constexpr std::int64_t kLoadLimit = 50;
// Used as the preview's padding and its corner radius, and taken twice from the offered width.
constexpr double kPreviewInset = 16;

void removeQuietly(const fs::path& file) {
    std::error_code ignored;  // a preview left behind is only a small file in the temporary folder
    fs::remove(file, ignored);
}

// The level's kanji, or every level's when the level has none. Holds nothing of the screen: a reply
// that comes after the screen went lands nowhere.
runtime::Task<APIResult<std::vector<KanjiDTO>>> fetchKanji(std::shared_ptr<const VelmarinAPI> api, std::string level) {
    auto levelReply = runtime::onBackground([api, level] { return api->searchKanji("", level, kLoadLimit); });
    auto reply = co_await levelReply;
    // The fallback runs only on a successful, empty reply; a failed level search is returned as it
    // is.
    if (reply && reply->empty()) {
        auto everyLevel = runtime::onBackground([api] { return api->searchKanji("", std::nullopt, kLoadLimit); });
        reply = co_await everyLevel;
    }
    co_return reply;
}

// A load begins: the progress shows, and the fetch, which holds nothing of the screen, is handed back
// for the screen's lifetime to run; only its landing touches the state, and only while the screen lives.
runtime::Task<APIResult<std::vector<KanjiDTO>>> beginLoad(AppModel& app, WorksheetView::State& s) {
    // The error is cleared before the fetch, so the body shows the progress and not a stale
    // failure while a retry runs.
    s.loading = true;
    s.error.reset();
    return fetchKanji(app.api(), app.selectedLevel());
}

auto landing(WorksheetView::State& s) {
    return [&s](APIResult<std::vector<KanjiDTO>> reply) {
        // On failure the kanji from an earlier load stay in place.
        if (reply) s.kanjis = std::move(*reply);
        else s.error = reply.error().errorDescription();
        s.loading = false;
        // Counted on success and failure alike: the count is part of the preview key, so every
        // landing draws the preview again even when level and page are unchanged.
        ++s.loads;
    };
}

// Draws the previewed page into a new file on the pool; the last drawing's file goes once the new one
// is shown.
runtime::Task<void> drawPreview(WorksheetView::State& s, std::string level, runtime::CancellationToken token) {
    // Pages of the whole list; the page is drawn labelled page + 1 of this total.
    const std::int64_t total = worksheet::totalPages(s.kanjis.size());
    // In this run's own folder, apart from any other program's.
    const std::string name = "worksheet-page-" + std::to_string(++s.previews) + ".svg";
    // The page's kanji, the page number and the total are captured by value, so the background
    // work reads nothing of the state.
    auto drawing = runtime::onBackground([kanjis = worksheet::pageKanjis(s.kanjis, s.page), level, page = s.page,
                                          total, name]() -> Expected<fs::path> {
        auto folder = platform::runFolder();
        if (!folder) return tl::unexpected(folder.error());
        const fs::path file = *folder / name;
        auto svg = worksheet::pageSvg(kanjis, level, page + 1, total);
        if (!svg) return tl::unexpected(svg.error());
        if (auto written = platform::writeFileAtomically(file, *svg); !written) return tl::unexpected(written.error());
        return file;
    });
    auto drawn = co_await drawing;
    // A drawing whose task no longer lands (its key changed or the screen went) deletes its own
    // file and leaves the state as it is.
    if (!s.lands(token)) {
        if (drawn) removeQuietly(*drawn);
        co_return;
    }
    // A failed drawing keeps the earlier preview on screen.
    if (!drawn) {
        platform::Log::error("worksheet", "the preview page was not drawn: " + drawn.error().message);
        co_return;
    }
    // The old file is removed only after the new one is ready, so the preview never names a
    // missing file.
    if (s.preview) removeQuietly(*s.preview);
    s.preview = *drawn;
}

runtime::Task<Expected<fs::path>> writePdf(std::vector<KanjiDTO> kanjis, std::string level) {
    auto job = runtime::onBackground([kanjis = std::move(kanjis), level = std::move(level)] {
        auto folder = platform::runFolder();  // this run's: another program's export never overwrites it
        if (!folder) return Expected<fs::path>(tl::unexpected(folder.error()));
        return worksheet::exportPdf(kanjis, level, *folder);
    });
    co_return co_await job;
}

// The kanji are copied at the press; clearing exportError hides an earlier failure while this
// export runs.
void exportPdf(std::shared_ptr<AppModel> app, WorksheetView::State& s) {
    s.exporting = true;
    s.exportError.reset();
    s.run(app, writePdf(s.kanjis, app->selectedLevel()),
          [&s](Expected<fs::path> file) {
              s.exporting = false;
              if (!file) {
                  // The share link stays away: there is nothing whole to share.
                  platform::Log::error("worksheet", "the PDF was not exported: " + file.error().code + ": " + file.error().message);
                  s.exportError = worksheet::exportFailureText(file.error().code);
                  return;
              }
              // With pdfURL set, exportButton shows the share link in place of the export button.
              s.pdfURL = std::move(*file);
          });
}

}  // namespace

// Removes the file of the last preview shown; earlier ones went as each was replaced.
WorksheetView::State::~State() {
    if (preview) removeQuietly(*preview);
}

View WorksheetView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    std::shared_ptr<AppModel> model = app.shared_from_this();
    View shown = s.loading ? loadProgressView("Đang tải kanji…")
                 : s.error ? loadFailedView("Không tải được", *s.error,
                                            [&s, model] { s.run(model, beginLoad(*model, s), landing(s)); }, "worksheet-retry")
                           : VStack({.spacing = VLSpacing::lg}, {content(s, app)})
                                 .padding(Edges::top, VLSpacing::sm)
                                 .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment{HAlign::center, VAlign::top}})
                                 .backgroundIgnoringSafeArea(VLColor::canvas)
                                 .accessibilityIdentifier("worksheet");
    // For example level "N5", page 2 and the third load give "N5|2|3"; a change in any part
    // restarts the drawing task.
    const std::string previewKey = app.selectedLevel() + "|" + std::to_string(s.page) + "|" + std::to_string(s.loads);
    // The export is the screen's action, in its bar as the platform's are: the page row keeps the
    // heading and the pager, which fit a phone's width on one line each.
    View action = !s.loading && !s.error ? exportButton(s, app) : View(EmptyView());
    return Group({std::move(shown)})
        .navigationTitle("Bài tập")
        .toolbar({std::move(action)})
        .task([&s, model](runtime::CancellationToken token) { return s.awaitable(model, beginLoad(*model, s), landing(s), token); })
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
                                            .accessibilityAddTraits(AccessibilityTraits::isAlert)
                                            .accessibilityIdentifier("worksheet-export-error")),
        preview(s),
    });
}

View WorksheetView::header(State& s, AppModel& app) {
    // Previous stops at page 0 and Next at total - 1; Next is disabled once page + 1 reaches
    // total, so with no pages it stays off.
    const std::int64_t total = worksheet::totalPages(s.kanjis.size());
    // The subtitle under the whole row: beside the pager it had a third of a phone's width, and wrapped.
    return VStack({.alignment = HAlign::leading, .spacing = 2}, {
               HStack({
                   Text(worksheet::screenTitle(app.selectedLevel())).font(VLType::lead),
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
               }),
               Text(worksheet::screenSubtitle(s.kanjis.size())).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
           })
        .padding(Edges::horizontal, VLSpacing::lg);
}

View WorksheetView::preview(State& s) {
    return GeometryReader([&s](Size offered) {
        // The page is fitted to the offered width less the inset on both sides; with offered width
        // 400, width is 368 and the scale is 368 over the page width.
        const double width = offered.width - 2 * kPreviewInset;
        // The progress stands until there is room and a first preview file exists.
        if (width <= 0 || !s.preview) return View(ProgressView().frame({.maxWidth = infinity}).padding(kPreviewInset));
        const double scale = width / worksheet::kPageWidth;
        const Shape card = RoundedRectangle(kPreviewInset);
        // The image is laid out at full page size, scaled from its top-leading corner, then framed
        // to the scaled size, so the layout takes the scaled height and the scroll view scrolls
        // over it.
        return View(ScrollView({
            ImageFile(s.preview->string())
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
    // Once a PDF exists the button becomes a share link for that file.
    if (s.pdfURL)
        return ShareLink(ShareFile{*s.pdfURL}, Label("Chia sẻ PDF", "square.and.arrow.up"))
            .modifier(vlGlassButton())
            .accessibilityIdentifier("worksheet-share");
    std::shared_ptr<AppModel> model = app.shared_from_this();
    View label = s.exporting ? ProgressView() : Label("Xuất PDF", "printer");
    return Button(std::move(label), [&s, model] { exportPdf(model, s); })
        .modifier(vlGlassButton())
        .disabled(s.exporting || s.kanjis.empty())
        .accessibilityIdentifier("worksheet-export");
}

}  // namespace velmarin
