#pragma once
// LocalFileAddress: the page's address of a local file a view shows (a picture) or hands over (a share
// link): its route, the page's query (the token), the view's identity (`k`) and the file's own (`v`,
// from its path). Another file in the same place is another address, so the browser, which keeps a
// picture by its address, never shows the one it fetched before; the server serves a file only while
// the address's `v` is that of the file the view names, so one address always stands for one file.
// Files a view shows are named by what they hold (a drawing by its content, a preview by its turn),
// so the path is the file's identity.
// Thread safety: pure functions, any thread.

#include <string>
#include <string_view>

namespace velmarin::ui {

// The file's identity in an address: sixteen hexadecimal digits of its path's hash.
std::string fileVersion(std::string_view path);
// "<route>?<query>&k=<key>&v=<fileVersion(path)>", the query left out when empty.
std::string localFileAddress(std::string_view route, std::string_view query, std::string_view key, std::string_view path);

}  // namespace velmarin::ui
