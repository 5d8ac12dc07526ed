#pragma once
// ListeningList: the listening section's passages, loaded as every list of the section loads
// (ListLoader, at most 20, the learner's level first, every level after an empty reply) and grouped by
// question type (`typeName`) in the order each type first occurs.
// Lifetime: the screen holds it in a shared_ptr; a load holds the loader until it ends.
// Thread safety: main actor only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/ReadingDTOs.h"
#include "reading/ListLoader.h"

namespace velmarin {

class VelmarinAPI;

class ListeningList {
public:
    using Groups = std::vector<std::pair<std::string, std::vector<ListeningPassageDTO>>>;

    explicit ListeningList(std::shared_ptr<const VelmarinAPI> api);

    const ListLoader<ListeningPassageDTO>& passages() const { return *passages_; }
    // A load of the list for `level`, for the screen to run through its lifetime.
    runtime::Task<void> loading(const std::string& level);
    Groups grouped() const;
    // "<n> lựa chọn".
    static std::string optionCount(const ListeningPassageDTO& passage);

private:
    ListLoader<ListeningPassageDTO>::MakeCall makeCall() const;

    std::shared_ptr<const VelmarinAPI> api_;
    std::shared_ptr<ListLoader<ListeningPassageDTO>> passages_ = std::make_shared<ListLoader<ListeningPassageDTO>>();
};

}  // namespace velmarin
