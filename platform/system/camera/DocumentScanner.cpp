#include "system/camera/DocumentScanner.h"

#include <mutex>

#include "runtime/BackgroundPool.h"
#include "runtime/MainActor.h"
#include "system/Log.h"
#include "ui/ImageLoading.h"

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
    sharedScanner() = scanner ? std::move(scanner) : unsupported();
}

void DocumentScanner::receive(std::vector<std::uint8_t>, std::function<void(Error)> refused) {
    runtime::MainActor::post([refused = std::move(refused)] {
        if (refused) refused(Error{"unsupported", "this scanner takes pages from its camera only"});
    });
}

void PendingScan::replace(DocumentScanner::Handlers handlers, runtime::CancellationToken token) {
    work_.cancel();
    work_ = runtime::CancellationToken{};
    handlers_ = std::move(handlers);
    token_ = std::move(token);
    ++generation_;
}

std::optional<std::pair<DocumentScanner::Handlers, runtime::CancellationToken>> PendingScan::take() {
    if (!isOpen()) return std::nullopt;
    auto taken = std::make_pair(std::move(*handlers_), token_);
    handlers_.reset();
    work_.cancel();
    return taken;
}

void PhotoDocumentScanner::present(Handlers handlers, runtime::CancellationToken token) {
    pending_->replace(std::move(handlers), std::move(token));
}

void PhotoDocumentScanner::receive(std::vector<std::uint8_t> bytes, std::function<void(Error)> refused) {
    if (!pending_->isOpen()) return;
    // The presentation stays open while the photo is decoded: a photo that cannot be read leaves it
    // waiting for another, and one that can goes to this presentation only.
    const std::uint64_t presentation = pending_->generation();
    auto stop = [screen = pending_->token(), work = pending_->work()] { return screen.isCancelled() || work.isCancelled(); };
    runtime::background([bytes = std::move(bytes), width = pageWidth_, stop] { return ui::decodeImage(bytes, width, stop); },
                        [pending = pending_, presentation, refused = std::move(refused)](Expected<ui::Rgba8Image> page) {
                            if (pending->generation() != presentation || !pending->isOpen()) return;
                            if (!page) {
                                Log::error("scanner", "the photo was not read: " + page.error().code + ": " + page.error().message);
                                if (refused) refused(page.error());
                                return;
                            }
                            auto open = pending->take();
                            if (open->first.onScan) open->first.onScan(std::move(*page));
                        });
}

std::string PhotoDocumentScanner::refusalText(const Error& reason) {
    const std::string& code = reason.code;
    if (code == "format") return "Tệp này không phải ảnh PNG hay JPEG.";
    if (code == "too-large") return "Ảnh quá lớn (tối đa 32 MB) — hãy chọn ảnh nhỏ hơn.";
    if (code == "dimensions") return "Ảnh quá lớn: mỗi cạnh tối đa 8192 điểm ảnh.";
    if (code == "cmyk") return "Ảnh JPEG hệ màu CMYK chưa đọc được — hãy lưu lại ở hệ màu RGB.";
    if (code == "empty") return "Tệp trống — hãy chọn ảnh khác.";
    if (code == "unreadable") return "Trình duyệt không đọc được tệp này — hãy chọn lại.";
    return "Ảnh bị hỏng hoặc không trọn vẹn — hãy chọn ảnh khác.";
}

void PhotoDocumentScanner::cancel() {
    auto open = pending_->take();
    if (!open) return;
    runtime::MainActor::post([open = std::move(*open)] {
        if (!open.second.isCancelled() && open.first.onCancel) open.first.onCancel();
    });
}

void FakeDocumentScanner::present(Handlers handlers, runtime::CancellationToken token) {
    ++presentations_;
    pending_.replace(std::move(handlers), std::move(token));
}

bool FakeDocumentScanner::answer(std::function<void(DocumentScanner::Handlers&)> call) {
    auto open = pending_.take();
    if (!open) return false;
    runtime::MainActor::post([open = std::move(*open), call = std::move(call)]() mutable {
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
