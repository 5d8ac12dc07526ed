#pragma once
// PageEvent: one event the web client posts (a tap, a key, typed text, the page's environment …),
// read strictly from its JSON on the HTTP thread before anything reaches the host: the type must be
// known, every field present must have its JSON type (a string key, a Boolean flag, a finite number,
// a non-negative whole index), and the document may nest at most a few levels. A malformed event is
// refused with a reason; the host only ever sees well-formed ones.
// Thread safety: a value; parsing is pure.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "ui/Style.h"

namespace velmarin::ui {

struct PageEvent {
    enum class Type { tap, press, drag, key, text, submit, focus, select, step, back, image, dismiss, env, swipe, menu, refresh, scroll, points, size };
    Type type = Type::tap;
    std::string key;    // "k": the node's identity
    std::string name;   // "key": a key's name
    std::string value;  // "value": typed text
    bool flag = false;  // "down", "end", "ok", "full"
    bool repeat = false;
    // "mods": a key's modifier keys, by the platform's names ("command", "control", "option", "shift").
    std::vector<std::string> modifiers;
    double dx = 0, dy = 0;
    std::size_t index = 0;  // a selected option, or the row at the top of a scrolled list
    std::size_t rows = 0;   // "rows": how many rows fit in a scrolled list
    int direction = 0;
    // The environment: visibility, reduce motion, dark scheme (the page's width is its own: client.js).
    bool visible = true, reduceMotion = false, dark = false;
    // A located drag's locations ("pts": x, y, x, y … in the view's points, at most
    // kMaxLocations of them) and whether they begin its stroke ("start"; "end" is `flag`).
    std::vector<Point> points;
    bool began = false;
    static constexpr std::size_t kMaxLocations = 512;
    // A geometry reader's measured size: "width" and "height", finite and not negative; "page" (also
    // an environment's): the page that measured it or reports itself (isPageId), none for a page that does not say.
    Size size;
    std::string page;

    // A page's name for itself: 1 to 32 ASCII letters and digits.
    static bool isPageId(std::string_view id);

    static tl::expected<PageEvent, std::string> parse(std::string_view body);
};

}  // namespace velmarin::ui
