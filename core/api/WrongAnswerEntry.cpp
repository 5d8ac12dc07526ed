/*
 * Reads and writes a wrong-answer entry through one shared field list, so the reader and the
 * writer walk the same keys in the same order, each taking the date form it is given.
 */
#include "api/WrongAnswerEntry.h"

namespace velmarin {

using namespace wire;

namespace {

constexpr auto wrongAnswerFields = [](auto& f, auto& entry) {
    f.nested("question", entry.question);
    f.optional("picked", entry.picked);
    f.required("wrongCount", entry.wrongCount);
    f.date("lastWrongAt", entry.lastWrongAt);
};

}  // namespace

WrongAnswerEntry WrongAnswerEntry::fromJson(const Json& json, std::optional<platform::Fraction> dates) {
    return readRecord<WrongAnswerEntry>(json, wrongAnswerFields, dates);
}

Json WrongAnswerEntry::toJson(platform::Fraction dates) const { return writeRecord(*this, wrongAnswerFields, dates); }

}  // namespace velmarin
