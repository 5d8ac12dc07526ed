#pragma once
// DialogueList: the Kaiwa section's conversations, loaded as every list of the section loads
// (ListLoader, at most 20, the learner's level first, every level after an empty reply) and grouped by
// category in the order each category first occurs. The screen shows no empty state: an empty result is
// an empty list.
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

class DialogueList {
public:
    using Groups = std::vector<std::pair<std::string, std::vector<ConversationDTO>>>;

    explicit DialogueList(std::shared_ptr<const VelmarinAPI> api);

    const ListLoader<ConversationDTO>& conversations() const { return *conversations_; }
    // A load of the list for `level`, for the screen to run through its lifetime.
    runtime::Task<void> loading(const std::string& level);
    // By `categoryName`, in the order of first appearance.
    Groups grouped() const;

private:
    ListLoader<ConversationDTO>::MakeCall makeCall() const;

    std::shared_ptr<const VelmarinAPI> api_;
    std::shared_ptr<ListLoader<ConversationDTO>> conversations_ = std::make_shared<ListLoader<ConversationDTO>>();
};

}  // namespace velmarin
