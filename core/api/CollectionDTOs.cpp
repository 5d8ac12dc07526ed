/*
 * Encodes and decodes the saved-item and wrong-answer-book records by passing field-list lambdas
 * to readRecord and writeRecord, so one list fixes both directions and the key order. The two push
 * requests share one list, and the two responses share another. Within each pair the records
 * differ only in the item type held under "items".
 */
#include "api/CollectionDTOs.h"

namespace velmarin {

using namespace wire;

namespace {

// Generic over the coder f and the item, so the same calls can read into a mutable item or write
// from a const one. Only note and addedAt may be absent; the strings that may be empty are still
// required keys.
constexpr auto savedItemFields = [](auto& f, auto& item) {
    f.required("id", item.id);
    f.required("kind", item.kind);
    f.required("key", item.key);
    f.required("title", item.title);
    f.required("subtitle", item.subtitle);
    f.required("meaning", item.meaning);
    f.required("level", item.level);
    f.optional("note", item.note);
    f.date("addedAt", item.addedAt);
};

// Both pushes carry the user and the items; both answers the items alone.
constexpr auto collectionPushFields = [](auto& f, auto& request) {
    f.required("userId", request.userId);
    f.nested("items", request.items);
};

constexpr auto collectionItemsFields = [](auto& f, auto& response) { f.nested("items", response.items); };

}  // namespace

SavedItemDTO SavedItemDTO::fromJson(const Json& json) { return readRecord<SavedItemDTO>(json, savedItemFields); }
Json SavedItemDTO::toJson() const { return writeRecord(*this, savedItemFields); }

Json SavedPushRequest::toJson() const { return writeRecord(*this, collectionPushFields); }
SavedPushRequest SavedPushRequest::fromJson(const Json& json) { return readRecord<SavedPushRequest>(json, collectionPushFields); }

SavedPullResponse SavedPullResponse::fromJson(const Json& json) { return readRecord<SavedPullResponse>(json, collectionItemsFields); }
Json SavedPullResponse::toJson() const { return writeRecord(*this, collectionItemsFields); }

Json WrongBookPushRequest::toJson() const { return writeRecord(*this, collectionPushFields); }
WrongBookPushRequest WrongBookPushRequest::fromJson(const Json& json) {
    return readRecord<WrongBookPushRequest>(json, collectionPushFields);
}

WrongBookResponse WrongBookResponse::fromJson(const Json& json) { return readRecord<WrongBookResponse>(json, collectionItemsFields); }
Json WrongBookResponse::toJson() const { return writeRecord(*this, collectionItemsFields); }

}  // namespace velmarin
