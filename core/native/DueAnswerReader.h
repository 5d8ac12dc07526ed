#pragma once
// readDueAnswer: the due list's answer envelope read in one pass, straight into rows, with the JSON
// library's event (SAX) parser instead of a document tree. A listing of the whole vault is megabytes
// of JSON; building, walking and freeing a tree of it cost several times what reading it does.
//
// Only an answer of exactly the shape the core writes is read here: an object with "success" (a
// Boolean), "data" (null, or an array of row objects) and "error" (null or text), each at most once
// and no other key; rows holding the fourteen keys of VaultItemState at most once each and no other,
// every required one present and not null, texts as texts, integers written as integers within 64
// signed bits. For such an answer the value is what decoding the whole document and reading it with
// VaultItemState's from_json gives. Anything else answers nullopt, so the caller decodes it the general
// way, which either reads it too (an unknown key, 2.0 for an integer) or words the failure.
// Thread safety: a pure function.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/VaultItemState.h"

namespace velmarin {

struct DueAnswer {
    bool success = false;
    std::optional<std::vector<VaultItemState>> data;
    std::optional<std::string> error;
};

std::optional<DueAnswer> readDueAnswer(std::string_view text);

}  // namespace velmarin
