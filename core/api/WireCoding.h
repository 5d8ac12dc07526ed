#pragma once
// WireCoding: strict reading and writing of the study server's JSON records.
// Reading fills nothing in: fields are read with the strict readers of models/JsonFields (a required
// key present, non-null and of its own JSON type; an optional key missing, null or of its type; no
// conversion between JSON types; integers whole and inside the 64-bit signed range). What is the
// server's own lives here: its dates, lists and nested records that add their step to a failure's
// path, and the texts of a failure.
// A failure throws wire::DecodeError naming where it happened ("[3].levels"); the client catches it
// at its decoding step and answers APIError::decoding with describe(). Writing leaves absent
// optionals out.
// The header names `Json` through the library's forward header, so the records' headers (and all that
// include them) do not parse the whole library; WireRecords.h holds what needs it, for the coders' own
// files.
// Thread safety: pure functions.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "models/JsonFields.h"
#include "runtime/Clock.h"
#include "system/DateCoding.h"

namespace velmarin {

// Objects keep their keys in insertion order, so records are written in their declared key order.
using Json = nlohmann::ordered_json;
using GlossMap = std::map<std::string, std::string>;

namespace wire {

// The readers' failure, with its path; the server client words it in its own texts.
using DecodeError = JsonDecodingError;

// The failure in the client's words: "cần một chuỗi", or what the thrower said.
std::string problemText(const DecodeError& error);
// "path: problem", or the problem alone where there is no path.
std::string describe(const DecodeError& error);

// Dates as the sync coders read them: an ISO 8601 internet date-time string with or without
// fractional seconds; anything else fails with "invalid RFC3339 date: <text>".
runtime::WallTime requireIsoDate(const Json& object, const char* key);
std::optional<runtime::WallTime> optionalIsoDate(const Json& object, const char* key);
// As the sync encoder writes: milliseconds and "Z" (2024-03-05T07:08:09.123Z).
std::string isoDateText(runtime::WallTime time);

}  // namespace wire
}  // namespace velmarin
