// Events as the page posts them: read strictly, malformed ones refused with a reason.
#include "ui/PageEvent.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ui = velmarin::ui;

// A parse converts to true on success and carries the event's fields, and error() is streamed into
// the failure so a refusal shows its reason. Fields are shared across types: "end" lands in flag
// for drag and points alike, "start" in began, the key's "key" in name, and a "repeat" phase sets
// repeat.
TEST(PageEvent, WellFormedEventsReadTheirFields) {
    auto drag = ui::PageEvent::parse(R"({"type":"drag","k":"0/1","dx":12.5,"dy":-3,"end":true})");
    ASSERT_TRUE(drag) << drag.error();
    EXPECT_EQ(drag->type, ui::PageEvent::Type::drag);
    EXPECT_EQ(drag->key, "0/1");
    EXPECT_EQ(drag->dx, 12.5);
    EXPECT_EQ(drag->dy, -3);
    EXPECT_TRUE(drag->flag);
    auto key = ui::PageEvent::parse(R"({"type":"key","key":"m","phase":"repeat"})");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->name, "m");
    EXPECT_TRUE(key->repeat);
    auto env = ui::PageEvent::parse(R"({"type":"env","visible":false,"reduceMotion":true,"dark":true})");
    ASSERT_TRUE(env);
    EXPECT_FALSE(env->visible);
    EXPECT_TRUE(env->reduceMotion && env->dark);
    // A body with no "page" reads as an empty page rather than a refusal, for env here and for
    // size below.
    EXPECT_EQ(env->page, "");
    auto named = ui::PageEvent::parse(R"({"type":"env","page":"4c1d","visible":true})");
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(named->page, "4c1d");
    auto select = ui::PageEvent::parse(R"({"type":"select","k":"0","index":15})");
    ASSERT_TRUE(select);
    EXPECT_EQ(select->index, 15u);
    // Points come as one flat array read in x,y pairs: the four numbers here make two points,
    // (1.5, 2) and (-3, 400).
    auto points = ui::PageEvent::parse(R"({"type":"points","k":"0/2","pts":[1.5,2,-3,400],"start":true,"end":true})");
    ASSERT_TRUE(points) << points.error();
    EXPECT_EQ(points->points, (std::vector<ui::Point>{{1.5, 2}, {-3, 400}}));
    EXPECT_TRUE(points->began && points->flag);
    auto size = ui::PageEvent::parse(R"({"type":"size","k":"0/1","width":358,"height":12.5})");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->size, (ui::Size{358, 12.5}));
    EXPECT_EQ(size->page, "");
    auto paged = ui::PageEvent::parse(R"({"type":"size","k":"0/1","width":358,"height":0,"page":"9f3a00c1"})");
    ASSERT_TRUE(paged) << paged.error();
    EXPECT_EQ(paged->page, "9f3a00c1");
}

TEST(PageEvent, MalformedEventsAreRefused) {
    // Fifty thousand nested brackets, both as a whole body and as one field's value, must still
    // come back as a refusal with a reason.
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    // Each body is refused for one of these: a missing or mistyped field, an unknown type, an odd
    // count or a non-number in pts, a negative or fractional index, a number too large to be
    // finite, a negative width, a page that is empty, 33 characters long, holds a quote or a
    // space, or is not a string, a body that is not an object, and text that is not JSON.
    const std::string cases[] = {
        R"({"type":1})",
        R"({"k":"0"})",
        R"({"type":"explode"})",
        R"({"type":"tap","k":5})",
        R"({"type":"press","k":"0","down":"yes"})",
        R"({"type":"drag","k":"0","dx":"12"})",
        R"({"type":"key"})",
        R"({"type":"key","key":["a"]})",
        R"({"type":"text","k":"0","value":{"a":1}})",
        R"({"type":"select","k":"0","index":-1})",
        R"({"type":"select","k":"0","index":1.5})",
        R"({"type":"step","k":"0","dir":"up"})",
        R"({"type":"env","visible":"yes"})",
        R"({"type":"points","k":"0","pts":[1,2,3]})",
        R"({"type":"points","k":"0","pts":[1,"2"]})",
        R"({"type":"points","k":"0","pts":[[1,2]]})",
        R"({"type":"points","k":"0","pts":{"x":1}})",
        R"({"type":"points","k":"0","pts":[1,2],"start":1})",
        R"({"type":"points","k":"0","pts":[1e999,2]})",
        R"({"type":"size","k":"0","width":-1,"height":2})",
        R"({"type":"size","k":"0","width":"wide"})",
        R"({"type":"size","k":"0","width":1,"height":1,"page":""})",
        R"({"type":"size","k":"0","width":1,"height":1,"page":"a\" b"})",
        R"({"type":"size","k":"0","width":1,"height":1,"page":"0123456789abcdef0123456789abcdef0"})",
        R"({"type":"size","k":"0","width":1,"height":1,"page":7})",
        R"({"type":"env","visible":true,"page":"a b"})",
        R"(["tap"])",
        "{not json",
        R"({"type":"tap","k":"0","x":)" + deep + "}",
        deep,
    };
    // One pair more than kMaxLocations: the loop runs i from 0 to kMaxLocations inclusive, the
    // first turn adding "1,1" and each later one ",1,1", so a limit of 2 would give "1,1,1,1,1,1",
    // three pairs.
    std::string flood = R"({"type":"points","k":"0","pts":[)";
    for (std::size_t i = 0; i <= ui::PageEvent::kMaxLocations; ++i) flood += (i ? ",1,1" : "1,1");
    flood += "]}";
    std::vector<std::string> all(std::begin(cases), std::end(cases));
    all.push_back(flood);
    for (const auto& body : all) {
        // Only the first 60 characters go into the trace, so the deep and flood bodies don't fill
        // the log.
        SCOPED_TRACE(body.substr(0, 60));
        auto parsed = ui::PageEvent::parse(body);
        EXPECT_FALSE(parsed);
        // The reason is read only when the parse refused; a body wrongly accepted has already
        // failed the expectation above.
        if (!parsed) {
            EXPECT_FALSE(parsed.error().empty());
        }
    }
}
