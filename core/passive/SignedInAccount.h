#pragma once
// SignedInAccount: which account is signed in to the application, for the widget extension: a rating
// given on the board for any other account (or while no one is signed in) waits in the queue for that
// account's next sign-in, and the board says so.
// File "signed_in.json" in the app-group folder: {"account": <the account's tag (accountTag)>}, present
// only while someone is signed in. The application writes it at every sign-in and removes it at its
// start (no sign-in survives the process) and at sign-out; a program killed while signed in leaves it
// until its next start.
// Thread safety: any thread and any process; the file is replaced atomically.

#include <optional>
#include <string>

namespace velmarin {

class SignedInAccount {
public:
    SignedInAccount() = delete;

    // Writes the account signed in; none removes the file. Failures are logged.
    static void write(const std::optional<std::string>& account);
    // The account signed in; none when no one is (no file, or one that does not read).
    static std::optional<std::string> read();
};

}  // namespace velmarin
