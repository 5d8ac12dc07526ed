#pragma once
// ReadingList: the reading section's passages, loaded as every list of the section loads (ListLoader):
// those with questions, at most 20, of the learner's level first, filtered by `genre` (none: every
// genre). The genre is read as each call starts, so a fallback call asks for the genre chosen then.
// chooseGenre sets the genre and answers the load again, also when it is the genre already chosen.
// Lifetime: the screen holds it in a shared_ptr and runs each load through its lifetime; a load holds
// the model until the load ends.
// Thread safety: main actor only.

#include <memory>
#include <optional>
#include <string>

#include "api/ReadingDTOs.h"
#include "reading/ListLoader.h"

namespace velmarin {

class VelmarinAPI;

class ReadingList : public std::enable_shared_from_this<ReadingList> {
public:
    explicit ReadingList(std::shared_ptr<const VelmarinAPI> api);

    std::optional<std::string> genre;  // a genre code; none: every genre

    const ListLoader<ReadingPassageDTO>& passages() const { return *passages_; }
    // A load of the list for `level`, for the screen to run through its lifetime.
    runtime::Task<void> loading(const std::string& level);
    // The genre is set at once; the load that follows is the caller's to run.
    runtime::Task<void> chooseGenre(std::optional<std::string> code, const std::string& level);

private:
    ListLoader<ReadingPassageDTO>::MakeCall makeCall() const;

    std::shared_ptr<const VelmarinAPI> api_;
    std::shared_ptr<ListLoader<ReadingPassageDTO>> passages_ = std::make_shared<ListLoader<ReadingPassageDTO>>();
};

}  // namespace velmarin
