/*
 * Turns the symbol names used by the screens into icon file names and loads each icon's SVG from a
 * folder as one compact line. `svg()` first checks a cache keyed by the requested symbol. On a
 * miss it tries the mapped or derived icon name, then the "circle-help" icon. Each name is checked
 * before it reaches the file system, and the first file that opens is read and compacted. The
 * result, empty if nothing was read, is cached and never reloaded. The two folder functions read
 * an environment variable and fall back to folders under the source root.
 */
#include "ui/Symbols.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace velmarin::ui {

namespace {
// The symbols the screens name, by the icon that draws them. Filled variants draw as outlines, but for
// the filled star and heart (style.css fills them: a rating's stars and a game's lives must read apart).
const std::unordered_map<std::string, std::string>& table() {
    // Built once, on first use. Several symbols share one icon, e.g. both "star" and "star.fill"
    // give "star".
    static const std::unordered_map<std::string, std::string> map = {
        {"xmark", "x"}, {"xmark.circle.fill", "circle-x"}, {"xmark.circle", "circle-x"},
        {"checkmark", "check"}, {"checkmark.circle.fill", "circle-check"}, {"checkmark.circle", "circle-check"},
        {"play.circle", "circle-play"}, {"play.fill", "play"}, {"pause.fill", "pause"}, {"pause.circle", "circle-pause"},
        {"rectangle.on.rectangle", "copy"}, {"rectangle.stack", "layers"}, {"rectangle.stack.badge.clock", "layers"},
        {"gearshape", "settings"}, {"gearshape.fill", "settings"}, {"magnifyingglass", "search"},
        {"speaker.wave.2", "volume-2"}, {"speaker.wave.2.fill", "volume-2"}, {"star", "star"}, {"star.fill", "star"},
        {"bookmark", "bookmark"}, {"bookmark.fill", "bookmark"}, {"chart.bar", "chart-column"},
        {"chart.bar.fill", "chart-column"}, {"flame", "flame"}, {"flame.fill", "flame"}, {"clock", "clock"},
        {"chevron.right", "chevron-right"}, {"ellipsis", "ellipsis"}, {"chevron.left", "chevron-left"}, {"chevron.down", "chevron-down"},
        {"plus", "plus"}, {"minus", "minus"}, {"arrow.clockwise", "rotate-cw"}, {"person.crop.circle", "circle-user"},
        {"pencil", "pencil"}, {"trash", "trash-2"}, {"heart", "heart"}, {"heart.fill", "heart"}, {"heart.slash", "heart-off"}, {"mic", "mic"},
        {"mic.fill", "mic"}, {"headphones", "headphones"}, {"bubble.left.and.bubble.right", "messages-square"},
        {"graduationcap", "graduation-cap"}, {"doc.text", "file-text"}, {"gamecontroller", "gamepad-2"},
        {"square.and.arrow.up", "share"}, {"sparkles", "sparkles"}, {"exclamationmark.triangle", "triangle-alert"},
        {"info.circle", "info"}, {"bell", "bell"}, {"lock", "lock"}, {"eye", "eye"}, {"wifi.slash", "wifi-off"},
        {"book", "book-open"}, {"book.closed", "book"}, {"text.book.closed", "book-text"}, {"character.book.closed", "book-a"},
        {"pencil.and.outline", "pen-line"}, {"waveform", "audio-lines"}, {"house", "house"}, {"list.bullet", "list"},
        {"icloud", "cloud"}, {"checkmark.icloud", "cloud-check"}, {"exclamationmark.icloud", "cloud-alert"},
        {"arrow.trianglehead.2.clockwise", "refresh-cw"}, {"doc.text.magnifyingglass", "file-search"},
        {"forward.frame.fill", "skip-forward"}, {"pencil.and.scribble", "pen-tool"}, {"square.and.pencil", "square-pen"},
        {"backward.fill", "rewind"}, {"forward.fill", "fast-forward"}, {"books.vertical", "library"},
        {"speaker.wave.3.fill", "volume-2"}, {"speaker.slash", "volume-x"}, {"repeat", "repeat"},
        {"note.text", "sticky-note"}, {"note.text.badge.plus", "sticky-note-plus"}, {"bookmark.slash", "bookmark-off"},
        {"shield.fill", "shield"}, {"arrow.counterclockwise", "rotate-ccw"}, {"arrow.clockwise.heart", "heart-pulse"},
        {"rectangle.portrait.rotate", "rotate-3d"}, {"printer", "printer"},
        {"pencil.and.list.clipboard", "clipboard-pen-line"}, {"arrow.uturn.backward", "undo-2"}, {"square.grid.3x3", "grid-3x3"},
        {"doc.viewfinder", "scan-text"}, {"photo", "image"}, {"tag", "tag"}, {"timer", "timer"}, {"arrow.right", "arrow-right"},
        {"list.bullet.rectangle", "list"}, {"checkmark.seal", "badge-check"}, {"stethoscope", "stethoscope"}, {"pills", "pill"},
        {"text.quote", "text-quote"}, {"lightbulb", "lightbulb"}, {"chevron.down.circle.fill", "circle-chevron-down"},
        {"chevron.up", "chevron-up"}, {"map", "map"}, {"checkmark.seal.fill", "badge-check"}, {"lock.fill", "lock"},
        {"square.grid.3x3.topleft.filled", "grid-3x3"}, {"square.grid.3x3", "grid-3x3"}, {"wifi.exclamationmark", "wifi-off"},
        {"arrow.triangle.2.circlepath", "refresh-cw"}, {"speaker.wave.3", "volume-2"},
        {"text.magnifyingglass", "text-search"}, {"translate", "languages"}, {"circle.fill", "circle"},
        {"stop.fill", "square"}, {"text.bubble", "message-square-text"},
        {"hand.tap", "pointer"}, {"bolt", "zap"}, {"link", "link"}, {"figure.fencing", "swords"},
        {"mic.circle.fill", "mic"}, {"stop.circle.fill", "circle-stop"}, {"equal.circle", "circle-equal"},
    };
    return map;
}

// Allows only lowercase letters, digits and hyphens, so a name cannot contain '/', '.' or
// uppercase. "Foo-Bar" is refused, and the caller then falls back to the help icon.
bool safeName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// The <svg> element alone, on one line: the licence comment, the class, the namespace (the page's HTML
// parser gives SVG its own), the fixed 24-point size and the indentation between elements go, since the
// page repeats the outer element at every use.
std::string compact(const std::string& file) {
    // Everything before the first "<svg" is dropped. A file without one, or empty text, gives an
    // empty result.
    const std::size_t start = file.find("<svg");
    if (start == std::string::npos) return {};
    std::string out;
    // Inside a quoted value, characters are copied exactly, whitespace included, until the same
    // quote character closes it.
    char quote = 0;
    for (std::size_t i = start; i < file.size(); ++i) {
        const char c = file[i];
        if (quote) {
            out += c;
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out += c;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            // One blank between attributes; none before the end of a tag or between elements.
            std::size_t next = i;
            while (next + 1 < file.size() && std::isspace(static_cast<unsigned char>(file[next + 1]))) ++next;
            // The end of the file counts as '>', so trailing whitespace is dropped.
            const char after = next + 1 < file.size() ? file[next + 1] : '>';
            // A whole run of whitespace becomes one blank only between attributes. `<svg\n  width`
            // gives `<svg width`, `"\n  />` gives `"/>`, and `>\n  <path` gives `><path`.
            if (!out.empty() && out.back() != '>' && after != '>' && after != '/' && after != '<') out += ' ';
            i = next;
        } else {
            out += c;
        }
    }
    // Each attribute is erased with its leading blank, name and quoted value. So `<svg xmlns="..."
    // width="24" viewBox="0 0 24 24">` becomes `<svg viewBox="0 0 24 24">`.
    for (const char* attribute : {" class=\"", " xmlns=\"", " width=\"", " height=\""}) {
        const std::size_t at = out.find(attribute);
        // Only the first occurrence is checked, and it must come before the first '>'; a match
        // inside a child element is left alone.
        if (at == std::string::npos || at > out.find('>')) continue;  // the outer element's only
        const std::size_t valueEnd = out.find('"', at + std::strlen(attribute));
        if (valueEnd == std::string::npos) continue;
        out.erase(at, valueEnd + 1 - at);
    }
    return out;
}

// A variable that is set but empty counts as unset.
std::filesystem::path fromEnvironmentOr(const char* variable, const std::filesystem::path& fallback) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    return fallback;
}
}  // namespace

// `VELMARIN_SOURCE_ROOT` is a macro supplied by the build.
std::filesystem::path nodeModulesFolder() {
    return fromEnvironmentOr("VELMARIN_NODE_MODULES", std::filesystem::path(VELMARIN_SOURCE_ROOT) / "node_modules");
}

std::filesystem::path webClientFolder() {
    return fromEnvironmentOr("VELMARIN_WEB_ROOT", std::filesystem::path(VELMARIN_SOURCE_ROOT) / "platform/ui/web");
}

Symbols::Symbols(std::filesystem::path iconFolder) : folder_(std::move(iconFolder)) {}

// An unlisted symbol has its dots turned into hyphens, e.g. "arrow.left" becomes "arrow-left".
std::string Symbols::iconName(const std::string& symbol) {
    if (auto it = table().find(symbol); it != table().end()) return it->second;
    std::string name;
    for (char c : symbol) name += c == '.' ? '-' : c;
    return name;
}

// The cache is keyed by the symbol as asked, so each distinct spelling is read and compacted once.
const std::string& Symbols::svg(const std::string& name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    std::string text;
    // The first candidate that passes the name check and opens wins. If neither does, the text
    // stays empty and an empty string is cached for this symbol.
    for (const std::string& candidate : {iconName(name), std::string("circle-help")}) {
        if (!safeName(candidate)) continue;  // a name never reaches the file system unchecked
        std::ifstream in(folder_ / (candidate + ".svg"));
        if (!in) continue;
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
        break;
    }
    return cache_.emplace(name, compact(text)).first->second;
}

}  // namespace velmarin::ui
