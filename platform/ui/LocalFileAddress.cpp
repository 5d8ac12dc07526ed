#include "ui/LocalFileAddress.h"

#include <cstdint>
#include <cstdio>
#include <functional>

#include "system/TextEscaping.h"

namespace velmarin::ui {

std::string fileVersion(std::string_view path) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(std::hash<std::string_view>{}(path)));
    return digits;
}

std::string localFileAddress(std::string_view route, std::string_view query, std::string_view key, std::string_view path) {
    std::string address(route);
    address += '?';
    if (!query.empty()) (address += query) += '&';
    // A key holds "/" between positions and may hold "#" and any text from an explicit id.
    address += "k=" + platform::percentEncode(key, "-._~/") + "&v=" + fileVersion(path);
    return address;
}

}  // namespace velmarin::ui
