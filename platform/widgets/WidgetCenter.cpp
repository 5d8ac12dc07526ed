/*
 * Records reload requests as counters in a JSON file. bump takes a file lock, reads the
 * generations, increments the total or one kind's count, and rewrites the whole file atomically,
 * so the watching host sees a count move. RecordingWidgetCenter keeps the same counts in memory
 * under a mutex.
 */
#include "widgets/WidgetCenter.h"

#include <nlohmann/json.hpp>

#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/FileLock.h"
#include "system/Log.h"

namespace velmarin::platform {

namespace {
// The empty kind stands for every kind: bump increments `all` for it, so reloadTimelines with an
// empty kind counts as a reload of all.
constexpr std::string_view kEveryKind{};

Expected<WidgetReloadGenerations> parseGenerations(const std::string& bytes) {
    // With exceptions off, malformed input yields a discarded value, which becomes a parse error
    // instead of a throw.
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return fail("parse", "not a JSON object");
    WidgetReloadGenerations out;
    // Both keys are optional: a missing "all" or "kinds" leaves zero or no entries, so {} parses
    // to all-zero generations.
    if (auto all = json.find("all"); all != json.end()) {
        if (!all->is_number_integer()) return fail("parse", "\"all\" is not an integer");
        out.all = all->get<std::int64_t>();
    }
    if (auto kinds = json.find("kinds"); kinds != json.end()) {
        if (!kinds->is_object()) return fail("parse", "\"kinds\" is not an object");
        for (const auto& [kind, generation] : kinds->items()) {
            if (!generation.is_number_integer()) return fail("parse", "generation of " + kind + " is not an integer");
            out.kinds.emplace(kind, generation.get<std::int64_t>());
        }
    }
    return out;
}
}  // namespace

std::filesystem::path defaultWidgetReloadFile() { return AppPaths::groupFolder() / "widget_reload.json"; }

Expected<WidgetReloadGenerations> readWidgetReloads(const std::filesystem::path& file) {
    auto bytes = readFile(file);
    if (!bytes) {
        // A missing file means no reloads yet; any other read error is passed on.
        if (bytes.error().code == "missing") return WidgetReloadGenerations{};
        return tl::unexpected(bytes.error());
    }
    return parseGenerations(*bytes);
}

void FileWidgetCenter::reloadAllTimelines() { bump(kEveryKind); }
void FileWidgetCenter::reloadTimelines(std::string_view kind) { bump(kind); }

void FileWidgetCenter::bump(std::string_view kind) {
    auto lock = FileLock::acquire(file_);
    if (!lock) {
        Log::error("widgets", "reload not recorded: " + lock.error().message);
        return;
    }
    auto generations = readWidgetReloads(file_);
    // An unreadable or unparsable file is moved aside and counting restarts from zero; a reload of
    // kind k then writes {"all":0,"kinds":{"k":1}}.
    if (!generations) {
        Log::error("widgets", file_.string() + " unreadable (" + generations.error().message + "); counting again");
        if (auto aside = moveAside(file_); !aside) Log::error("widgets", "cannot move aside: " + aside.error().message);
        generations = WidgetReloadGenerations{};
    }
    if (kind.empty()) ++generations->all;
    else ++generations->kinds[std::string(kind)];

    nlohmann::json json{{"all", generations->all}, {"kinds", nlohmann::json::object()}};
    for (const auto& [name, generation] : generations->kinds) json["kinds"][name] = generation;
    if (auto written = writeFileAtomically(file_, json.dump()); !written)
        Log::error("widgets", "reload not recorded: " + written.error().message);
}

void RecordingWidgetCenter::reloadAllTimelines() {
    std::lock_guard lock(mutex_);
    ++all_;
}

void RecordingWidgetCenter::reloadTimelines(std::string_view kind) {
    std::lock_guard lock(mutex_);
    ++kinds_[std::string(kind)];
}

int RecordingWidgetCenter::allReloads() const {
    std::lock_guard lock(mutex_);
    return all_;
}

int RecordingWidgetCenter::reloads(std::string_view kind) const {
    std::lock_guard lock(mutex_);
    // An unrecorded kind reports zero without adding an entry; the transparent comparator looks
    // the string_view up directly.
    auto found = kinds_.find(kind);
    return found == kinds_.end() ? 0 : found->second;
}

}  // namespace velmarin::platform
