/*
 * Keeps the damage notice lines in memory and, once keepIn names a file, mirrors the lines bound
 * to an account into it as JSON. add and read call saveKept whenever a change can touch those
 * lines, so the file follows lines_. text and read see only the lines toldNow accepts: those with
 * no account, or those whose account equals the audience set by setAudience.
 */
#include "appmodel/DamageNotices.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin {

namespace {

constexpr const char* kDamageNoticesLog = "damage-notices";

}  // namespace

void DamageNotices::keepIn(std::filesystem::path file) {
    kept_ = std::move(file);
    auto bytes = platform::readFile(kept_);
    // A missing file is the usual first start and is not logged; other read errors are logged, but
    // kept_ stays set, so a later save overwrites that file.
    if (!bytes) {
        if (bytes.error().code != "missing") Log::error(kDamageNoticesLog, "kept notices not read: " + bytes.error().message);
        return;
    }
    // With exceptions off, malformed JSON parses to a discarded value that is not an array, so it
    // falls into the same error branch.
    const auto kept = nlohmann::json::parse(*bytes, nullptr, false);
    if (!kept.is_array()) {
        Log::error(kDamageNoticesLog, "kept notices not read: " + kept_.filename().string() + " is not a list");
        return;
    }
    std::vector<Line> taken;
    for (const auto& entry : kept) {
        const auto notice = entry.is_object() ? entry.value("notice", -1) : -1;
        const auto account = entry.is_object() ? entry.value("account", std::string()) : std::string();
        const auto text = entry.is_object() ? entry.value("text", std::string()) : std::string();
        // Each entry is checked on its own and a bad one is skipped. An empty account is refused
        // too, since it would make a line meant for one account visible to everyone.
        if (notice < 0 || notice > static_cast<int>(Notice::list) || account.empty() || text.empty()) {
            Log::error(kDamageNoticesLog, "a kept notice not read: " + entry.dump().substr(0, 200));
            continue;
        }
        taken.push_back({static_cast<Notice>(notice), account, text});
    }
    // The lines from the file go before any added earlier, so they are told first.
    lines_.insert(lines_.begin(), taken.begin(), taken.end());
}

void DamageNotices::add(Notice notice, std::string account, std::string line) {
    // Lines for no account are never written to the file, so adding one does not rewrite it.
    const bool waits = !account.empty();
    lines_.push_back({notice, std::move(account), std::move(line)});
    if (waits) saveKept();
}

void DamageNotices::setAudience(std::optional<std::string> account) { audience_ = std::move(account); }

std::optional<std::string> DamageNotices::text(Notice notice) const {
    std::optional<std::string> text;
    for (const Line& line : lines_) {
        if (line.notice != notice || !toldNow(line)) continue;
        text = text ? *text + "\n" + line.text : line.text;
    }
    return text;
}

void DamageNotices::read(Notice notice) {
    // Only the lines told now are removed; lines waiting for another account stay in memory and in
    // the file.
    const auto gone = std::erase_if(lines_, [&](const Line& line) { return line.notice == notice && toldNow(line); });
    if (gone > 0) saveKept();
}

// The lines that wait for an account, as a list of {notice, account, text}; no file once there is none.
void DamageNotices::saveKept() const {
    if (kept_.empty()) return;
    auto kept = nlohmann::json::array();
    for (const Line& line : lines_) {
        if (line.account.empty()) continue;
        kept.push_back({{"notice", static_cast<int>(line.notice)}, {"account", line.account}, {"text", line.text}});
    }
    // Once no line waits, the file is removed; a file that is already absent makes remove return
    // false with no error, and that is not logged.
    if (kept.empty()) {
        std::error_code error;
        if (!std::filesystem::remove(kept_, error) && error)
            Log::error(kDamageNoticesLog, "read notices not removed: " + error.message());
        return;
    }
    if (auto written = platform::writeFileAtomically(kept_, kept.dump()); !written)
        Log::error(kDamageNoticesLog, "notices not kept: " + written.error().message);
}

}  // namespace velmarin
