/*
 * Reads one event body from the web client into a PageEvent. The body first goes through a
 * depth-bounded JSON parse and must be an object. Its "type" is then looked up in kTypes, and the
 * switch reads only the fields that type uses. Each read helper treats an absent field as its
 * default and throws Bad for a present field of the wrong JSON type. parse catches Bad and the
 * JSON library's exceptions and turns either into the error string, so no exception leaves it. Any
 * field that a type does not read is ignored, whatever it holds.
 */
#include "ui/PageEvent.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "system/BoundedJson.h"

namespace velmarin::ui {

namespace {

using json = nlohmann::json;

// Events are flat objects; anything deeper is not an event (and copying a deep document recurses).
constexpr int kMaxDepth = 4;

// Carries a refusal's reason out of the nested readers to parse's catch.
struct Bad {
    std::string reason;
};

// A field written as JSON null is present, not absent: it is found here and then fails its
// reader's type check.
const json* field(const json& event, const char* name) {
    auto it = event.find(name);
    return it == event.end() ? nullptr : &*it;
}

// Only "type" and a key event's "key" are required; a present empty string is accepted.
std::string readText(const json& event, const char* name, bool required = false) {
    const json* value = field(event, name);
    if (!value) {
        if (required) throw Bad{std::string("missing \"") + name + "\""};
        return {};
    }
    if (!value->is_string()) throw Bad{std::string("\"") + name + "\" is not a string"};
    return value->get<std::string>();
}

bool readFlag(const json& event, const char* name, bool fallback) {
    const json* value = field(event, name);
    if (!value) return fallback;
    if (!value->is_boolean()) throw Bad{std::string("\"") + name + "\" is not a Boolean"};
    return value->get<bool>();
}

// An absent number reads as 0. is_number admits integers as well as floats, and the finiteness
// check refuses any value that converts to infinity or NaN.
double readNumber(const json& event, const char* name) {
    const json* value = field(event, name);
    if (!value) return 0;
    if (!value->is_number()) throw Bad{std::string("\"") + name + "\" is not a number"};
    const double number = value->get<double>();
    if (!std::isfinite(number)) throw Bad{std::string("\"") + name + "\" is not finite"};
    return number;
}

// The JSON library stores non-negative integers as unsigned, so 3 passes while -1 and 3.0 are
// refused.
std::size_t readIndex(const json& event, const char* name) {
    const json* value = field(event, name);
    if (!value) return 0;
    if (!value->is_number_unsigned()) throw Bad{std::string("\"") + name + "\" is not a non-negative whole number"};
    return value->get<std::size_t>();
}

// At most four names, each one of the four known keys; a name given twice is kept twice.
std::vector<std::string> readModifiers(const json& event) {
    const json* value = field(event, "mods");
    if (!value) return {};
    if (!value->is_array() || value->size() > 4) throw Bad{"\"mods\" is not a list of modifier keys"};
    std::vector<std::string> modifiers;
    for (const auto& name : *value) {
        if (!name.is_string()) throw Bad{"\"mods\" holds a value that is not a string"};
        const auto text = name.get<std::string>();
        if (text != "command" && text != "control" && text != "option" && text != "shift")
            throw Bad{"\"mods\" holds an unknown modifier key"};
        modifiers.push_back(text);
    }
    return modifiers;
}

// Only the sign is kept: 5 gives 1, -3 gives -1, 0 gives 0. A fractional number such as 1.5 is
// refused.
int readDirection(const json& event) {
    const json* value = field(event, "dir");
    if (!value) return 0;
    if (!value->is_number_integer()) throw Bad{"\"dir\" is not a whole number"};
    const auto step = value->get<std::int64_t>();
    return step < 0 ? -1 : step > 0 ? 1 : 0;
}

// Each type's name as the client writes it in "type"; a name not listed here is refused in parse.
const std::map<std::string, PageEvent::Type, std::less<>> kTypes = {
    {"tap", PageEvent::Type::tap},       {"press", PageEvent::Type::press},   {"drag", PageEvent::Type::drag},
    {"key", PageEvent::Type::key},       {"text", PageEvent::Type::text},     {"submit", PageEvent::Type::submit},
    {"focus", PageEvent::Type::focus},   {"select", PageEvent::Type::select}, {"step", PageEvent::Type::step},
    {"back", PageEvent::Type::back},     {"image", PageEvent::Type::image},   {"dismiss", PageEvent::Type::dismiss},
    {"env", PageEvent::Type::env},       {"swipe", PageEvent::Type::swipe},   {"menu", PageEvent::Type::menu},
    {"refresh", PageEvent::Type::refresh}, {"scroll", PageEvent::Type::scroll},
    {"points", PageEvent::Type::points}, {"size", PageEvent::Type::size},
};

// "pts": a flat array of finite numbers, x and y in turn, a bounded number of pairs.
std::vector<Point> readPoints(const json& event) {
    const json* value = field(event, "pts");
    if (!value) return {};
    if (!value->is_array()) throw Bad{"\"pts\" is not an array"};
    // An odd length is refused before any pair is read, so (*value)[i + 1] always exists.
    if (value->size() % 2 != 0) throw Bad{"\"pts\" does not hold pairs"};
    // The count is checked before reserve, so the reservation never exceeds kMaxLocations points.
    if (value->size() / 2 > PageEvent::kMaxLocations) throw Bad{"\"pts\" holds too many locations"};
    std::vector<Point> points;
    points.reserve(value->size() / 2);
    for (std::size_t i = 0; i < value->size(); i += 2) {
        const json& x = (*value)[i];
        const json& y = (*value)[i + 1];
        if (!x.is_number() || !y.is_number()) throw Bad{"\"pts\" holds something other than numbers"};
        const Point point{x.get<double>(), y.get<double>()};
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) throw Bad{"\"pts\" holds a number that is not finite"};
        points.push_back(point);
    }
    return points;
}

// An absent length reads as 0, like any number.
double readLength(const json& event, const char* name) {
    const double length = readNumber(event, name);
    if (length < 0) throw Bad{std::string("\"") + name + "\" is negative"};
    return length;
}

}  // namespace

// The char is cast to unsigned char because std::isalnum is undefined for negative values other
// than EOF.
bool PageEvent::isPageId(std::string_view id) {
    return !id.empty() && id.size() <= 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

tl::expected<PageEvent, std::string> PageEvent::parse(std::string_view body) {
    // A document nested deeper than kMaxDepth is refused here, before anything is copied out of
    // it.
    auto document = platform::parseBounded<json>(body, kMaxDepth);
    if (!document) return tl::unexpected(document.error());
    const json& event = *document;
    // A top-level array or scalar is not an event.
    if (!event.is_object()) return tl::unexpected(std::string("not an object"));
    try {
        PageEvent parsed;
        const std::string type = readText(event, "type", true);
        auto known = kTypes.find(type);
        if (known == kTypes.end()) throw Bad{"unknown type \"" + type + "\""};
        parsed.type = known->second;
        // "k" is read for every type; absent, it leaves the key empty.
        parsed.key = readText(event, "k");
        switch (parsed.type) {
            case Type::press: parsed.flag = readFlag(event, "down", false); break;
            case Type::drag:
                parsed.dx = readNumber(event, "dx");
                parsed.dy = readNumber(event, "dy");
                parsed.flag = readFlag(event, "end", false);
                break;
            case Type::key:
                parsed.name = readText(event, "key", true);
                // Only a phase of exactly "repeat" sets repeat. Any other string, or no phase,
                // leaves it false; a non-string phase throws.
                parsed.repeat = readText(event, "phase") == "repeat";
                parsed.modifiers = readModifiers(event);
                break;
            case Type::text: parsed.value = readText(event, "value"); break;
            case Type::select: parsed.index = readIndex(event, "index"); break;
            case Type::scroll:
                parsed.index = readIndex(event, "index");
                parsed.rows = readIndex(event, "rows");
                break;
            case Type::step: parsed.direction = readDirection(event); break;
            case Type::image: parsed.flag = readFlag(event, "ok", false); break;
            case Type::swipe: parsed.flag = readFlag(event, "full", false); break;
            case Type::env:
                // A page that does not report its visibility counts as visible; reduce motion and
                // dark default to off.
                parsed.visible = readFlag(event, "visible", true);
                parsed.reduceMotion = readFlag(event, "reduceMotion", false);
                parsed.dark = readFlag(event, "dark", false);
                parsed.page = readText(event, "page");
                // The name is checked only when "page" is present: absent leaves it empty, meaning
                // the page did not say, while a present empty string fails isPageId.
                if (field(event, "page") && !isPageId(parsed.page)) throw Bad{"\"page\" is not a page's name"};
                break;
            case Type::points:
                parsed.points = readPoints(event);
                parsed.began = readFlag(event, "start", false);
                parsed.flag = readFlag(event, "end", false);
                break;
            case Type::size:
                parsed.size = {readLength(event, "width"), readLength(event, "height")};
                parsed.page = readText(event, "page");
                if (field(event, "page") && !isPageId(parsed.page)) throw Bad{"\"page\" is not a page's name"};
                break;
            // tap, submit, focus, back, dismiss, menu and refresh carry nothing beyond "k".
            default: break;
        }
        return parsed;
    } catch (const Bad& bad) {
        return tl::unexpected(bad.reason);
    } catch (const json::exception& error) {
        return tl::unexpected(std::string(error.what()));
    }
}

}  // namespace velmarin::ui
