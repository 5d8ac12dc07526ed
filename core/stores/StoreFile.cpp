#include "stores/StoreFile.h"

#include <string>

#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin {

StoreFileRead readStoreFile(const std::filesystem::path& file, std::string_view category) {
    auto bytes = platform::readFile(file);
    if (!bytes) {
        if (bytes.error().code == "missing") return {StoreFileRead::Status::missing, {}};
        return {setStoreFileAside(file, category, bytes.error().message) ? StoreFileRead::Status::setAside
                                                                        : StoreFileRead::Status::unreadable,
                {}};
    }
    try {
        return {StoreFileRead::Status::parsed, nlohmann::json::parse(*bytes)};
    } catch (const nlohmann::json::parse_error& error) {
        return {setStoreFileAside(file, category, error.what()) ? StoreFileRead::Status::setAside
                                                               : StoreFileRead::Status::unreadable,
                {}};
    }
}

bool setStoreFileAside(const std::filesystem::path& file, std::string_view category, std::string_view why) {
    auto aside = platform::moveAside(file);
    if (!aside) {
        platform::Log::error(category, file.string() + " is unusable (" + std::string(why) +
                                           ") and cannot be moved aside: " + aside.error().message);
        return false;
    }
    platform::Log::error(category, file.string() + " is unusable (" + std::string(why) + "); kept as " +
                                       aside->filename().string());
    return true;
}

bool writeStoreFile(const std::filesystem::path& file, std::string_view bytes, std::string_view category) {
    auto written = platform::writeFileAtomically(file, bytes);
    if (!written) platform::Log::error(category, "cannot write " + file.string() + ": " + written.error().message);
    return bool(written);
}

}  // namespace velmarin
