#pragma once
// A systemctl of the test's own: each call's arguments become a line of `log`; a user manager answers
// when `manager` is true (otherwise `systemctl --user show-environment` fails, as without a session).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace velmarin::testing {

inline std::filesystem::path fakeSystemctl(const std::filesystem::path& folder, const std::filesystem::path& log, bool manager) {
    const auto path = folder / (manager ? "systemctl" : "systemctl-without-manager");
    std::ofstream script(path);
    script << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\n";
    if (!manager) script << "[ \"$2\" = show-environment ] && exit 1\n";
    script << "exit 0\n";
    script.close();
    chmod(path.c_str(), 0700);
    return path;
}

}  // namespace velmarin::testing
