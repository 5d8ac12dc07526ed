#pragma once
// JsonCoder: a JSON encoder/decoder pair with a date strategy, as the platform's structured coders
// have. A type's to_json/from_json writes and reads its dates with encodeDate/decodeDate, which follow
// the strategy of the coder at work on this thread (ScopedDateStrategy); outside any coder the
// platform's default applies: seconds since 2001-01-01 UTC.
//
//   JsonCoder::review()    seconds since 1970 as a JSON number: the review cache, the sync queue,
//                          the exam history, the explanation cache and the widget-rating queue.
//   JsonCoder::standard()  the default coder, seconds since 2001: the widget snapshot.
//
//   auto text = JsonCoder::review().encode(cards);            // Expected<std::string>
//   auto back = JsonCoder::review().decode<std::vector<Card>>(*text);
//
// encode writes compactly, keys in the order the type writes them (when the type offers an
// ordered_json form), and fails on a number that is not finite. decode fails with code "decoding" and
// the decoder's description; nothing throws out of either.
// Thread safety: the coders are immutable and shared; the strategy in force is per thread.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"
#include "runtime/Clock.h"
#include "system/Error.h"

namespace velmarin {

enum class DateStrategy {
    secondsSince2001,  // the platform's default: a JSON number
    secondsSince1970,  // the review coders: a JSON number, fractions kept
};

DateStrategy currentDateStrategy();

class ScopedDateStrategy {
public:
    explicit ScopedDateStrategy(DateStrategy strategy);
    ~ScopedDateStrategy();
    ScopedDateStrategy(const ScopedDateStrategy&) = delete;
    ScopedDateStrategy& operator=(const ScopedDateStrategy&) = delete;

private:
    DateStrategy previous_;
};

nlohmann::json encodeDate(runtime::WallTime time);
// Throws JsonDecodingError when `value` is not a date in the current strategy; `what` names it.
runtime::WallTime decodeDate(const nlohmann::json& value, const std::string& what);

// A required or optional date member of an object (see JsonFields for the rules).
runtime::WallTime requireDate(const nlohmann::json& object, const char* key);
std::optional<runtime::WallTime> optionalDate(const nlohmann::json& object, const char* key);

// Finds the first number in `value` that is not finite: JSON has no spelling for it, and a silent null
// would lose a stability or difficulty. Answers the path of the offending value ("cards[2].stability").
std::optional<std::string> firstNonFiniteNumber(const nlohmann::ordered_json& value);

class JsonCoder {
public:
    explicit constexpr JsonCoder(DateStrategy strategy) : strategy_(strategy) {}

    static const JsonCoder& review();
    static const JsonCoder& standard();

    template <class T>
    Expected<std::string> encode(const T& value) const {
        ScopedDateStrategy scope(strategy_);
        try {
            nlohmann::ordered_json document;
            if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) document = value;
            else document = nlohmann::json(value);
            if (firstNonFiniteNumber(document)) return fail("encoding", "a number is not finite");
            return document.dump();
        } catch (const nlohmann::json::exception& error) {
            return fail("encoding", error.what());
        }
    }

    template <class T>
    Expected<T> decode(std::string_view text) const {
        ScopedDateStrategy scope(strategy_);
        try {
            return nlohmann::json::parse(text).get<T>();
        } catch (const nlohmann::json::exception& error) {
            return fail("decoding", error.what());
        } catch (const JsonDecodingError& error) {
            return fail("decoding", error.what());
        }
    }

    // For a document already parsed (one element of a larger file, for instance).
    template <class T>
    Expected<T> decodeDocument(const nlohmann::json& document) const {
        ScopedDateStrategy scope(strategy_);
        try {
            return document.get<T>();
        } catch (const nlohmann::json::exception& error) {
            return fail("decoding", error.what());
        } catch (const JsonDecodingError& error) {
            return fail("decoding", error.what());
        }
    }

private:
    DateStrategy strategy_;
};

}  // namespace velmarin
