#pragma once
// DocumentScanner: the document camera stand-in. A screen asks whether there is one (isSupported) and
// presents it for one page; later, on the main actor, exactly one handler runs: onScan with the page
// (upright and opaque, as the camera hands pages over), onCancel when the learner backs out, or onFail
// with the reason. A presentation whose token is cancelled (its screen went away) runs no handler, and
// a new presentation replaces the one before it, whose handlers never run.
//
// A scanner's page comes from its camera on its own (`Input::camera`), or as a photo file that the
// learner chooses in the scanner's panel and the panel hands over with receive() (`Input::photoFile`).
// A photo-file scanner may watch a camera besides (cameraView() says how it stands). `unsupported()`
// has neither: screens fall back to entry by hand. PhotoDocumentScanner takes a page as the bytes of a
// photo file or from a camera's stills (the program's, on Linux); FakeDocumentScanner is driven by tests.
// Thread safety: main actor only, except where a class says otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Cancellation.h"
#include "system/Error.h"
#include "system/camera/CameraFeed.h"
#include "system/camera/SheetFinder.h"
#include "system/imaging/Rgba8Image.h"

namespace velmarin::platform {

class DocumentScanner {
public:
    // `accepts` says whether a page is the document the screen reads (an answer sheet, say): a
    // scanner that finds pages itself hands over none it refuses (none: every page). It may run on
    // any thread.
    using PageTest = std::function<bool(const ui::Rgba8Image& page)>;
    struct Handlers {
        std::function<void(ui::Rgba8Image page)> onScan{};
        std::function<void()> onCancel{};
        std::function<void(Error error)> onFail{};
        PageTest accepts{};
    };

    enum class Input { camera, photoFile };

    // A camera watched beside the photo files: how it stands, and the sheet it sees in its last still
    // (corners in that still's pixels).
    struct CameraView {
        CameraFeed::Status status = CameraFeed::Status::off;  // off: no camera is watched
        int stillWidth = 0, stillHeight = 0;
        std::optional<SheetCorners> sheet{};
    };

    virtual ~DocumentScanner() = default;
    virtual bool isSupported() const = 0;
    virtual Input input() const { return Input::camera; }
    virtual void present(Handlers handlers, runtime::CancellationToken token) = 0;
    // A photo file chosen for the open presentation (photoFile scanners). A file that is no readable
    // photo leaves the presentation open for another, and `refused` hears why on the main actor.
    // Camera scanners take pages from their camera only: they refuse every file ("unsupported").
    virtual void receive(std::vector<std::uint8_t> bytes, std::function<void(Error)> refused);
    virtual CameraView cameraView() const { return {}; }
    // The screen that shows the presentation went away: its camera stops.
    virtual void stopCamera() {}

    static DocumentScanner& shared();
    static void install(std::shared_ptr<DocumentScanner> scanner);
    static std::shared_ptr<DocumentScanner> unsupported();
};

// The presentation waiting for its one answer.
class PendingScan {
public:
    void replace(DocumentScanner::Handlers handlers, runtime::CancellationToken token);
    bool isOpen() const { return handlers_.has_value() && !token_.isCancelled(); }
    // The open presentation's test of its pages (none: every page passes).
    DocumentScanner::PageTest accepts() const { return handlers_ ? handlers_->accepts : nullptr; }
    // The handlers and token of the open presentation, which is then closed; none when none is open.
    std::optional<std::pair<DocumentScanner::Handlers, runtime::CancellationToken>> take();
    // Counts presentations: a result computed for one is not taken by the next.
    std::uint64_t generation() const { return generation_; }
    // Cancelled when the presentation's screen goes away or the presentation is cancelled or replaced:
    // work for it (a photo being decoded) may stop.
    const runtime::CancellationToken& work() const { return work_; }
    const runtime::CancellationToken& token() const { return token_; }

private:
    std::optional<DocumentScanner::Handlers> handlers_;
    runtime::CancellationToken token_;
    runtime::CancellationToken work_;
    std::uint64_t generation_ = 0;
};

// A scanner whose page is a photo file, or a still of a camera: receive() decodes the bytes on the
// background pool (ui::decodeImage: PNG or JPEG, its orientation applied, laid on white), finds the sheet
// in the picture and straightens it (SheetFinder; a picture with no sheet found is taken as the page, a
// scan already cropped), and answers onScan with the page when the presentation accepts it; a file it
// cannot read is refused with the decoder's reason (logged), a page the presentation does not accept
// with "no-sheet" (nothing is handed over), and the presentation waits for another. A decode stops within a moment once no one waits for it: the
// screen went away (its token), the presentation was cancelled (cancel()) or replaced. Photos received
// while none is open are ignored. `pageWidth`
// is the width the screens reading its pages need: a JPEG photo is decoded reduced to no less than
// twice that, since a sheet photographed on a table fills about half of the picture (0: whole).
// With a camera feed, present() opens the camera and every still it hands over is looked at where it
// arrives, decoded as a photo is (reduced the same way, stopped the same way once no one waits for it):
// the sheet seen in kSteadyStills stills in a row, no corner moving more than kSteadyShare of
// the still's diagonal from one to the next, is straightened from the last of them and is the page.
// A still that does not decode, or shows no sheet, starts the count again; a steady sheet whose
// straightened page does not pass the presentation's test is not taken, and the camera keeps looking. The camera closes when the
// presentation is answered, replaced, cancelled or its screen goes away (stopCamera).
class PhotoDocumentScanner final : public DocumentScanner {
public:
    static constexpr int kSteadyStills = 3;
    static constexpr double kSteadyShare = 0.02;

    explicit PhotoDocumentScanner(int pageWidth = 0, std::shared_ptr<CameraFeed> camera = nullptr);
    bool isSupported() const override { return true; }
    Input input() const override { return Input::photoFile; }
    void present(Handlers handlers, runtime::CancellationToken token) override;
    void receive(std::vector<std::uint8_t> bytes, std::function<void(Error)> refused) override;
    CameraView cameraView() const override { return *view_; }
    void stopCamera() override;
    bool isPresented() const { return pending_->isOpen(); }
    void cancel();

    // What the panel tells the learner of a refused photo, by the reason's code.
    static std::string refusalText(const Error& reason);
    // What the panel tells the learner of the camera as it stands.
    static std::string cameraText(const CameraView& view);

    struct Watch;

private:
    void watchCamera();

    int pageWidth_;
    std::shared_ptr<CameraFeed> camera_;
    std::shared_ptr<PendingScan> pending_ = std::make_shared<PendingScan>();
    std::shared_ptr<CameraView> view_ = std::make_shared<CameraView>();  // main actor
};

// Records presentations and answers them as the test says.
class FakeDocumentScanner final : public DocumentScanner {
public:
    explicit FakeDocumentScanner(bool supported = true) : supported_(supported) {}
    bool isSupported() const override { return supported_; }
    void present(Handlers handlers, runtime::CancellationToken token) override;

    int presentations() const { return presentations_; }
    bool isPresented() const { return pending_.isOpen(); }
    // Each answers the open presentation on the next main-actor turn; false when none is open.
    bool deliver(ui::Rgba8Image page);
    bool cancel();
    bool fail(Error error);

private:
    bool answer(std::function<void(DocumentScanner::Handlers&)> call);

    bool supported_;
    int presentations_ = 0;
    PendingScan pending_;
};

}  // namespace velmarin::platform
