/*
 * Starts xdg-open detached with its output discarded. A failure to start is reported at once, and
 * a failed opening later from the callback. Either way the address is printed on stderr to open by
 * hand.
 */
#include "system/BrowserOpener.h"

#include <iostream>

#include "system/ChildProcess.h"

namespace velmarin::platform {

void openInBrowser(const std::string& url, const std::string& program) {
    auto started = startDetached("xdg-open", {url}, ChildOutput::discarded, ChildSession::starters, [program, url](bool opened) {
        if (!opened)
            std::cerr << program << ": xdg-open không mở được trình duyệt; hãy mở địa chỉ này trong trình duyệt: " << url << std::endl;
    });
    if (!started)
        std::cerr << program << ": không có trình mở của màn hình nền (xdg-open); hãy mở địa chỉ này trong trình duyệt: " << url << "\n";
}

}  // namespace velmarin::platform
