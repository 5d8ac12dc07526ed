#pragma once
// BrowserOpener: opens a page's address with the desktop's opener (xdg-open), when there is one. Its
// answer is reported from a thread of its own, so a learner whose desktop has no browser learns, in
// Vietnamese on stderr and prefixed with the program's name, to open the address by hand, and which
// (a sign-in's consent page is printed nowhere else).
// Thread safety: any thread; returns at once.

#include <string>

namespace velmarin::platform {

void openInBrowser(const std::string& url, const std::string& program);

}  // namespace velmarin::platform
