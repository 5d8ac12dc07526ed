#include "ui/PageAddress.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "system/AtomicFile.h"

namespace velmarin::ui {

namespace {
bool validToken(const std::string& token) {
    return token.size() == 32 &&
           std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
}  // namespace

std::optional<PageAddress> PageAddress::load(const std::filesystem::path& file) {
    auto text = platform::readFile(file);
    if (!text) return std::nullopt;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto port = json.find("port");
    const auto token = json.find("token");
    if (port == json.end() || token == json.end() || !port->is_number_integer() || !token->is_string()) return std::nullopt;
    const auto number = port->get<long long>();
    PageAddress address{.port = static_cast<int>(number), .token = token->get<std::string>()};
    if (number < 1 || number > 65535 || !validToken(address.token)) return std::nullopt;
    return address;
}

Expected<void> PageAddress::save(const std::filesystem::path& file) const {
    const std::string bytes = nlohmann::json{{"port", port}, {"token", token}}.dump() + "\n";
    // The same address as the last start's (the usual case) waits for no disk before the page is ready.
    if (auto kept = platform::readFile(file); kept && *kept == bytes) return {};
    // The token opens the learner's page: the atomic write keeps the file to its owner (0600).
    return platform::writeFileAtomically(file, bytes);
}

}  // namespace velmarin::ui
