#pragma once
// PageAddress: the page server's port and token kept from one run to the next in a small owner-only
// file, so a browser tab left open on the page finds the program again at the same address after it
// restarts. A file that is missing or does not read as an address gives no address (a new one is made
// and stored); a stored port that another program holds is the caller's to replace.
// Thread safety: any thread; one program owns its file (the single-instance channel sees to that).

#include <filesystem>
#include <optional>
#include <string>

#include "system/Error.h"

namespace velmarin::ui {

struct PageAddress {
    int port = 0;
    std::string token;

    // The stored address, or none when the file is missing or not a port (1–65535) with a token of
    // 32 lowercase hexadecimal digits.
    static std::optional<PageAddress> load(const std::filesystem::path& file);
    Expected<void> save(const std::filesystem::path& file) const;

    static constexpr const char* kFileName = "page_address.json";
};

}  // namespace velmarin::ui
