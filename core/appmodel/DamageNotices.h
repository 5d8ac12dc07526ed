#pragma once
// DamageNotices: the lines that tell the learner what a damaged file of their data lost, each told only
// to whom it belongs. A line about an account's data (its vault, a file of its folder, widget ratings that all
// name it) waits for that account's session and is told there and in no other; a line about data of no
// account (the application's settings, the signed-out folder, widget ratings that name no one account)
// is told at once, to whoever is there. A line is told until it is read, and never after.
// The lines that wait for an account are kept in a file (keepIn) until read, so a program stopped before
// that account signs in tells them at a later start: its damaged file was set aside and is not found again.
// Thread safety: none; its owner's (AppModel's main actor).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmarin {

// In the application's folder: the lines that wait for an account's session.
inline constexpr const char* kDamageNoticesFileName = "damage_notices.json";

class DamageNotices {
public:
    // The notices: a vault set aside; the queues of ratings (waiting for the server, given in widgets);
    // the lists and the settings.
    enum class Notice { vault, queue, list };

    // Keeps the lines that wait for an account in `file` from now on, and takes in those it holds (a
    // file that cannot be read is logged and left as it is: it holds only what a notice would say).
    void keepIn(std::filesystem::path file);
    // `account`: the tag (accountTag) of the account whose data was damaged; "" for no account's.
    void add(Notice notice, std::string account, std::string line);
    // Whose session it is: the tag of the account signed in, once its data is open; none while no one is.
    void setAudience(std::optional<std::string> account);
    // The lines told now, in the order they were found, one a line; none when there is none.
    std::optional<std::string> text(Notice notice) const;
    // The learner read the notice: the lines told now leave it.
    void read(Notice notice);

private:
    struct Line {
        Notice notice;
        std::string account;
        std::string text;
    };
    bool toldNow(const Line& line) const { return line.account.empty() || line.account == audience_; }
    void saveKept() const;

    std::vector<Line> lines_;
    std::optional<std::string> audience_;
    std::filesystem::path kept_;  // empty: nothing kept
};

}  // namespace velmarin
