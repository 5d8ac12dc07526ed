/*
 * Decodes the explanation reply through a shared field list and builds the request body by hand
 * from a card. The three optional texts are added only when the card holds them.
 */
#include "api/ExplainDTOs.h"

namespace velmarin {

using namespace wire;

namespace {

constexpr auto explainResponseFields = [](auto& f, auto& response) {
    f.required("explanation", response.explanation);
    // cached is read as required, so a reply without it does not decode.
    f.required("cached", response.cached);
};

}  // namespace

ExplainResponseDTO ExplainResponseDTO::fromJson(const Json& json) {
    return readRecord<ExplainResponseDTO>(json, explainResponseFields);
}

Json ExplainResponseDTO::toJson() const { return writeRecord(*this, explainResponseFields); }

Json explainRequestBody(const std::string& email, const std::string& deviceId, const Card& card,
                        const std::string& lang) {
    // kind goes out as its raw text through rawValue; level and lang are placed as given, even
    // when empty.
    Json body = {{"email", email},
                 {"device_id", deviceId},
                 {"item_key", card.itemKey},
                 {"expression", card.expression},
                 {"reading", card.reading},
                 {"meaning", card.meaning},
                 {"kind", std::string(rawValue(card.kind))},
                 {"level", card.level},
                 {"lang", lang}};
    putOptional(body, "han_viet", card.hanViet);
    putOptional(body, "example_ja", card.exampleJa);
    putOptional(body, "example_vi", card.exampleVi);
    return body;
}

}  // namespace velmarin
