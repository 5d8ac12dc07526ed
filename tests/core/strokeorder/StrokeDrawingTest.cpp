// Reading a served stroke-order drawing: which paths are strokes, in what order and where, the
// background without them and without anything that runs or fetches, bad drawings, and the address.
#include "strokeorder/StrokeDrawing.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

namespace velmarin {
namespace {

// Only the three paths with fill exactly "none" are strokes; the filled one, the one with fill
// "None" and the one with no fill stay in the background.
TEST(StrokeDrawing, StrokesAreTheUnfilledPathsInDocumentOrderWithTheirTransformsAndStyle) {
    const std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 200">
        <path d="M0 0 L100 0 L100 100 Z" fill="#ddd"/>
        <g transform="translate(10, 20)" stroke-width="4" stroke-linecap="round">
          <path d="M0 0 L10 0" fill="none"/>
          <g transform="scale(2)">
            <path d="M1 1 L2 1" fill="none" style="stroke-linejoin: bevel; stroke-width: 3"/>
          </g>
          <path d="M5 5 L6 6" fill="None"/>
          <path d="M5 5 L6 6"/>
        </g>
        <path d="M50 50 l0 10" fill="none" transform="rotate(90 50 50)"/>
        <text x="5" y="5">1</text>
      </svg>)svg";
    const auto drawing = StrokeDrawing::read(svg);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->viewWidth, 100);
    EXPECT_EQ(drawing->viewHeight, 200);
    ASSERT_EQ(drawing->strokes.size(), 3u) << "only fill exactly \"none\"";
    // translate(10,20) moves (0,0) and (10,0) to (10,20) and (20,20); width 4 and the round cap
    // come from the group, and the join falls back to miter.
    EXPECT_EQ(drawing->strokes[0].path.svg(), "M10 20L20 20");
    EXPECT_EQ(drawing->strokes[0].style.lineWidth, 4);
    EXPECT_EQ(drawing->strokes[0].style.lineCap, ui::LineCap::round);
    EXPECT_EQ(drawing->strokes[0].style.lineJoin, ui::LineJoin::miter);
    // Nested: translate(10,20) then scale(2); the width scales with the drawing.
    EXPECT_EQ(drawing->strokes[1].path.svg(), "M12 22L14 22");
    // (1,1) scaled by 2 is (2,2), then translated to (12,22); the inline width 3 overrides the
    // group's 4 and doubles with the scale to 6.
    EXPECT_EQ(drawing->strokes[1].style.lineWidth, 6);
    EXPECT_EQ(drawing->strokes[1].style.lineJoin, ui::LineJoin::bevel);
    EXPECT_EQ(drawing->strokes[1].style.lineCap, ui::LineCap::round) << "inherited from the group";
    // A rotation of 90 about (50,50) takes the relative end (50,60), offset (0,10), to offset
    // (-10,0), which is (40,50).
    const auto& turned = drawing->strokes[2].path.commands();
    EXPECT_NEAR(turned[1].x, 40, 1e-9);
    EXPECT_NEAR(turned[1].y, 50, 1e-9);

    // The stroke's own path data is gone from the background, while the filled path's colour and
    // the numbering text remain; xMidYMid meet centres the background in its frame.
    EXPECT_EQ(drawing->background.find("M0 0 L10 0"), std::string::npos) << "strokes leave the background";
    EXPECT_NE(drawing->background.find("#ddd"), std::string::npos);
    EXPECT_NE(drawing->background.find("<text"), std::string::npos) << "stroke numbers stay";
    EXPECT_NE(drawing->background.find("xMidYMid meet"), std::string::npos);
}

TEST(StrokeDrawing, NothingThatRunsOrFetchesReachesTheBackground) {
    const std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10" onload="alert(1)">
        <script>alert(2)</script>
        <svg:script xmlns:svg="http://www.w3.org/2000/svg">alert(3)</svg:script>
        <style>@import url(http://example.invalid/a.css);</style>
        <style>text { fill: #888 }</style>
        <foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject>
        <image href="http://example.invalid/b.png" width="5" height="5"/>
        <image xlink:href="file:///etc/passwd" width="5" height="5"/>
        <use href="#local"/>
        <a href="javascript:alert(4)"><text id="local" onclick="alert(5)" style="fill:url(http://example.invalid/c)">1</text></a>
        <path d="M0 0 L1 1" fill="none" onmouseover="alert(6)"/>
      </svg>)svg";
    const auto drawing = StrokeDrawing::read(svg);
    ASSERT_TRUE(drawing);
    // The path still counts as a stroke despite its onmouseover attribute.
    EXPECT_EQ(drawing->strokes.size(), 1u);
    for (const char* banned : {"alert", "script", "example.invalid", "file:", "javascript:", "foreignObject", "onload", "onclick"})
        EXPECT_EQ(drawing->background.find(banned), std::string::npos) << banned << " in " << drawing->background;
    // The style sheet with an @import url is dropped, while the one without any address stays.
    EXPECT_NE(drawing->background.find("fill: #888"), std::string::npos) << "a style sheet without addresses stays";
    EXPECT_NE(drawing->background.find("href=\"#local\""), std::string::npos) << "references inside the drawing stay";
    // The scrubbed background still renders at a size different from its view box.
    EXPECT_TRUE(renderBackground(drawing->background, 22, 26));
}

TEST(StrokeDrawing, BadDrawingsGiveNoDrawingOrAStaticOne) {
    // 100000 nested groups are too deep, so read gives no drawing.
    std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    deep += "<path d=\"M0 0L1 1\" fill=\"none\"/>";
    for (int i = 0; i < 100000; ++i) deep += "</g>";
    deep += "</svg>";
    // The comment pads the document past kMaxBytes by the length of its wrapping.
    std::string huge = "<svg xmlns=\"http://www.w3.org/2000/svg\"><!--" + std::string(StrokeDrawing::kMaxBytes, 'x') + "--></svg>";
    // Entities of the drawing's own are never expanded: the text stays as written, unreplaced.
    const auto entities = StrokeDrawing::read("<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><svg><text>&b;</text></svg>");
    if (entities) {
        EXPECT_EQ(entities->background.find("aaaaaaaaaa"), std::string::npos);
    }
    // An unclosed group, a root other than svg, and empty text each give no drawing.
    for (const char* bad : {"<svg><g></svg>", "<html/>", ""}) EXPECT_FALSE(StrokeDrawing::read(bad)) << bad;
    EXPECT_FALSE(StrokeDrawing::read(deep));
    EXPECT_FALSE(StrokeDrawing::read(huge));
    EXPECT_FALSE(StrokeDrawing::read("not xml at all"));

    // Strokeless, or with broken path data read up to the error: a drawing all the same.
    const auto strokeless = StrokeDrawing::read(R"svg(<svg width="50" height="60"><path d="M0 0L5 5" fill="#000"/></svg>)svg");
    ASSERT_TRUE(strokeless);
    EXPECT_TRUE(strokeless->strokes.empty());
    EXPECT_EQ(strokeless->viewWidth, 50);
    EXPECT_EQ(strokeless->viewHeight, 60);
    // The first path reads up to the lone Q and keeps M1 1L2 2; "oops" gives no command at all, so
    // that stroke is dropped.
    const auto broken = StrokeDrawing::read(R"svg(<svg viewBox="0 0 10 10"><path d="M1 1 L2 2 Q" fill="none"/><path d="oops" fill="none"/></svg>)svg");
    ASSERT_TRUE(broken);
    ASSERT_EQ(broken->strokes.size(), 1u) << "a stroke with no drawing at all is dropped";
    EXPECT_EQ(broken->strokes[0].path.svg(), "M1 1L2 2");
}

TEST(StrokeDrawing, TheBackgroundRendersCentredAndTransparent) {
    const auto drawing = StrokeDrawing::read(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ff0000"/></svg>)svg");
    ASSERT_TRUE(drawing);
    // A 10 by 10 red square is rendered into 110 by 130.
    const auto png = renderBackground(drawing->background, 110, 130);
    ASSERT_TRUE(png);
    // The callback hands cairo the PNG bytes in pieces and fails if cairo asks for more than
    // remain.
    struct Source { const std::string* bytes; std::size_t at = 0; } source{&*png};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* s = static_cast<Source*>(closure);
            if (s->at + length > s->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(s->bytes->data() + s->at, length, data);
            s->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &source);
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 110);
    cairo_surface_flush(image);
    const unsigned char* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // Byte 3 of each 4-byte pixel is the alpha of cairo's native-endian ARGB32 on a little-endian
    // machine.
    auto alphaAt = [&](int x, int y) { return pixels[y * stride + x * 4 + 3]; };
    // meet scales by min(11, 13) = 11, giving a 110 by 110 square with 10 pixels of margin above
    // and below, so row 2 is empty and row 65 is inside.
    EXPECT_EQ(alphaAt(55, 2), 0) << "meet: the square sits in the middle, transparent above";
    EXPECT_EQ(alphaAt(55, 65), 255);
    cairo_surface_destroy(image);
    // Malformed SVG text renders to nothing.
    EXPECT_FALSE(renderBackground("<svg", 10, 10));
}

// The character is escaped into one path segment: slash, ?, =, # and % are encoded, so it cannot
// add a folder, query or fragment, and dots stay as written.
TEST(StrokeDrawing, TheCharacterIsOnePathSegment) {
    struct Case { const char* character; const char* path; };
    const Case cases[] = {
        {"日", "/assets/kanji/%E6%97%A5.svg"},
        {"a/b", "/assets/kanji/a%2Fb.svg"},
        {"?x=1#y", "/assets/kanji/%3Fx%3D1%23y.svg"},
        {"%2F", "/assets/kanji/%252F.svg"},
        {"../..", "/assets/kanji/..%2F...svg"},
    };
    for (const Case& c : cases) EXPECT_EQ(strokeDrawingPath(c.character), c.path) << c.character;
}

}  // namespace
}  // namespace velmarin
