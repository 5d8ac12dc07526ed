/*
 * Wires the conversation list into the shared ListLoader: loading hands the loader to run with a
 * call maker, and grouped reads whatever items the loader holds at that moment.
 */
#include "reading/DialogueList.h"

#include "api/VelmarinAPI.h"

namespace velmarin {

DialogueList::DialogueList(std::shared_ptr<const VelmarinAPI> api) : api_(std::move(api)) {}

runtime::Task<void> DialogueList::loading(const std::string& level) {
    return ListLoader<ConversationDTO>::run(conversations_, level, makeCall());
}

ListLoader<ConversationDTO>::MakeCall DialogueList::makeCall() const {
    // The API pointer is copied into each call, so a call still running keeps the API alive even
    // after this list is gone.
    return [api = api_](const std::optional<std::string>& asked) {
        return ListLoader<ConversationDTO>::Call(
            [api, asked] { return api->conversations(asked, ListLoader<ConversationDTO>::kLimit); });
    };
}

DialogueList::Groups DialogueList::grouped() const {
    return groupedByFirstAppearance(conversations_->items(), [](const ConversationDTO& c) -> const std::string& { return c.categoryName; });
}

}  // namespace velmarin
