#pragma once
// Registry keys under HKEY_CURRENT_USER, over the stand-in's hive (in memory, or a settings database).
//
// A RegKey names a key path ("Software\\Maker\\App\\View", '\\' between names); the key need not
// exist. Key and value names are compared without regard to ASCII case; the spelling first used is
// kept. Values are typed: string, int (32-bit), unsigned (32-bit), float, double, bool.
// - Get... answers true and fills the variable when the value exists with a fitting type; otherwise
//   it answers false and leaves the variable as it was. Fitting: int, unsigned and bool read one
//   another's values (as on Windows, where all three are 32-bit words); float and double read each
//   other's; strings read only strings.
// - Set... creates the key (and its parents) and stores the value; it answers false only when the
//   value could not be kept (see the file backing below), with a warning saying why.
// - DeleteKey removes the key with its whole subtree and answers whether it existed; the root is
//   never deleted.
//
// By default the hive lives in memory for the run. File backing: when the environment variable
// ORV_REGISTRY_FILE names a file, the hive is a settings database (SQLite) in that file, opened on
// first use. Every Set, DeleteValue and DeleteKey is one transaction, so several processes using one
// file keep each other's changes, and reads see what other processes have committed. A change waits
// for another writer up to a busy timeout (5 s); when the file stays locked beyond it, or is
// read-only, the change is not stored: it answers false with a warning (nothing changes, not even in
// memory). A path that is not a regular file, a file that is not a settings database (or one of a
// newer schema) is never written: a warning names it and the hive stays in memory for the run. A
// registry file in the old text format is left as it is; its keys are imported once into a new
// database beside it (FORMAT.md). An empty file becomes a new database. The file keeps its mode;
// a symbolic link at the name is written through, never replaced.
// Thread-safe (one lock around the hive). A fork waits for the lock and closes the database first
// (it is opened again on the next use), so that the child never shares the parent's connection; a
// child forked inside a RegBatch cannot be given the file: it keeps its settings in memory, with a
// warning.

#include <vector>

#include "platform/core/CString.h"

namespace zel {

class RegKey {
public:
    explicit RegKey(strptr path);
    // A subkey of `parent`.
    RegKey(const RegKey& parent, strptr subkey);

    const cstring& GetPath() const { return path_; }
    bool ExistsQ() const;

    bool GetString(strptr name, cstring& value) const;
    bool GetInt(strptr name, int& value) const;
    bool GetUnsigned(strptr name, unsigned& value) const;
    bool GetFloat(strptr name, float& value) const;
    bool GetDouble(strptr name, double& value) const;
    bool GetBool(strptr name, bool& value) const;

    bool SetString(strptr name, strptr value);
    bool SetInt(strptr name, int value);
    bool SetUnsigned(strptr name, unsigned value);
    bool SetFloat(strptr name, float value);
    bool SetDouble(strptr name, double value);
    bool SetBool(strptr name, bool value);

    // Overloads by type, for code that reads and writes through one template.
    bool Get(strptr name, cstring& v) const { return GetString(name, v); }
    bool Get(strptr name, int& v) const { return GetInt(name, v); }
    bool Get(strptr name, unsigned& v) const { return GetUnsigned(name, v); }
    bool Get(strptr name, float& v) const { return GetFloat(name, v); }
    bool Get(strptr name, double& v) const { return GetDouble(name, v); }
    bool Get(strptr name, bool& v) const { return GetBool(name, v); }
    bool Set(strptr name, const cstring& v) { return SetString(name, v); }
    bool Set(strptr name, const char* v) { return SetString(name, strptr(v)); }
    bool Set(strptr name, int v) { return SetInt(name, v); }
    bool Set(strptr name, unsigned v) { return SetUnsigned(name, v); }
    bool Set(strptr name, float v) { return SetFloat(name, v); }
    bool Set(strptr name, double v) { return SetDouble(name, v); }
    bool Set(strptr name, bool v) { return SetBool(name, v); }

    // Removes one value; answers whether it existed.
    bool DeleteValue(strptr name);
    // Removes this key and everything below it; answers whether the key existed.
    bool DeleteKey();

    // Names of the direct subkeys and of the values, in order of case-folded name.
    std::vector<cstring> GetSubkeyNames() const;
    std::vector<cstring> GetValueNames() const;

private:
    cstring path_;
};

// A batch of changes: while one lives, the registry changes (of every RegKey) are one transaction of
// the settings database, stored when the outermost batch ends (or at its Commit). Without file
// backing a batch changes nothing. The batch holds the hive's lock: other threads' registry calls
// wait until it ends, so keep it short; create and end it on one thread. A change inside a batch that
// fails is undone alone (it answers false); the others are stored together.
class RegBatch {
public:
    RegBatch();
    ~RegBatch(); // commits; a failure is warned about
    RegBatch(const RegBatch&) = delete;
    RegBatch& operator=(const RegBatch&) = delete;

    // Stores the changes made in the batch and ends it; false, with a warning, when they could not be
    // stored (none of them is then kept). An inner batch answers true and leaves it to the outer one.
    bool Commit();

private:
    bool open_ = true;
};

// Test and host hooks of the hive.
// Empties the hive: without file backing, the memory; with it, the hive leaves the file alone (which
// is not touched) and is an empty in-memory one until ReloadRegistry.
void ClearRegistry();
// Forgets the hive and the backing decision (closing the database); the next use opens
// ORV_REGISTRY_FILE again.
void ReloadRegistry();
// How long a change waits for another process's write, in milliseconds (5000 at start). Setting it
// reloads the hive (as ReloadRegistry), so that it applies from the next use.
void SetRegistryBusyTimeout(int milliseconds);
int GetRegistryBusyTimeout();
// The whole hive as registry text (see FORMAT.md).
cstring DumpRegistry();
// Reads registry text into a hive of its own and writes that back as registry text (the live hive
// is not touched); false, with the reason, when the text is not registry text.
bool RewriteRegistryText(strptr text, cstring& rewritten, cstring& error);

} // namespace zel
