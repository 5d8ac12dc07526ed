#pragma once
// SyncedStoreStatus: what a store kept by a SyncedCollection shows of its file and its sync, forwarded
// to that collection. A store derives from SyncedStoreStatus<Store> and lets it read its `collection_`
// (a friend declaration).
// Thread safety: as the store's.

#include <filesystem>
#include <optional>

#include "stores/StoreFileLoader.h"

namespace velmarin {

template <class Store>
class SyncedStoreStatus {
public:
    const std::filesystem::path& file() const { return collection().file(); }
    // Set when the file was found damaged and moved aside: how many entries were lost and kept.
    const std::optional<StoreFileLoader::SetAside>& setAside() const { return collection().setAside(); }
    bool isSyncing() const { return collection().isSyncing(); }
    bool isDirty() const { return collection().isDirty(); }

private:
    const auto& collection() const { return static_cast<const Store&>(*this).collection_; }
};

}  // namespace velmarin
