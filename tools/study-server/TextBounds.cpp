#include "TextBounds.h"

#include <cstddef>
#include <string_view>

namespace velmarin::studyserver {

namespace {

constexpr std::size_t kIdentifier = 1024;
constexpr std::size_t kAnyText = 256 * 1024;

std::size_t boundOf(std::string_view key) {
    if (key == "password") return 1024;
    if (key == "avatar_url") return 2048;
    for (std::string_view identifier :
         {"name", "target_level", "provider", "device_id", "device_type", "device_name", "os_name", "theme_pref",
          "item_key", "item_type", "deleted_cards", "client_id", "user_id", "id", "lang", "kind", "level",
          "created_at", "updated_at", "reviewed_at", "due_date", "last_review", "last_synced_at", "fsrs_state"})
        if (key == identifier) return kIdentifier;
    return kAnyText;
}

// Bodies are parsed with a bounded depth, so recursion here is bounded too.
std::optional<std::string> overlongIn(const Json& value, std::string_view key) {
    if (value.is_string()) {
        if (value.get_ref<const std::string&>().size() > boundOf(key)) return std::string(key);
        return std::nullopt;
    }
    if (value.is_object()) {
        for (const auto& [name, member] : value.items())
            if (auto found = overlongIn(member, name)) return found;
    } else if (value.is_array()) {
        // An array's elements are counted under the array's key: a list of item keys is a list of identifiers.
        for (const Json& element : value)
            if (auto found = overlongIn(element, key)) return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> overlongText(const Json& body) { return overlongIn(body, ""); }

}  // namespace velmarin::studyserver
