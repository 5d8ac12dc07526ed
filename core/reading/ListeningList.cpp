/*
 * Wires the listening passages into the shared ListLoader, groups whatever passages the loader
 * holds by typeName, and formats a passage's option count.
 */
#include "reading/ListeningList.h"

#include "api/VelmarinAPI.h"

namespace velmarin {

ListeningList::ListeningList(std::shared_ptr<const VelmarinAPI> api) : api_(std::move(api)) {}

runtime::Task<void> ListeningList::loading(const std::string& level) {
    return ListLoader<ListeningPassageDTO>::run(passages_, level, makeCall());
}

ListLoader<ListeningPassageDTO>::MakeCall ListeningList::makeCall() const {
    // Each call holds its own copy of the API pointer, so the every-level fallback call keeps the
    // API alive too.
    return [api = api_](const std::optional<std::string>& asked) {
        return ListLoader<ListeningPassageDTO>::Call(
            [api, asked] { return api->listeningPassages(asked, ListLoader<ListeningPassageDTO>::kLimit); });
    };
}

ListeningList::Groups ListeningList::grouped() const {
    return groupedByFirstAppearance(passages_->items(), [](const ListeningPassageDTO& p) -> const std::string& { return p.typeName; });
}

std::string ListeningList::optionCount(const ListeningPassageDTO& passage) {
    // The count is the raw size of options, so a passage without options reads "0 lựa chọn".
    return std::to_string(passage.options.size()) + " lựa chọn";
}

}  // namespace velmarin
