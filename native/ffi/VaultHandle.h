#pragma once
// VaultHandle: the one vault of the process, absent until velmarin_init_db succeeds, behind one
// process-wide lock. Only velmarin_init_db changes what it holds; nothing closes it but a
// replacement or the end of the process.
// Thread safety: `vault` only while `lock` is held.

#include <mutex>
#include <optional>

#include "data/Vault.h"

namespace velmarin::native {

struct VaultHandle {
    std::mutex lock;
    std::optional<Vault> vault;  // guarded by lock
};

// Created on first use; lives until the process ends.
VaultHandle& get_vault();

}  // namespace velmarin::native
