// Named symbols drawn from the icon set's files: the page repeats a symbol's outer element, so it is
// kept small; unknown names and names that are not file names fall back to a neutral icon.
#include "ui/Symbols.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace ui = velmarin::ui;
using velmarin::testing::TempFolder;
using velmarin::testing::writeText;

// As the icon set ships its files: a licence comment, one attribute a line, indented children.
TEST(Symbols, ADrawingIsItsSvgElementOnOneLineWithoutFixedSizeClassOrNamespace) {
    TempFolder icons;
    writeText(icons / "square.svg",
              "<!-- @license icons v1 - ISC -->\n<svg\n  class=\"lucide lucide-square\"\n  xmlns=\"http://www.w3.org/2000/svg\"\n"
              "  width=\"24\"\n  height=\"24\"\n  viewBox=\"0 0 24 24\"\n  fill=\"none\"\n  stroke=\"currentColor\"\n  stroke-width=\"2\"\n>\n"
              "  <rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\" />\n  <path d=\"M12  8v8 m-4 -4h8\" />\n</svg>\n");
    writeText(icons / "circle-help.svg", "<svg viewBox=\"0 0 24 24\"><circle cx=\"12\" cy=\"12\" r=\"10\"/></svg>");
    ui::Symbols symbols(icons.path());
    EXPECT_EQ(symbols.svg("square"),
              "<svg viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\">"
              "<rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\"/><path d=\"M12  8v8 m-4 -4h8\"/></svg>")
        << "the children keep their own size and every blank inside a value";
    const std::string help = "<svg viewBox=\"0 0 24 24\"><circle cx=\"12\" cy=\"12\" r=\"10\"/></svg>";
    EXPECT_EQ(symbols.svg("no.such.symbol"), help) << "an unknown name";
    EXPECT_EQ(symbols.svg("../square"), help) << "a name that is not a file name never reaches the folder";
}

TEST(Symbols, TheInstalledIconSetDrawsTheScreensSymbols) {
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    const std::string& mark = symbols.svg("xmark");
    EXPECT_EQ(mark.rfind("<svg viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\"", 0), 0u) << mark;
    EXPECT_NE(mark.find("<path d=\"M18 6 6 18\"/>"), std::string::npos) << mark;
    EXPECT_EQ(mark.find('\n'), std::string::npos);
    EXPECT_NE(symbols.svg("speaker.wave.2"), symbols.svg("no.such.symbol"));
}
