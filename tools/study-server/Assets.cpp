/*
 * Serves character files from installed folders and draws word cards. characterFile and
 * strokeDocument read the file named by one character, once isOneCharacter has ruled out names
 * that could leave the folder. strokeOrderSvg takes the first folder that has the character's
 * stroke document and turns its strokes and medians into an SVG. wordPicture renders a 320-pixel
 * square card as a PNG in memory with cairo.
 */
#include "Assets.h"

#include <cairo.h>

#include "system/AtomicFile.h"
#include "system/BoundedJson.h"
#include "system/TextEscaping.h"
#include "system/Utf8.h"

namespace velmarin::studyserver {

namespace {

// Exactly one UTF-8 encoded character, and not one that could step out of a folder.
bool isOneCharacter(const std::string& text) {
    if (text.empty()) return false;
    const platform::Utf8Sequence character = platform::readUtf8(text, 0);
    // The name must be a single well-formed character that fills the whole text. A one-byte
    // character must also be a letter or digit, which rules out '.', '/' and similar bytes.
    if (!character.wellFormed() || character.length != text.size()) return false;
    return character.length > 1 || std::isalnum(static_cast<unsigned char>(text[0]));
}

// This is cairo's PNG stream callback. It appends each chunk to the std::string passed as the
// closure and never reports a failure.
cairo_status_t appendPng(void* target, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void centred(cairo_t* cr, const std::string& text, double size, double y) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // Centres the drawn ink on x = 160, the middle of the 320-pixel card. Subtracting the bearing
    // keeps glyphs with side space centred too.
    cairo_move_to(cr, 160 - (extents.width / 2 + extents.x_bearing), y);
    cairo_show_text(cr, text.c_str());
}

}  // namespace

std::optional<std::string> strokeDocument(const std::filesystem::path& folder, const std::string& character) {
    return characterFile(folder, character, ".json");
}

std::optional<std::string> characterFile(const std::filesystem::path& folder, const std::string& character,
                                         const std::string& extension) {
    if (!isOneCharacter(character)) return std::nullopt;
    auto text = platform::readFile(folder / (character + extension));
    if (!text) return std::nullopt;
    return *text;
}

std::optional<std::string> strokeOrderSvg(const std::vector<std::filesystem::path>& folders, const std::string& character) {
    std::optional<std::string> document;
    for (const auto& folder : folders)
        if ((document = strokeDocument(folder, character))) break;
    if (!document) return std::nullopt;
    auto parsed = platform::parseBounded<Json>(*document);
    // Parsing is bounded. Unparsable text, or a document without a strokes array, gives nullopt.
    if (!parsed) return std::nullopt;
    Json& json = *parsed;
    if (!json.is_object() || !json.contains("strokes") || !json["strokes"].is_array()) return std::nullopt;
    // The group flips the y axis and shifts it by 900, so a point stored at y is drawn at 900 - y.
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1024 1024\" width=\"1024\" height=\"1024\">\n"
        "<g transform=\"scale(1, -1) translate(0, -900)\">\n";
    for (const Json& stroke : json["strokes"])
        if (stroke.is_string()) svg += "<path d=\"" + platform::escapeHtml(stroke.get<std::string>()) + "\" fill=\"#dddddd\"/>\n";
    std::string numbers;
    if (json.contains("medians") && json["medians"].is_array()) {
        int index = 0;
        for (const Json& median : json["medians"]) {
            std::string d;
            for (const Json& point : median) {
                // Malformed points are skipped. A median with no valid point draws nothing and
                // takes no number.
                if (!point.is_array() || point.size() < 2 || !point[0].is_number() || !point[1].is_number()) continue;
                // Coordinates are read as integers. For a median starting at (500, 700), the
                // number is placed at x = 460 and y = 900 - 700 - 24 = 176 on the page outside the
                // group.
                const int x = point[0].get<int>(), y = point[1].get<int>();
                if (d.empty())  // the stroke's number beside where it starts, upright outside the mirrored group
                    numbers += "<text x=\"" + std::to_string(x - 40) + "\" y=\"" + std::to_string(900 - y - 24) +
                               "\" font-family=\"sans-serif\" font-size=\"56\" fill=\"#a05a48\">" + std::to_string(++index) +
                               "</text>\n";
                d += (d.empty() ? "M " : " L ") + std::to_string(x) + " " + std::to_string(y);
            }
            if (!d.empty())
                svg += "<path d=\"" + d +
                       "\" fill=\"none\" stroke=\"#222222\" stroke-width=\"64\" stroke-linecap=\"round\" "
                       "stroke-linejoin=\"round\"/>\n";
        }
    }
    // The numbers come after the group, so they are drawn over the strokes and are not flipped.
    svg += "</g>\n" + numbers + "</svg>\n";
    return svg;
}

std::optional<std::string> wordPicture(const VocabDTO& word) {
    // Draws on a 320 by 320 surface: the expression large, the reading below it, then the first
    // glossVi entry, or empty text when there is none.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 320);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.98, 0.96, 0.92);
    cairo_paint(cr);
    cairo_select_font_face(cr, "Noto Sans CJK JP", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
    centred(cr, word.expression, 96, 170);
    cairo_select_font_face(cr, "Noto Sans CJK JP", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    centred(cr, word.reading, 32, 225);
    cairo_set_source_rgb(cr, 0.55, 0.2, 0.15);
    centred(cr, word.glossVi.empty() ? std::string() : word.glossVi.front(), 26, 275);
    // The context is released before the surface is encoded. The surface is destroyed whether or
    // not encoding succeeds, and a failure gives nullopt.
    cairo_destroy(cr);
    std::string png;
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendPng, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return png;
}

}  // namespace velmarin::studyserver
