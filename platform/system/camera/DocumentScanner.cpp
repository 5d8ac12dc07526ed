/*
 * Turns a camera still or a chosen photo into a straightened answer-sheet page and hands it to the
 * open presentation's handlers. A PendingScan holds one presentation at a time: replace() opens a
 * new one and bumps its generation, while take() closes it and cancels its work. Each asynchronous
 * step checks the generation and openness before answering, so results for an older presentation
 * are dropped. PhotoDocumentScanner watches the camera through a shared Watch, which decodes each
 * still on the feed's thread, counts how many stills in a row show the sheet in the same place,
 * and posts to the main actor. A photo given to receive() is decoded on the background pool
 * instead, and the shared scanner falls back to one that only reports there is no camera.
 */
#include "system/camera/DocumentScanner.h"

#include <cmath>
#include <mutex>

#include "runtime/BackgroundPool.h"
#include "runtime/MainActor.h"
#include "system/Log.h"
#include "system/imaging/ImageLoading.h"

namespace velmarin::platform {
namespace {

class UnsupportedDocumentScanner final : public DocumentScanner {
public:
    bool isSupported() const override { return false; }
    void present(Handlers handlers, runtime::CancellationToken token) override {
        // Screens check isSupported first; one that presents anyway hears that there is no camera.
        runtime::MainActor::post([handlers = std::move(handlers), token] {
            if (!token.isCancelled() && handlers.onFail) handlers.onFail(Error{"unsupported", "no document camera"});
        });
    }
};

std::mutex sharedMutex;
std::shared_ptr<DocumentScanner>& sharedScanner() {
    // Starts as the unsupported scanner, and install() replaces null with it, so the shared
    // pointer is never null.
    static std::shared_ptr<DocumentScanner> scanner = DocumentScanner::unsupported();
    return scanner;
}

}  // namespace

std::shared_ptr<DocumentScanner> DocumentScanner::unsupported() { return std::make_shared<UnsupportedDocumentScanner>(); }

DocumentScanner& DocumentScanner::shared() {
    std::lock_guard lock(sharedMutex);
    return *sharedScanner();
}

void DocumentScanner::install(std::shared_ptr<DocumentScanner> scanner) {
    std::lock_guard lock(sharedMutex);
    // Installing null restores the unsupported scanner.
    sharedScanner() = scanner ? std::move(scanner) : unsupported();
}

void DocumentScanner::receive(std::vector<std::uint8_t>, std::function<void(Error)> refused) {
    // The base scanner refuses every photo, answering on the main actor.
    runtime::MainActor::post([refused = std::move(refused)] {
        if (refused) refused(Error{"unsupported", "this scanner takes pages from its camera only"});
    });
}

void PendingScan::replace(DocumentScanner::Handlers handlers, runtime::CancellationToken token) {
    // Cancels the previous presentation's work token and makes a fresh one, so a still or photo
    // still being decoded for it stops. The generation bump makes that presentation's late
    // callbacks fail their checks.
    work_.cancel();
    work_ = runtime::CancellationToken{};
    handlers_ = std::move(handlers);
    token_ = std::move(token);
    ++generation_;
}

std::optional<std::pair<DocumentScanner::Handlers, runtime::CancellationToken>> PendingScan::take() {
    if (!isOpen()) return std::nullopt;
    // The handlers go to the caller together with the screen token. The work token is cancelled so
    // nothing still decoding can answer a second time.
    auto taken = std::make_pair(std::move(*handlers_), token_);
    handlers_.reset();
    work_.cancel();
    return taken;
}

// A camera's watch over one presentation, shared by the feed's handlers and the main actor.
struct PhotoDocumentScanner::Watch {
    // Constant after construction.
    std::uint64_t presentation = 0;
    // Weak references, because the feed's handlers hold the watch and must not keep the pending
    // scan, the view or the camera alive.
    std::weak_ptr<PendingScan> pending;
    std::weak_ptr<CameraView> view;
    std::weak_ptr<CameraFeed> camera;
    int pageWidth = 0;
    DocumentScanner::PageTest accepts;
    // The presentation's screen and its work: once either is cancelled ("Hủy", the screen gone, the
    // presentation answered or replaced) a still being decoded stops within a moment.
    runtime::CancellationToken screen, work;
    // Guarded by mutex: the sheet in the last still, how many stills in a row held it steady, and
    // whether a page was taken (later stills are then ignored).
    std::mutex mutex;
    std::optional<SheetCorners> last;
    int steady = 0;
    bool taken = false;

    bool isCurrent(const PendingScan& scan) const { return scan.generation() == presentation && scan.isOpen(); }

    // On the thread that received the still.
    void look(const std::vector<std::uint8_t>& still, const std::shared_ptr<Watch>& self);
};

namespace {
bool steadyAgainst(const SheetCorners& before, const SheetCorners& now, double diagonal) {
    // Each of the four corners may move at most kSteadyShare of the still's diagonal. For example,
    // a 1600×1200 still has a diagonal of 2000, so each corner may move 2000 × kSteadyShare
    // pixels.
    for (std::size_t i = 0; i < 4; ++i) {
        const double moved = std::hypot(now.points[i].x - before.points[i].x, now.points[i].y - before.points[i].y);
        if (moved > PhotoDocumentScanner::kSteadyShare * diagonal) return false;
    }
    return true;
}
}  // namespace

void PhotoDocumentScanner::Watch::look(const std::vector<std::uint8_t>& still, const std::shared_ptr<Watch>& self) {
    const auto stop = [this] { return screen.isCancelled() || work.isCancelled(); };
    if (stop()) return;
    // stop is checked before decoding and also handed to the decoder, along with twice the page
    // width, so a cancelled presentation ends the decode early.
    auto picture = ui::decodeImage(still, 2 * pageWidth, stop);
    if (!picture && picture.error().code == "cancelled") return;
    // An unreadable still is logged and then counted as showing no sheet.
    if (!picture) Log::debug("scanner", "a camera still was not read: " + picture.error().code + ": " + picture.error().message);
    const std::optional<SheetCorners> sheet = picture ? SheetFinder::find(*picture) : std::nullopt;
    bool ready = false;
    {
        std::lock_guard lock(mutex);
        if (taken) return;
        const double diagonal = picture ? std::hypot(picture->width, picture->height) : 0;
        // A sheet close to the last one extends the run, a sheet after none or after a jump
        // restarts it at 1, and no sheet resets it to 0. For example, the stills sheet, near
        // sheet, none, sheet give counts 1, 2, 0, 1; ready needs kSteadyStills in a row.
        steady = sheet && last && steadyAgainst(*last, *sheet, diagonal) ? steady + 1 : sheet ? 1 : 0;
        last = sheet;
        ready = steady >= kSteadyStills;
    }
    // A sheet held steady is taken only when its straightened page passes the presentation's test;
    // else the camera keeps looking.
    std::optional<ui::Rgba8Image> page;
    if (ready) page = SheetFinder::straighten(*picture, *sheet);
    if (page && accepts && !accepts(*page)) page.reset();
    // taken is checked again under the lock and set before posting, so only one page leaves this
    // watch and later stills return early.
    if (page) {
        std::lock_guard lock(mutex);
        if (taken) return;
        taken = true;
    }
    const int width = picture ? picture->width : 0, height = picture ? picture->height : 0;
    // Posted for every still that got this far, with or without a page, so the view can show
    // whether a sheet is in sight. Width and height are 0 for a still that was not read.
    runtime::MainActor::post([self, width, height, sheet, page = std::move(page)]() mutable {
        auto scan = self->pending.lock();
        // A watch belonging to a replaced or answered presentation changes nothing.
        if (!scan || !self->isCurrent(*scan)) return;
        if (auto view = self->view.lock()) {
            view->stillWidth = width;
            view->stillHeight = height;
            view->sheet = sheet;
        }
        if (!page) return;
        // The camera is closed before the handlers hear of the page.
        if (auto camera = self->camera.lock()) camera->close();
        auto open = scan->take();
        if (open->first.onScan) open->first.onScan(std::move(*page));
    });
}

PhotoDocumentScanner::PhotoDocumentScanner(int pageWidth, std::shared_ptr<CameraFeed> camera)
    : pageWidth_(pageWidth), camera_(std::move(camera)) {}

void PhotoDocumentScanner::present(Handlers handlers, runtime::CancellationToken token) {
    // Replacing first gives the new watch the new generation and tokens.
    pending_->replace(std::move(handlers), std::move(token));
    if (camera_) watchCamera();
}

void PhotoDocumentScanner::watchCamera() {
    auto watch = std::make_shared<Watch>();
    watch->presentation = pending_->generation();
    watch->pending = pending_;
    watch->view = view_;
    watch->camera = camera_;
    watch->pageWidth = pageWidth_;
    watch->accepts = pending_->accepts();
    watch->screen = pending_->token();
    watch->work = pending_->work();
    *view_ = CameraView{.status = CameraFeed::Status::starting};
    camera_->open({
        .onStatus =
            [watch](CameraFeed::Status status) {
                auto scan = watch->pending.lock();
                auto view = watch->view.lock();
                // Statuses from an older presentation's feed are ignored.
                if (scan && view && watch->isCurrent(*scan)) view->status = status;
            },
        .onStill = [watch](std::vector<std::uint8_t> still) { watch->look(still, watch); },
    });
}

void PhotoDocumentScanner::stopCamera() {
    if (!camera_) return;
    // Closing the camera and clearing the view puts its status back to off, for which cameraText
    // gives no text.
    camera_->close();
    *view_ = CameraView{};
}

void PhotoDocumentScanner::receive(std::vector<std::uint8_t> bytes, std::function<void(Error)> refused) {
    // With no open presentation, the photo is dropped without calling refused.
    if (!pending_->isOpen()) return;
    // The presentation stays open while the photo is decoded: a photo that cannot be read leaves it
    // waiting for another, and one that can goes to this presentation only.
    const std::uint64_t presentation = pending_->generation();
    auto stop = [screen = pending_->token(), work = pending_->work()] { return screen.isCancelled() || work.isCancelled(); };
    runtime::background(
        [bytes = std::move(bytes), width = pageWidth_, stop, accepts = pending_->accepts()]() -> Expected<ui::Rgba8Image> {
            auto picture = ui::decodeImage(bytes, 2 * width, stop);
            if (!picture) return picture;
            ui::Rgba8Image page = SheetFinder::page(*picture);
            // A photo whose page fails the presentation's test gives the no-sheet code, which
            // refusalText turns into its own message.
            if (accepts && !accepts(page)) return fail("no-sheet", "the photo shows no page the scan reads");
            return page;
        },
        [pending = pending_, camera = camera_, presentation, refused = std::move(refused)](Expected<ui::Rgba8Image> page) {
            // A result for a presentation that was replaced or answered in the meantime is
            // dropped.
            if (pending->generation() != presentation || !pending->isOpen()) return;
            if (!page) {
                Log::error("scanner", "the photo was not read: " + page.error().code + ": " + page.error().message);
                // The presentation stays open and the camera, if any, keeps running, so another
                // photo can still be tried.
                if (refused) refused(page.error());
                return;
            }
            if (camera) camera->close();
            auto open = pending->take();
            if (open->first.onScan) open->first.onScan(std::move(*page));
        });
}

std::string PhotoDocumentScanner::refusalText(const Error& reason) {
    // Maps an error code from the decoder or the page test to the learner's message. Any code not
    // named here gets the message for a damaged or incomplete image.
    const std::string& code = reason.code;
    if (code == "no-sheet") return "Không tìm thấy phiếu trả lời của bài thi này trong ảnh — hãy chụp cả tờ phiếu, trên nền tối hơn phiếu.";
    if (code == "format") return "Tệp này không phải ảnh PNG hay JPEG.";
    if (code == "too-large") return "Ảnh quá lớn (tối đa 32 MB) — hãy chọn ảnh nhỏ hơn.";
    if (code == "dimensions") return "Ảnh quá lớn: mỗi cạnh tối đa 8192 điểm ảnh.";
    if (code == "pixels") return "Ảnh có quá nhiều điểm ảnh — hãy chọn ảnh nhỏ hơn.";
    if (code == "cmyk") return "Ảnh JPEG hệ màu CMYK chưa đọc được — hãy lưu lại ở hệ màu RGB.";
    if (code == "empty") return "Tệp trống — hãy chọn ảnh khác.";
    if (code == "unreadable") return "Trình duyệt không đọc được tệp này — hãy chọn lại.";
    return "Ảnh bị hỏng hoặc không trọn vẹn — hãy chọn ảnh khác.";
}

std::string PhotoDocumentScanner::cameraText(const CameraView& view) {
    // The live message depends on whether the last still showed a sheet.
    switch (view.status) {
        case CameraFeed::Status::off: return {};
        case CameraFeed::Status::starting: return "Đang mở máy ảnh…";
        case CameraFeed::Status::live:
            return view.sheet ? "Đã thấy phiếu — giữ yên máy ảnh…" : "Đặt cả tờ phiếu trong khung hình, trên nền tối hơn phiếu.";
        case CameraFeed::Status::denied:
            return "Trình duyệt không cho dùng máy ảnh — hãy cho phép trong cài đặt của trang, hoặc chọn ảnh phiếu.";
        case CameraFeed::Status::absent: return "Không tìm thấy máy ảnh — hãy chọn ảnh phiếu.";
        case CameraFeed::Status::failed: return "Không mở được máy ảnh — hãy chọn ảnh phiếu.";
    }
    // Reached only for a status value outside the enumerators.
    return {};
}

void PhotoDocumentScanner::cancel() {
    // The camera stops even when no presentation is open.
    stopCamera();
    auto open = pending_->take();
    if (!open) return;
    runtime::MainActor::post([open = std::move(*open)] {
        // onCancel is skipped when the screen's token was cancelled before the post ran.
        if (!open.second.isCancelled() && open.first.onCancel) open.first.onCancel();
    });
}

void FakeDocumentScanner::present(Handlers handlers, runtime::CancellationToken token) {
    // Counts every presentation, including one that replaces an unanswered one.
    ++presentations_;
    pending_.replace(std::move(handlers), std::move(token));
}

bool FakeDocumentScanner::answer(std::function<void(DocumentScanner::Handlers&)> call) {
    // Taking closes the presentation at once, so a second answer made before the post runs returns
    // false.
    auto open = pending_.take();
    if (!open) return false;
    runtime::MainActor::post([open = std::move(*open), call = std::move(call)]() mutable {
        // The call runs later on the main actor, and not at all once the screen's token is
        // cancelled.
        if (!open.second.isCancelled()) call(open.first);
    });
    return true;
}

bool FakeDocumentScanner::deliver(ui::Rgba8Image page) {
    return answer([page = std::move(page)](Handlers& h) mutable { if (h.onScan) h.onScan(std::move(page)); });
}

bool FakeDocumentScanner::cancel() {
    return answer([](Handlers& h) { if (h.onCancel) h.onCancel(); });
}

bool FakeDocumentScanner::fail(Error error) {
    return answer([error = std::move(error)](Handlers& h) { if (h.onFail) h.onFail(error); });
}

}  // namespace velmarin::platform
