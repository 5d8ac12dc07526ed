#pragma once
// DocumentScanner: the document camera stand-in. A screen asks whether there is one (isSupported) and
// presents it for one page; later, on the main actor, exactly one handler runs: onScan with the page
// (upright and opaque, as the camera hands pages over), onCancel when the learner backs out, or onFail
// with the reason. A presentation whose token is cancelled (its screen went away) runs no handler, and
// a new presentation replaces the one before it, whose handlers never run.
//
// The program's scanner until a page source is wired in is `unsupported()`: screens fall back to entry
// by hand. PhotoDocumentScanner takes a page as the bytes of a photo file; FakeDocumentScanner is
// driven by tests.
// Thread safety: main actor only, except where a class says otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/Cancellation.h"
#include "system/Error.h"
#include "ui/Rgba8Image.h"

namespace velmarin::platform {

class DocumentScanner {
public:
    struct Handlers {
        std::function<void(ui::Rgba8Image page)> onScan;
        std::function<void()> onCancel;
        std::function<void(Error error)> onFail;
    };

    virtual ~DocumentScanner() = default;
    virtual bool isSupported() const = 0;
    virtual void present(Handlers handlers, runtime::CancellationToken token) = 0;

    static DocumentScanner& shared();
    static void install(std::shared_ptr<DocumentScanner> scanner);
    static std::shared_ptr<DocumentScanner> unsupported();
};

// The presentation waiting for its one answer.
class PendingScan {
public:
    void replace(DocumentScanner::Handlers handlers, runtime::CancellationToken token);
    bool isOpen() const { return handlers_.has_value() && !token_.isCancelled(); }
    // The handlers and token of the open presentation, which is then closed; none when none is open.
    std::optional<std::pair<DocumentScanner::Handlers, runtime::CancellationToken>> take();

private:
    std::optional<DocumentScanner::Handlers> handlers_;
    runtime::CancellationToken token_;
};

// A scanner whose page is a photo file: receive() decodes the bytes on the background pool
// (ui::decodeImage: PNG or JPEG, its orientation applied, laid on white) and answers onScan with the
// page, or onFail with the decoder's reason (logged).
class PhotoDocumentScanner final : public DocumentScanner {
public:
    bool isSupported() const override { return true; }
    void present(Handlers handlers, runtime::CancellationToken token) override;
    bool isPresented() const { return pending_.isOpen(); }
    // Hands the open presentation a photo; ignored when none is open.
    void receive(std::vector<std::uint8_t> bytes);
    void cancel();

private:
    PendingScan pending_;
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
