#pragma once
// UserTimer: a timer of the learner's systemd user manager with the one-shot service it starts, as unit
// files "<name>.timer" and "<name>.service" in the user manager's unit folder ($XDG_CONFIG_HOME/systemd/
// user, default ~/.config/systemd/user, the home as AppPaths finds it). install() writes both (atomically, only when their text
// changed) and, when a user manager answers `systemctl --user`, reloads it and enables and starts the
// timer; remove() disables and stops it and deletes both files. Without a user manager the files are
// written or deleted all the same and nothing else happens (isRunning() is false): the timer takes
// effect at the learner's next session that has one. The folders missing on the unit folder's way are
// made owner-only (0700); those found are left as they are.
// fill() makes a unit's text from its template: "@EXEC@" becomes the command line, each word quoted
// for systemd, and "@ENVIRONMENT@" one Environment= line a variable; "%" is doubled, as systemd reads
// it as a specifier. A word or value holding a line break or a control character cannot be written.
// Thread safety: none; the calls block on systemctl and belong off the main actor.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "system/Error.h"

namespace velmarin::platform {

class UserTimer {
public:
    // `systemctl`: the program run as `<systemctl> --user …` (tests name a recorder of their own).
    UserTimer(std::string name, std::filesystem::path folder = unitFolder(), std::string systemctl = "systemctl");

    static std::filesystem::path unitFolder();
    static Expected<std::string> fill(std::string_view unitTemplate, const std::vector<std::string>& command,
                                      const std::vector<std::pair<std::string, std::string>>& environment);

    Expected<void> install(const std::string& serviceText, const std::string& timerText);
    Expected<void> remove();
    bool isInstalled() const;
    // A user manager answers, so the installed timer runs.
    bool isRunning() const;

    std::filesystem::path servicePath() const { return folder_ / (name_ + ".service"); }
    std::filesystem::path timerPath() const { return folder_ / (name_ + ".timer"); }

private:
    bool systemctl(const std::vector<std::string>& arguments) const;

    std::string name_;
    std::filesystem::path folder_;
    std::string systemctl_;
};

}  // namespace velmarin::platform
