#pragma once
// The cloud explanation: ExplainResponseDTO (the server's reply) and the request body built from a card.
// Thread safety: plain values and pure functions.

#include <string>

#include "api/WireCoding.h"
#include "models/Card.h"

namespace velmarin {

struct ExplainResponseDTO {
    std::string explanation;
    bool cached = false;  // the server's flag; nothing acts on it, but it must be there

    static ExplainResponseDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const ExplainResponseDTO&, const ExplainResponseDTO&) = default;
};

// Nine keys always; "han_viet", "example_ja", "example_vi" only when the card has them (an empty text
// is sent as ""). Gloss map, picture, mnemonic, tags and memory are never sent.
Json explainRequestBody(const std::string& email, const std::string& deviceId, const Card& card,
                        const std::string& lang);

}  // namespace velmarin
