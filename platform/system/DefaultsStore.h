#pragma once
// DefaultsStore: the learner's small settings, by key ("velmarin_…"), each a typed JSON value: bool,
// integer, double, string, or a JSON document (what the platform keeps as data). A file-backed store
// keeps all keys in one JSON object, replaced atomically after changes (a CoalescedFile: off the caller's
// thread, the latest values within a second, and at the program's end); an in-memory store is for
// tests. One file has one store in a process: atFile answers the live store of that file when there
// is one, so no second store reads the file before the first has written its changes. Readers get the platform's defaults for a missing key or a value of another type:
// false, 0, 0.0, or nothing.
// A defaults file that cannot be parsed is moved aside (logged) and the store starts empty; the owner
// takes that fact once (takeSetAside) to tell the learner.
// Thread safety: any thread; every call is serialised.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "system/CoalescedFile.h"

namespace velmarin::platform {

class DefaultsStore {
public:
    static std::shared_ptr<DefaultsStore> inMemory();
    static std::shared_ptr<DefaultsStore> atFile(std::filesystem::path file);
    // The process's store at AppPaths::defaultsFile(), loaded once.
    static std::shared_ptr<DefaultsStore> standard();

    bool contains(std::string_view key) const;
    // Every key that starts with `prefix`, in order.
    std::vector<std::string> keys(std::string_view prefix = {}) const;
    std::optional<nlohmann::json> value(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    double number(std::string_view key) const;  // an integer value reads as its double
    std::optional<std::string> string(std::string_view key) const;
    std::optional<nlohmann::json> document(std::string_view key) const;

    void set(std::string_view key, nlohmann::json value);
    void setBoolean(std::string_view key, bool value) { set(key, nlohmann::json(value)); }
    void setInteger(std::string_view key, std::int64_t value) { set(key, nlohmann::json(value)); }
    void setNumber(std::string_view key, double value) { set(key, nlohmann::json(value)); }
    void setString(std::string_view key, std::string value) { set(key, nlohmann::json(std::move(value))); }
    void remove(std::string_view key);
    // True once after the load moved a damaged file aside; false after that and for a sound file.
    bool takeSetAside();

private:
    explicit DefaultsStore(std::optional<std::filesystem::path> file);
    void loadLocked();
    void saveLocked() const;

    // Constant after construction.
    const std::optional<std::filesystem::path> file_;
    const std::unique_ptr<CoalescedFile> writer_;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json, std::less<>> values_;
    bool setAside_ = false;
};

}  // namespace velmarin::platform
