#pragma once
// AllocatorTunables: the heap settings the study server's executable runs with.
// The server keeps a worker thread for every kept-alive connection (a few hundred under load), and
// glibc's allocator gives each thread a cache of freed blocks (up to seven of each size up to 1 KiB,
// kept until the thread ends) and makes up to eight heaps (arenas) per core. Under many learners every
// worker's cache slowly filled with the sizes it had freed and the arenas' free space scattered over
// dozens of heaps: the resident memory kept rising for minutes while the memory in use stayed flat.
// The server therefore runs without the per-thread caches and with one arena per core: its threads
// spend most of their time waiting on sockets, so few allocate at the same moment.
// glibc reads these settings (GLIBC_TUNABLES) only when a program starts, so the executable starts
// itself once more with them before anything else runs. Settings given by the caller are kept
// (GLIBC_TUNABLES=glibc.malloc.tcache_count=7 brings the caches back; MALLOC_ARENA_MAX is respected).
// Thread safety: restartWithServerTunables before any thread starts.

#include <optional>
#include <string>

namespace velmarin::studyserver {

// The GLIBC_TUNABLES value to run with, given the environment's GLIBC_TUNABLES and MALLOC_ARENA_MAX
// (null when unset) and the number of cores: the given settings with the server's added after them;
// nullopt when every one of them is already given.
std::optional<std::string> serverTunables(const char* tunables, const char* mallocArenaMax, unsigned cores);

// Replaces the process with the same program and arguments under serverTunables when they add
// anything; returns when they do not, or (logged) when the program cannot be started again, in which
// case the server runs with the allocator's defaults.
void restartWithServerTunables(char** argv);

}  // namespace velmarin::studyserver
