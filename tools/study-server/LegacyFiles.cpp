/*
 * Copies the JSON files from an older server's data folder into the database: first accounts.json,
 * then progress.json, each through importFile with its own importer. importFile reads and parses
 * the file and checks that "users" has the expected shape. Inside one database write it checks the
 * imports table for the file's name, runs the importer, and records the import. Only after that
 * write succeeds is the file renamed. The importers bind each JSON record into statements prepared
 * once per file and run them with runOnce, so a failed statement ends the whole file's import
 * while a malformed record is only skipped.
 */
#include "LegacyFiles.h"

#include <chrono>

#include <sqlite3.h>

#include "Passwords.h"
#include "api/SyncDTOs.h"
#include "SqlStatement.h"
#include "system/AtomicFile.h"
#include "system/BoundedJson.h"
#include "system/Log.h"

namespace velmarin::studyserver {

namespace {

namespace fs = std::filesystem;

// The log channel every message of these imports goes to.
constexpr const char* kLegacyFilesLog = "study-server";

// Runs a prepared statement once with its bindings, then rewinds it for the next row.
Expected<void> runOnce(SqlStatement& statement) {
    // The statement is reset before its result is checked, so it is rewound on both the failure
    // and the success path.
    auto done = statement.step();
    statement.reset();
    if (!done) return tl::unexpected(done.error());
    return {};
}

// Absent keys and values that are not strings both give nullopt. So {"name": 5} binds the same as
// a record with no name.
std::optional<std::string> textOf(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Users are inserted OR IGNORE, so a row that conflicts with one already stored keeps the stored
// values. Devices are inserted OR REPLACE, so the file's copy wins.
Expected<void> importAccounts(sqlite3* db, const Json& document) {
    auto user = SqlStatement::prepare(db,
                                   "INSERT OR IGNORE INTO users (id, email, name, target_level, provider, avatar_url, "
                                   "created_at, last_login, theme_pref, password_salt, password_hash, password_rounds) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    auto device = SqlStatement::prepare(db,
                                     "INSERT OR REPLACE INTO devices (user_id, device_id, device_type, device_name, "
                                     "os_name) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!user) return tl::unexpected(user.error());
    if (!device) return tl::unexpected(device.error());
    // importFile has already checked that "users" is an array, which this subscript on a const
    // document relies on.
    for (const Json& record : document["users"]) {
        auto email = record.is_object() ? textOf(record, "email") : std::nullopt;
        auto id = record.is_object() ? record.find("id") : record.end();
        // A record needs an integer id and a string e-mail. {"id": "7", "email": "a@b"} is logged
        // and skipped, and the next record is still read.
        if (!email || id == record.end() || !id->is_number_integer()) {
            platform::Log::error(kLegacyFilesLog, "accounts.json: skipped a user without an id or an e-mail");
            continue;
        }
        auto hash = textOf(record, "password_hash");
        // The fallbacks "", "N5" and "email" apply when the field is missing or is not a string.
        user->bind(1, id->get<std::int64_t>()).bind(2, *email).bind(3, textOf(record, "name").value_or(""));
        user->bind(4, textOf(record, "target_level").value_or("N5")).bind(5, textOf(record, "provider").value_or("email"));
        user->bind(6, textOf(record, "avatar_url")).bind(7, textOf(record, "created_at"));
        user->bind(8, textOf(record, "last_login")).bind(9, textOf(record, "theme_pref"));
        user->bind(10, textOf(record, "password_salt")).bind(11, hash);
        // The hashes in these files were made before the round count was stored, so they get the
        // legacy count. A user with no hash gets no count either.
        if (hash) {
            user->bind(12, kLegacyPasswordRounds);
        } else {
            user->bindNull(12);
        }
        // A statement failure returns out of the write callback, so no imports row is written for
        // this file.
        if (auto done = runOnce(*user); !done) return done;
        // Devices are optional. Entries that are not objects are skipped, and an entry without a
        // device_id binds an empty one.
        auto devices = record.find("devices");
        if (devices == record.end() || !devices->is_array()) continue;
        for (const Json& entry : *devices) {
            if (!entry.is_object()) continue;
            device->bind(1, id->get<std::int64_t>()).bind(2, textOf(entry, "device_id").value_or(""));
            device->bind(3, textOf(entry, "device_type")).bind(4, textOf(entry, "device_name"));
            device->bind(5, textOf(entry, "os_name"));
            if (auto done = runOnce(*device); !done) return done;
        }
    }
    return {};
}

Expected<void> importProgress(sqlite3* db, const Json& document) {
    auto log = SqlStatement::prepare(db, "INSERT OR IGNORE INTO review_logs (user_id, id, item_key, log) VALUES (?1, ?2, ?3, ?4)");
    auto card = SqlStatement::prepare(db, "INSERT OR REPLACE INTO cards (user_id, item_key, updated_at, card) VALUES (?1, ?2, ?3, ?4)");
    auto list = SqlStatement::prepare(db, "INSERT OR REPLACE INTO lists (user_id, kind, items) VALUES (?1, ?2, ?3)");
    for (auto* statement : {&log, &card, &list})
        if (!*statement) return tl::unexpected(statement->error());
    std::size_t skipped = 0;
    // Here users are keyed by id, and the key string itself is bound as user_id.
    for (const auto& [userId, record] : document["users"].items()) {
        if (!record.is_object()) continue;
        for (const Json& stored : record.value("logs", Json::array())) {
            // Decoding and binding stay inside the try so an unreadable log is only counted. The
            // run is outside it, so a database error is returned rather than counted. The stored
            // text is the decoded log encoded again, not the file's text.
            try {
                const SyncReviewLog decoded = SyncReviewLog::fromJson(stored);
                log->bind(1, userId).bind(2, decoded.id).bind(3, decoded.itemKey).bind(4, decoded.toJson().dump());
            } catch (const std::exception&) {
                ++skipped;
                continue;
            }
            if (auto done = runOnce(*log); !done) return done;
        }
        for (const Json& stored : record.value("cards", Json::array())) {
            try {
                const CardSyncDTO decoded = CardSyncDTO::fromJson(stored);
                const Json text = decoded.toJson();
                card->bind(1, userId).bind(2, decoded.itemKey);
                // updated_at comes from the card decoded back out of its own text, so the column
                // matches what reading the stored card gives, whatever precision that text keeps.
                card->bind(3, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  CardSyncDTO::fromJson(text).updatedAt.time_since_epoch()).count());
                card->bind(4, text.dump());
            } catch (const std::exception&) {
                ++skipped;
                continue;
            }
            if (auto done = runOnce(*card); !done) return done;
        }
        // Each list is stored as the array's JSON text under its kind. A list that is missing or
        // not an array leaves that kind unwritten.
        for (const char* kind : {"saved", "wrongbook"}) {
            auto items = record.find(kind);
            if (items == record.end() || !items->is_array()) continue;
            list->bind(1, userId).bind(2, std::string(kind)).bind(3, items->dump());
            if (auto done = runOnce(*list); !done) return done;
        }
    }
    // One summary line for the whole file, not one per record.
    if (skipped > 0)
        platform::Log::error(kLegacyFilesLog, "progress.json: skipped " + std::to_string(skipped) + " unreadable records");
    return {};
}

using Importer = Expected<void> (*)(sqlite3*, const Json&);

// usersInArray: accounts.json lists its users in an array, progress.json keys them by id.
Expected<void> importFile(Database& database, const fs::path& file, bool usersInArray, Importer copy) {
    // A missing file is success, with nothing to import, as on every start after a successful run
    // has renamed it.
    auto text = platform::readFile(file);
    if (!text) return text.error().code == "missing" ? Expected<void>{} : tl::unexpected(text.error());
    auto document = platform::parseBounded<Json>(*text);
    // accounts.json must hold a "users" array and progress.json a "users" object. Anything else,
    // including text that does not parse, counts as unreadable.
    const bool readable = document && document->is_object() && document->contains("users") &&
                          (usersInArray ? (*document)["users"].is_array() : (*document)["users"].is_object());
    if (!readable) {
        platform::Log::error(kLegacyFilesLog, file.filename().string() + " unreadable, moved aside: " + file.string());
        // Once the file is set aside, the result is success, so progress.json is still imported
        // after an unreadable accounts.json.
        auto aside = platform::moveAside(file);
        if (!aside) return tl::unexpected(aside.error());
        return {};
    }
    // The imports table is keyed by the bare file name, so the same file is recognised whichever
    // data folder it sits in.
    const std::string name = file.filename().string();
    auto imported = database.write([&](sqlite3* db) -> Expected<void> {
        // The check, the copy and the import record share one write, so the rows and the record of
        // their import are stored together or not at all.
        auto seen = SqlStatement::prepare(db, "SELECT 1 FROM imports WHERE file = ?1");
        if (!seen) return tl::unexpected(seen.error());
        seen->bind(1, name);
        auto row = seen->step();
        if (!row) return tl::unexpected(row.error());
        if (*row) return {};  // copied before; only the renaming below was left undone
        if (auto copied = copy(db, *document); !copied) return copied;
        auto record = SqlStatement::prepare(db, "INSERT INTO imports (file, imported_at) VALUES (?1, datetime('now'))");
        if (!record) return tl::unexpected(record.error());
        record->bind(1, name);
        return runOnce(*record);
    });
    if (!imported) return imported;
    // The suffix is the system clock's whole seconds since the epoch.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    fs::path aside = file;
    aside += ".imported-" + std::to_string(seconds.count());
    std::error_code error;
    fs::rename(file, aside, error);
    // The rows are already committed here. The next start finds the imports row and only retries
    // this rename.
    if (error) return fail("io", "cannot set " + file.string() + " aside after importing it: " + error.message());
    platform::Log::info(kLegacyFilesLog, "imported " + file.string() + ", kept as " + aside.string());
    return {};
}

}  // namespace

// accounts.json goes first, and its failure stops progress.json from being read at all.
Expected<void> importLegacyFiles(Database& database, const fs::path& dataFolder) {
    if (auto accounts = importFile(database, dataFolder / "accounts.json", true, importAccounts); !accounts)
        return accounts;
    return importFile(database, dataFolder / "progress.json", false, importProgress);
}

}  // namespace velmarin::studyserver
