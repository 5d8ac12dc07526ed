#pragma once
// SharedLibrary: a library opened at run time (dlopen) when a feature first needs it, so that a start
// maps only what every run uses: speech's library brings audio output, codecs and the X11 client
// libraries with it, and most runs never speak. A library once opened stays for the process.
// entry() looks one function up by name and types it by the declaration in the library's header.
// Thread safety: any thread.

#include <optional>
#include <string>

#include "system/Error.h"

namespace velmarin::platform {

class SharedLibrary {
public:
    // `soname`: the library's versioned name ("libespeak-ng.so.1"); a failure answers code "missing".
    static Expected<SharedLibrary> open(const std::string& soname);

    // A failure answers code "missing" with the library's and the entry's names.
    template <class Function>
    Expected<Function*> entry(const char* name) const {
        auto found = address(name);
        if (!found) return tl::unexpected(found.error());
        return reinterpret_cast<Function*>(*found);
    }

private:
    SharedLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
    Expected<void*> address(const char* name) const;

    void* handle_;
    std::string soname_;
};

// Fills a library's entries by name, keeping the first failure (the library missing, or an entry):
//
//     LibraryBinder bind("libgio-2.0.so.0");
//     bind(gio.call, "g_dbus_connection_call_sync");
//     if (bind.failure()) return tl::unexpected(*bind.failure());
class LibraryBinder {
public:
    explicit LibraryBinder(const std::string& soname) : library_(SharedLibrary::open(soname)) {
        if (!library_) failure_ = library_.error();
    }
    template <class Function>
    void operator()(Function*& entry, const char* name) {
        if (failure_) return;
        if (auto found = library_->entry<Function>(name)) entry = *found;
        else failure_ = found.error();
    }
    const std::optional<Error>& failure() const { return failure_; }

private:
    Expected<SharedLibrary> library_;
    std::optional<Error> failure_;
};

}  // namespace velmarin::platform
