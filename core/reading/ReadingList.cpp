#include "reading/ReadingList.h"

#include "api/VelmarinAPI.h"

namespace velmarin {

ReadingList::ReadingList(std::shared_ptr<const VelmarinAPI> api) : api_(std::move(api)) {}

runtime::Task<void> ReadingList::loading(const std::string& level) {
    return ListLoader<ReadingPassageDTO>::run(passages_, level, makeCall());
}

// The genre is read as each call is made, so a fallback call asks for the genre chosen by then.
ListLoader<ReadingPassageDTO>::MakeCall ReadingList::makeCall() const {
    return [self = shared_from_this()](const std::optional<std::string>& asked) {
        return ListLoader<ReadingPassageDTO>::Call([api = self->api_, asked, genre = self->genre] {
            return api->readingPassages(asked, genre, ListLoader<ReadingPassageDTO>::kLimit, true);
        });
    };
}

runtime::Task<void> ReadingList::chooseGenre(std::optional<std::string> code, const std::string& level) {
    genre = std::move(code);
    return loading(level);
}

}  // namespace velmarin
