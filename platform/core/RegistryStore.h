#pragma once
// Where the registry keeps its keys and values (private to the registry code): the in-memory tree or
// a settings database. The caller (RegKey.cpp) serialises every call under the registry's lock.
//
// Names are compared after Fold; a key or value keeps its first spelling. Key paths are lists of
// names; the empty path is the root, which always exists and is never removed.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RegistryTree.h"

namespace zel::registry {

class RegistryStore {
public:
    virtual ~RegistryStore() = default;

    virtual bool KeyExists(const KeyPath& key) = 0;
    // Fills `out` when the value exists; false (and `out` as it was) otherwise.
    virtual bool FindValue(const KeyPath& key, const std::string& name, Value& out) = 0;
    // Stores `v` under `key` (made with its parents when missing); a value that exists keeps the
    // spelling of its name. False, with a warning, when the value could not be stored.
    virtual bool StoreValue(const KeyPath& key, const Value& v) = 0;
    // Answer whether the value (the key with its subtree) existed and is now gone.
    virtual bool RemoveValue(const KeyPath& key, const std::string& name) = 0;
    virtual bool RemoveKey(const KeyPath& key) = 0; // key is not the root
    // Spellings of the direct subkeys and of the values, in order of folded name.
    virtual std::vector<std::string> SubkeyNames(const KeyPath& key) = 0;
    virtual std::vector<std::string> ValueNames(const KeyPath& key) = 0;
    // Everything, as a tree.
    virtual Key Snapshot() = 0;

    // A batch makes the changes between BeginBatch and EndBatch one transaction where the store has
    // transactions (calls do not nest; the caller counts). EndBatch answers whether they were stored.
    virtual void BeginBatch() {}
    virtual bool EndBatch() { return true; }
};

// The in-memory tree, optionally starting from a given one.
std::unique_ptr<RegistryStore> MakeMemoryStore(Key root = Key());

} // namespace zel::registry
