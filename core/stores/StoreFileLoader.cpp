#include "stores/StoreFileLoader.h"

#include <system_error>

#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin {

StoreFileLoader::Outcome StoreFileLoader::settle(const StoreFileRead& read, const Expected<void>& taken) {
    using Status = StoreFileRead::Status;
    switch (read.status) {
    case Status::missing:
        read_ = true;
        return Outcome::missing;
    case Status::setAside:
        read_ = true;
        return Outcome::setAside;
    case Status::unreadable:
        return Outcome::unreadable;
    case Status::recovered:
        // Already aside; what was recovered is an array of elements, which the store judges one by one.
        read_ = true;
        if (!taken) platform::Log::error(category_, "recovered content refused: " + taken.error().message);
        return Outcome::recovered;
    case Status::parsed:
        if (taken && elementsLost_ > 0) {
            // Written back without them, they would be gone without a word: the file goes aside first.
            read_ = true;
            return setStoreFileAside(file_, category_, std::to_string(elementsLost_) + " elements could not be read")
                       ? Outcome::recovered
                       : Outcome::taken;
        }
        if (taken) {
            read_ = true;
            return Outcome::taken;
        }
        read_ = setStoreFileAside(file_, category_, taken.error().message).has_value();
        return read_ ? Outcome::setAside : Outcome::unreadable;
    }
    return Outcome::unreadable;
}

bool StoreFileLoader::write(std::string_view bytes, std::size_t elements) const {
    return bool(writeChecked(bytes, elements));
}

Expected<void> StoreFileLoader::writeChecked(std::string_view bytes, std::size_t elements) const {
    // The file is there but unread: keep it, the store holds its changes.
    if (!read_) return fail("unread", file_.string() + " has not been read");
    if (salvage_ == Salvage::arrayElements) writeElementCount(file_, elements, category_);
    auto written = platform::writeFileAtomically(file_, bytes);
    if (!written) platform::Log::error(category_, "cannot write " + file_.string() + ": " + written.error().message);
    return written;
}

void StoreFileLoader::remove() {
    std::error_code error;
    std::filesystem::remove(file_, error);
    if (error) platform::Log::error(category_, "cannot delete " + file_.string() + ": " + error.message());
    else removeElementCount(file_, category_);
    read_ = true;
}

}  // namespace velmarin
