#pragma once
// CameraFeed: a camera that hands over stills, for the document camera to look for a sheet in. open()
// asks for the camera; its handlers hear how that went and then every still it takes (a JPEG or PNG
// file's bytes), until close() or another open(). A feed whose learner refused the camera, or that has
// none, says so (`denied`, `absent`) and takes no stills.
// Thread safety: open and close on the main actor; onStatus runs on the main actor, onStill on the
// thread that received the still, one still at a time.

#include <cstdint>
#include <functional>
#include <vector>

namespace velmarin::platform {

class CameraFeed {
public:
    enum class Status { off, starting, live, denied, absent, failed };
    struct Handlers {
        std::function<void(Status)> onStatus{};
        std::function<void(std::vector<std::uint8_t> still)> onStill{};
    };

    virtual ~CameraFeed() = default;
    virtual void open(Handlers handlers) = 0;
    virtual void close() = 0;
};

}  // namespace velmarin::platform
