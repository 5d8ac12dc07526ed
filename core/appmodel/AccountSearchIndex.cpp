/*
 * Deletes the index file shared in the app folder, then points the index at the model's current
 * study folder. It then registers an observer that points the index again whenever the model
 * announces a new study folder. The returned id lets the caller remove that observer.
 */
#include "appmodel/AccountSearchIndex.h"

#include <system_error>

#include "appmodel/AccountFolder.h"
#include "appmodel/AppModel.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

std::uint64_t keepSearchIndexWithAccount(AppModel& model, platform::FileSearchIndex& index) {
    const auto shared = platform::AppPaths::appFolder() / kSearchIndexFileName;
    std::error_code error;
    // If the file is already missing, remove returns false with no error, so nothing is logged.
    if (std::filesystem::remove(shared, error))
        platform::Log::info("search", "the index shared by every account was deleted; each account keeps its own");
    else if (error)
        platform::Log::error("search", "the index shared by every account was not deleted: " + error.message());

    index.relocate(model.studyFolder() / kSearchIndexFileName);
    return model.addObserver([&model, &index](AppModel::Property property) {
        if (property == AppModel::Property::studyFolder) index.relocate(model.studyFolder() / kSearchIndexFileName);
    });
}

}  // namespace velmarin
