/*
 * Reads the due list's envelope through the JSON library's SAX interface: readDueAnswer sizes a
 * row reserve from the text's length and runs json::sax_parse with a Reader, whose callbacks write
 * each event into its DueAnswer. Reader's Place tracks where the next event falls; a key callback
 * records the pending value, and the value callback stores it and steps back to the enclosing
 * place. Bit masks per envelope and per row refuse a repeated key and, at each closing brace, a
 * missing required one. Any callback answering false stops the parse, and readDueAnswer then
 * answers nullopt.
 */
#include "native/DueAnswerReader.h"

#include <array>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace velmarin {

namespace {

using json = nlohmann::json;

enum class EnvelopeKey { success, data, error, count };

// In the order the core writes them, so the next key is usually the one after the last.
enum class Field {
    itemType, itemKey, termDisplay, reading, hanViet, meaningVi, level,
    stability, difficulty, reps, lapses, fsrsState, dueUnix, lastReviewUnix, count
};
constexpr std::array<std::string_view, std::size_t(Field::count)> kFieldNames{
    "item_type", "item_key", "term_display", "reading", "han_viet", "meaning_vi", "level",
    "stability", "difficulty", "reps", "lapses", "fsrs_state", "due_unix", "last_review_unix",
};
constexpr std::uint32_t bit(Field field) { return 1u << unsigned(field); }
constexpr std::uint32_t kOptionalFields = bit(Field::reading) | bit(Field::hanViet) | bit(Field::meaningVi) |
                                          bit(Field::lastReviewUnix);
// All fourteen field bits minus the four optional ones, which leaves ten required fields.
constexpr std::uint32_t kRequiredFields = ((1u << unsigned(Field::count)) - 1) & ~kOptionalFields;

// The fewest bytes a row that is read here can take: its braces, each required key with the
// shortest value of its type ("" or a one-digit number), the commas between them and the one after.
constexpr std::size_t minimumRowBytes() {
    // The ten required names take 81 bytes, their quotes and colons 30, four empty texts 8 and six
    // one-digit numbers 6; with the braces and ten commas, a row takes at least 137 bytes.
    std::size_t bytes = 2;
    std::size_t keys = 0;
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (!(kRequiredFields & (1u << i))) continue;
        const bool text = i <= std::size_t(Field::level);
        bytes += kFieldNames[i].size() + 3 + (text ? 2 : 1);
        ++keys;
    }
    return bytes + keys;
}

// Every callback answers false for anything outside the expected shape, which ends the parse there.
class Reader {
public:
    // `capacity`: the most rows the answer can hold. Reserving it up front spares copying megabytes
    // of rows as the list grows; the pages of the part left unused are never touched.
    explicit Reader(std::size_t capacity) : capacity_(capacity) {}

    DueAnswer answer;

    bool finished() const { return place_ == Place::done; }

    // Null is accepted only for data, error or an optional row field, and it leaves the member as
    // constructed. key() has already set the field's bit, so a second occurrence is still refused.
    bool null() {
        if (place_ == Place::envelopeValue) {
            place_ = Place::envelope;
            return pendingEnvelope_ != EnvelopeKey::success;  // data and error stay absent
        }
        if (place_ == Place::rowValue) {
            place_ = Place::row;
            return (bit(pendingField_) & kOptionalFields) != 0;
        }
        return false;
    }

    bool boolean(bool value) {
        if (place_ != Place::envelopeValue || pendingEnvelope_ != EnvelopeKey::success) return false;
        answer.success = value;
        place_ = Place::envelope;
        return true;
    }

    // Integer fields take the value as it is, and double fields take it converted, so stability 3
    // reads as 3.0. A text field fails in setDouble.
    bool number_integer(json::number_integer_t value) {
        if (place_ != Place::rowValue) return false;
        place_ = Place::row;
        if (std::int64_t* integer = integerField()) {
            *integer = value;
            return true;
        }
        return setDouble(static_cast<double>(value));
    }

    bool number_unsigned(json::number_unsigned_t value) {
        if (place_ != Place::rowValue) return false;
        place_ = Place::row;
        if (std::int64_t* integer = integerField()) {
            // Above the int64 maximum the value does not fit its member, so the parse stops and
            // the general decoder gets the text.
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
            *integer = static_cast<std::int64_t>(value);
            return true;
        }
        return setDouble(static_cast<double>(value));
    }

    // An integer written with a point is left to the general decoder's rule for fractions.
    bool number_float(json::number_float_t value, const json::string_t&) {
        if (place_ != Place::rowValue) return false;
        place_ = Place::row;
        return setDouble(value);
    }

    bool string(json::string_t& value) {
        if (place_ == Place::envelopeValue) {
            place_ = Place::envelope;
            if (pendingEnvelope_ != EnvelopeKey::error) return false;
            answer.error = value;
            return true;
        }
        if (place_ != Place::rowValue) return false;
        place_ = Place::row;
        // Copied, not moved: the parser reuses its buffer, which keeps its capacity that way.
        VaultItemState& row = answer.data->back();
        // back() is the row that start_object added, since rowValue is only reached inside one.
        // Numeric fields fall to the default and stop the parse.
        switch (pendingField_) {
            case Field::itemType: row.itemType = value; return true;
            case Field::itemKey: row.itemKey = value; return true;
            case Field::termDisplay: row.termDisplay = value; return true;
            case Field::reading: row.reading = value; return true;
            case Field::hanViet: row.hanViet = value; return true;
            case Field::meaningVi: row.meaningVi = value; return true;
            case Field::level: row.level = value; return true;
            default: return false;
        }
    }

    bool binary(json::binary_t&) { return false; }

    // The first object opens the envelope; every later one is a row, accepted only directly inside
    // the data array.
    bool start_object(std::size_t) {
        if (place_ == Place::start) {
            place_ = Place::envelope;
            return true;
        }
        if (place_ != Place::data) return false;
        answer.data->emplace_back();
        rowFields_ = 0;
        nextField_ = 0;
        place_ = Place::row;
        return true;
    }

    bool key(json::string_t& name) {
        if (place_ == Place::envelope) {
            static constexpr std::array<std::string_view, std::size_t(EnvelopeKey::count)> kNames{"success", "data", "error"};
            for (std::size_t i = 0; i < kNames.size(); ++i) {
                if (name != kNames[i]) continue;
                if (envelopeKeys_ & (1u << i)) return false;
                envelopeKeys_ |= 1u << i;
                pendingEnvelope_ = EnvelopeKey(i);
                place_ = Place::envelopeValue;
                return true;
            }
            return false;
        }
        if (place_ != Place::row) return false;
        std::size_t index = nextField_;
        // The fast path is the key written next; otherwise the whole table is scanned. For
        // example, in a row without reading, after term_display (2) the expected index is 3,
        // han_viet misses it, the scan finds 4, and 5 is expected next.
        if (index >= kFieldNames.size() || name != kFieldNames[index]) {
            index = 0;
            while (index < kFieldNames.size() && name != kFieldNames[index]) ++index;
            if (index == kFieldNames.size()) return false;
        }
        pendingField_ = Field(index);
        // A key repeated in a row is refused instead of overwriting the first value.
        if (rowFields_ & bit(pendingField_)) return false;
        rowFields_ |= bit(pendingField_);
        nextField_ = index + 1;
        place_ = Place::rowValue;
        return true;
    }

    bool end_object() {
        if (place_ == Place::row) {
            place_ = Place::data;
            return (rowFields_ & kRequiredFields) == kRequiredFields;
        }
        // The envelope may close without data or error, but not without success.
        if (place_ != Place::envelope || !(envelopeKeys_ & (1u << unsigned(EnvelopeKey::success)))) return false;
        place_ = Place::done;
        return true;
    }

    bool start_array(std::size_t) {
        if (place_ != Place::envelopeValue || pendingEnvelope_ != EnvelopeKey::data) return false;
        // Each complete row takes at least minimumRowBytes(), so complete rows fit in this
        // reserve.
        answer.data.emplace().reserve(capacity_);
        place_ = Place::data;
        return true;
    }

    bool end_array() {
        if (place_ != Place::data) return false;
        place_ = Place::envelope;
        return true;
    }

    // This is also reached for text after the envelope, because sax_parse is strict by default.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // start: before the outer object; envelope and row: awaiting a key or the closing brace;
    // envelopeValue and rowValue: after a key; data: inside the data array; done: the outer object
    // has closed.
    enum class Place { start, envelope, envelopeValue, data, row, rowValue, done };

    std::int64_t* integerField() {
        VaultItemState& row = answer.data->back();
        switch (pendingField_) {
            case Field::reps: return &row.reps;
            case Field::lapses: return &row.lapses;
            case Field::fsrsState: return &row.fsrsState;
            default: return nullptr;
        }
    }

    // False for text and integer fields, so a fraction for reps stops the parse.
    bool setDouble(double value) {
        VaultItemState& row = answer.data->back();
        switch (pendingField_) {
            case Field::stability: row.stability = value; return true;
            case Field::difficulty: row.difficulty = value; return true;
            case Field::dueUnix: row.dueUnix = value; return true;
            case Field::lastReviewUnix: row.lastReviewUnix = value; return true;
            default: return false;
        }
    }

    const std::size_t capacity_;
    Place place_ = Place::start;
    EnvelopeKey pendingEnvelope_ = EnvelopeKey::success;
    unsigned envelopeKeys_ = 0;
    Field pendingField_ = Field::itemType;
    std::uint32_t rowFields_ = 0;
    std::size_t nextField_ = 0;
};

}  // namespace

std::optional<DueAnswer> readDueAnswer(std::string_view text) {
    // For example, a 137,000-byte answer reserves 1,000 rows, and a text shorter than one row
    // reserves none.
    Reader reader(text.size() / minimumRowBytes());
    if (!json::sax_parse(text.begin(), text.end(), &reader) || !reader.finished()) return std::nullopt;
    return std::move(reader.answer);
}

}  // namespace velmarin
