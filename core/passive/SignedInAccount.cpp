/*
 * Records in the app-group folder which account is signed in, as a one-key JSON file present only
 * while an account is set, and reads it back for the widget extension.
 */
#include "passive/SignedInAccount.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "stores/StoreFile.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {
constexpr const char* kSignedInAccountLog = "widget-queue";

std::filesystem::path fileURL() { return platform::AppPaths::groupFolder() / "signed_in.json"; }
}  // namespace

void SignedInAccount::write(const std::optional<std::string>& account) {
    if (account) {
        // dump() escapes the tag so the file stays valid JSON; writeStoreFile logs its own
        // failures.
        writeStoreFile(fileURL(), nlohmann::json{{"account", *account}}.dump(), kSignedInAccountLog);
        return;
    }
    std::error_code error;
    // Removing a file that is already gone reports no error, so signing out twice logs nothing.
    std::filesystem::remove(fileURL(), error);
    if (error) platform::Log::error(kSignedInAccountLog, "the signed-in account not cleared: " + error.message());
}

std::optional<std::string> SignedInAccount::read() {
    // Only looked at: a damaged file is the application's to replace at its next sign-in.
    const StoreFileRead read = readStoreFile(fileURL(), kSignedInAccountLog, Salvage::none, Damaged::leave);
    // A file that does not parse, is not an object, or has no string account reads as no one
    // signed in.
    if (read.status != StoreFileRead::Status::parsed || !read.document.is_object()) return std::nullopt;
    const auto account = read.document.find("account");
    if (account == read.document.end() || !account->is_string()) return std::nullopt;
    return account->get<std::string>();
}

}  // namespace velmarin
