/*
 * Writes a systemd user timer and its service as unit files, and drives the user manager through
 * `systemctl --user`. fill() builds unit text from a template, quoting every word. install()
 * rewrites only the files whose text differs, then, if a manager answers, reloads it and enables
 * the timer. remove() disables a running timer before deleting both files and reloads afterwards.
 */
#include "system/background/UserTimer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/ChildProcess.h"
#include "system/Log.h"

namespace velmarin::platform {
namespace {

bool writable(std::string_view text) {
    // Rejects every byte below space, and DEL, so no word can carry a line break into a unit file;
    // bytes above 0x7f (UTF-8) pass.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// A word as systemd reads a quoted one: backslashes and quotes escaped, "%" doubled.
std::string systemdWord(std::string_view word) {
    std::string out = "\"";
    for (char c : word) {
        // For example, a"b% becomes "a\"b%%".
        if (c == '"' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// The user manager's folder, not ours: the folders missing on its way are made owner-only, as every
// folder of ours is (not create_directories' 0777 less the umask); those found keep the mode the learner
// gave them.
Expected<void> makeMissingFolders(const std::filesystem::path& folder) {
    std::filesystem::path made;
    // Builds the path one part at a time. For an absolute path the first part is "/", whose mkdir
    // fails with EEXIST and is passed over.
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return fail("io", "cannot make " + made.string() + ": " + std::strerror(errno));
    }
    // A plain file at that name also gives EEXIST, so the final path is checked to be a folder.
    if (!std::filesystem::is_directory(folder)) return fail("io", "cannot make " + folder.string() + ": not a folder");
    return {};
}

void replaceAll(std::string& text, std::string_view mark, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that holds the mark is not
    // replaced again.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
}

}  // namespace

UserTimer::UserTimer(std::string name, std::filesystem::path folder, std::string systemctl)
    : name_(std::move(name)), folder_(std::move(folder)), systemctl_(std::move(systemctl)) {}

std::filesystem::path UserTimer::unitFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; an empty or relative one falls back to the home
    // folder.
    if (config && *config == '/') return std::filesystem::path(config) / "systemd/user";
    auto home = AppPaths::homeFolder();
    // With no home folder found this throws NoHome, carrying the lookup's message, since the
    // result is a bare path.
    if (!home) throw NoHome(home.error().message);
    return *home / ".config/systemd/user";
}

Expected<std::string> UserTimer::fill(std::string_view unitTemplate, const std::vector<std::string>& command,
                                      const std::vector<std::pair<std::string, std::string>>& environment) {
    std::string exec, lines;
    for (const auto& word : command) {
        if (!writable(word)) return fail("arguments", "a command word holds a control character");
        exec += (exec.empty() ? "" : " ") + systemdWord(word);
    }
    for (const auto& [name, value] : environment) {
        if (!writable(name) || !writable(value)) return fail("arguments", "an environment value holds a control character");
        lines += "Environment=" + systemdWord(name + "=" + value) + "\n";
    }
    std::string text(unitTemplate);
    replaceAll(text, "@EXEC@", exec);
    // The mark includes its line break, so with no variables the template's line disappears
    // entirely.
    replaceAll(text, "@ENVIRONMENT@\n", lines);
    return text;
}

bool UserTimer::systemctl(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words{"--user"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    auto ran = runToEnd(systemctl_, words, ChildOutput::discarded);
    // True only when the program could be run and its outcome is true as well.
    return ran && *ran;
}

bool UserTimer::isRunning() const { return systemctl({"show-environment"}); }

bool UserTimer::isInstalled() const { return std::filesystem::exists(timerPath()) && std::filesystem::exists(servicePath()); }

Expected<void> UserTimer::install(const std::string& serviceText, const std::string& timerText) {
    if (auto made = makeMissingFolders(folder_); !made) return made;
    bool changed = false;
    for (const auto& [path, text] : {std::pair{servicePath(), &serviceText}, std::pair{timerPath(), &timerText}}) {
        // A file whose current text already matches is left untouched, so a repeated install
        // neither rewrites it nor triggers a reload.
        if (auto kept = readFile(path); kept && *kept == *text) continue;
        if (auto written = writeFileAtomically(path, *text); !written) return written;
        changed = true;
    }
    // Without a user manager, the written files are the whole result.
    if (!isRunning()) return {};
    // A failed reload is only logged; failing to enable the timer is the error returned.
    if (changed && !systemctl({"daemon-reload"})) Log::error("timer", "systemctl --user daemon-reload failed");
    if (!systemctl({"enable", "--now", name_ + ".timer"})) return fail("systemctl", "systemctl --user enable --now " + name_ + ".timer failed");
    return {};
}

Expected<void> UserTimer::remove() {
    if (!isInstalled()) return {};
    const bool running = isRunning();
    // The timer is disabled while its unit files still exist. A failure here is logged and
    // deletion goes on.
    if (running && !systemctl({"disable", "--now", name_ + ".timer"})) Log::error("timer", "systemctl --user disable --now failed");
    std::error_code error;
    for (const auto& path : {timerPath(), servicePath()}) {
        // A path already gone sets no error; only a failing removal stops the loop.
        std::filesystem::remove(path, error);
        if (error) return fail("io", "cannot remove " + path.string() + ": " + error.message());
    }
    if (running && !systemctl({"daemon-reload"})) Log::error("timer", "systemctl --user daemon-reload failed");
    return {};
}

}  // namespace velmarin::platform
