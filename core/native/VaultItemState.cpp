/*
 * Converts one due-list row between the core's JSON and the program's Card and MemoryState. card()
 * and memoryState() only copy and convert fields. The JSON pair is symmetric: an absent optional
 * is written as null, and it is read back from either null or a missing key.
 */
#include "native/VaultItemState.h"

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"
#include "system/DateCoding.h"

namespace velmarin {

MemoryState VaultItemState::memoryState() const {
    MemoryState memory;
    memory.stability = stability;
    memory.difficulty = difficulty;
    memory.reps = reps;
    memory.lapses = lapses;
    memory.fsrsState = fsrsState;
    // Seconds since 1970 become wall time. lastReview is set only when the row has one; otherwise
    // it keeps MemoryState's own default.
    memory.due = platform::fromSecondsSince1970(dueUnix);
    if (lastReviewUnix) memory.lastReview = platform::fromSecondsSince1970(*lastReviewUnix);
    return memory;
}

Card VaultItemState::card() const {
    Card card;
    // The type rejoins the bare key, so type "vocab" and key "taberu" give "vocab:taberu".
    card.itemKey = itemType + ":" + itemKey;
    // An unknown type still yields a vocab card, while the item key above keeps the raw type.
    card.kind = cardKindFromRaw(itemType).value_or(CardKind::vocab);
    card.expression = termDisplay;
    card.reading = reading.value_or("");
    card.hanViet = hanViet;
    card.meaning = meaningVi.value_or("");
    card.level = level;
    card.memory = memoryState();
    return card;
}

void to_json(nlohmann::json& json, const VaultItemState& item) {
    auto optionalText = [](const std::optional<std::string>& text) {
        return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
    };
    json = {
        {"item_type", item.itemType},
        {"item_key", item.itemKey},
        {"term_display", item.termDisplay},
        {"reading", optionalText(item.reading)},
        {"han_viet", optionalText(item.hanViet)},
        {"meaning_vi", optionalText(item.meaningVi)},
        {"level", item.level},
        {"stability", item.stability},
        {"difficulty", item.difficulty},
        {"reps", item.reps},
        {"lapses", item.lapses},
        {"fsrs_state", item.fsrsState},
        {"due_unix", item.dueUnix},
        {"last_review_unix", item.lastReviewUnix ? nlohmann::json(*item.lastReviewUnix) : nlohmann::json(nullptr)},
    };
}

void from_json(const nlohmann::json& json, VaultItemState& item) {
    using namespace json_fields;
    // Decoded into a local and moved into item only after every required key has been read, so a
    // throw leaves item untouched.
    VaultItemState read;
    read.itemType = requireString(json, "item_type");
    read.itemKey = requireString(json, "item_key");
    read.termDisplay = requireString(json, "term_display");
    read.reading = optionalString(json, "reading");
    read.hanViet = optionalString(json, "han_viet");
    read.meaningVi = optionalString(json, "meaning_vi");
    read.level = requireString(json, "level");
    read.stability = requireDouble(json, "stability");
    read.difficulty = requireDouble(json, "difficulty");
    read.reps = requireInt64(json, "reps");
    read.lapses = requireInt64(json, "lapses");
    read.fsrsState = requireInt64(json, "fsrs_state");
    read.dueUnix = requireDouble(json, "due_unix");
    read.lastReviewUnix = optionalDouble(json, "last_review_unix");
    item = std::move(read);
}

}  // namespace velmarin
