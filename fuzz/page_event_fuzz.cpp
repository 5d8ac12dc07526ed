// Page events as the page server reads them: PageEvent::parse on any body. It never throws; it accepts
// only a flat object (its bounded reader's nesting limit) of a known type, and an accepted event holds
// exactly what the body's fields say.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Require.h"
#include "system/BoundedJson.h"
#include "ui/PageEvent.h"

using velmarin::ui::PageEvent;
using Json = nlohmann::json;

namespace {

// An absent field reads as empty; a present value that is not a string throws, which fails the
// target.
std::string text(const Json& event, const char* name) {
    auto it = event.find(name);
    return it == event.end() ? std::string() : it->get<std::string>();
}

// An absent flag takes the caller's default, which the env case sets to true for "visible" and
// false for the others.
bool flag(const Json& event, const char* name, bool absent) {
    auto it = event.find(name);
    return it == event.end() ? absent : it->get<bool>();
}

// An absent number reads as zero of T, so an event must hold 0 for a field its body leaves out.
template <class T>
T number(const Json& event, const char* name) {
    auto it = event.find(name);
    return it == event.end() ? T{} : it->get<T>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto event = PageEvent::parse(body);
    if (!event) {
        require(!event.error().empty(), "a refusal gives its reason");
        return 0;
    }
    // Events nest no deeper than their object and one level inside it.
    const auto document = velmarin::platform::parseBounded<Json>(body, 4);
    // The body is read again on its own, so every field the event holds is compared with the
    // JSON's value rather than with parse's reading of it.
    require(document && document->is_object(), "an accepted event is a JSON object");
    const Json& json = *document;
    require(json.at("type").is_string(), "an accepted event names its type");
    // A body without "k" must give an empty key.
    require(event->key == text(json, "k"), "the node's identity is the body's");
    using Type = PageEvent::Type;
    switch (event->type) {
        case Type::key: require(event->name == text(json, "key"), "a key's name is the body's"); break;
        case Type::text: require(event->value == text(json, "value"), "typed text is the body's"); break;
        case Type::drag:
            // Compared exactly, so a missing dx or dy must leave 0 in the event.
            require(event->dx == number<double>(json, "dx") && event->dy == number<double>(json, "dy"),
                    "a drag's distance is the body's");
            break;
        case Type::select: require(event->index == number<std::size_t>(json, "index"), "a selection is the body's"); break;
        case Type::scroll:
            require(event->index == number<std::size_t>(json, "index") && event->rows == number<std::size_t>(json, "rows"),
                    "a scroll's rows are the body's");
            break;
        case Type::env:
            require(event->visible == flag(json, "visible", true) && event->reduceMotion == flag(json, "reduceMotion", false) &&
                        event->dark == flag(json, "dark", false),
                    "the page's scene is the body's");
            break;
        case Type::points: {
            const auto pts = json.find("pts");
            // A missing "pts" counts as no pairs; for example [1,2,3,4] must give the two
            // locations (1,2) and (3,4).
            const std::size_t count = pts == json.end() ? 0 : pts->size();
            require(count % 2 == 0 && event->points.size() == count / 2, "a drag's locations are the body's pairs");
            require(event->points.size() <= PageEvent::kMaxLocations, "a drag's locations are bounded");
            for (std::size_t i = 0; i < event->points.size(); ++i)
                require(event->points[i].x == (*pts)[2 * i].get<double>() && event->points[i].y == (*pts)[2 * i + 1].get<double>(),
                        "each location is the body's");
            break;
        }
        case Type::size:
            // An accepted size event can only carry widths and heights of 0 or more, absent fields
            // giving 0.
            require(event->size.width == number<double>(json, "width") && event->size.height == number<double>(json, "height") &&
                        event->size.width >= 0 && event->size.height >= 0,
                    "a measured size is the body's, never negative");
            break;
        // Other types are checked only for their type and key.
        default: break;
    }
    return 0;
}
