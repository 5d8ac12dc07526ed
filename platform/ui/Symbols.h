#pragma once
// Symbols: the named symbols the screens use ("xmark", "checkmark.circle.fill", …) drawn with an open
// icon set installed from npm (lucide-static), read from its folder at run time and kept in memory.
// A name without a drawing falls back to a neutral icon, so a screen never shows a broken image.
// Thread safety: main actor only.

#include <filesystem>
#include <string>
#include <unordered_map>

namespace velmarin::ui {

class Symbols {
public:
    explicit Symbols(std::filesystem::path iconFolder);
    // A symbol's drawing as one compact <svg> element, without its fixed size (CSS sizes it to the text).
    const std::string& svg(const std::string& name);
    // The icon-set file name a symbol maps to, e.g. "circle-check" for "checkmark.circle.fill".
    static std::string iconName(const std::string& symbol);

private:
    std::filesystem::path folder_;
    std::unordered_map<std::string, std::string> cache_;
};

// The folder holding node_modules: VELMARIN_NODE_MODULES, else the source tree's.
std::filesystem::path nodeModulesFolder();
// The web client's folder (its scripts, style.css): VELMARIN_WEB_ROOT, else the source tree's.
std::filesystem::path webClientFolder();

}  // namespace velmarin::ui
