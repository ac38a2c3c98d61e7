#pragma once
// The registry's file backing: a settings database (SQLite) named by a path, opened by the rules in
// FORMAT.md ("Registry file"). Private to the registry code.
//
// Every change is one transaction (or part of a batch), so that several processes writing one file
// keep each other's changes; reads see what other processes have committed. A change that cannot be
// stored (the file stays locked beyond the busy timeout, is read-only, or fails) answers false with a
// warning and leaves the database as it was. Not thread-safe: the caller serialises the calls. A store
// must not be used (or destroyed) in a process forked from the one that opened it.

#include <memory>
#include <string>

#include "platform/core/RegistryStore.h"

namespace zel::registry {

struct SqliteOpenParams {
    std::string path;      // as named by the setting
    int busyTimeoutMs = 0; // how long a change waits for another writer
};

// The store on the database at `params.path`; null, after a warning naming the file, when the
// settings must stay in memory (the path is then left as it was).
std::unique_ptr<RegistryStore> OpenSqliteStore(const SqliteOpenParams& params);

// The name of the database that takes the settings of a registry file in the old text format.
std::string ImportedDatabasePath(const std::string& textPath);

} // namespace zel::registry
