/*
 * Holds the whole registry in memory as one tree of keys, so its contents last as long as the
 * store does unless a caller saves a Snapshot. Lookups walk the tree with FindKey and create
 * nothing; StoreValue is the one call that makes missing keys. The maps are indexed by folded
 * name, while the name lists give the spelling kept in each item.
 */
#include "platform/core/RegistryStore.h"

namespace zel::registry {

namespace {

class MemoryStore : public RegistryStore {
public:
    explicit MemoryStore(Key root) : root_(std::move(root)) {}

    bool KeyExists(const KeyPath& key) override { return FindKey(root_, key, false) != nullptr; }

    bool FindValue(const KeyPath& key, const std::string& name, Value& out) override {
        Key* k = FindKey(root_, key, false);
        if (!k) return false;
        auto it = k->values.find(Fold(name));
        if (it == k->values.end()) return false;
        out = it->second;
        return true;
    }

    bool StoreValue(const KeyPath& key, const Value& v) override {
        Key* k = FindKey(root_, key, true);
        std::string fold = Fold(v.name);
        auto it = k->values.find(fold);
        Value stored = v;
        // The new value takes over the first spelling before it replaces the old one: after
        // "Width", a store to "WIDTH" changes type and data, but ValueNames still answers "Width".
        if (it != k->values.end()) stored.name = it->second.name;
        k->values[fold] = std::move(stored);
        return true;
    }

    bool RemoveValue(const KeyPath& key, const std::string& name) override {
        Key* k = FindKey(root_, key, false);
        return k && k->values.erase(Fold(name)) != 0;
    }

    bool RemoveKey(const KeyPath& key) override {
        // The root has no parent to be erased from, and end() - 1 needs a non-empty path. Erasing
        // a key from its parent's map destroys the whole subtree with it.
        if (key.empty()) return false;
        KeyPath parentPath(key.begin(), key.end() - 1);
        Key* parent = FindKey(root_, parentPath, false);
        return parent && parent->keys.erase(Fold(key.back())) != 0;
    }

    std::vector<std::string> SubkeyNames(const KeyPath& key) override {
        std::vector<std::string> names;
        if (Key* k = FindKey(root_, key, false))
            for (const auto& [fold, sub] : k->keys)
                names.push_back(sub.name);
        return names;
    }

    std::vector<std::string> ValueNames(const KeyPath& key) override {
        std::vector<std::string> names;
        if (Key* k = FindKey(root_, key, false))
            for (const auto& [fold, v] : k->values)
                names.push_back(v.name);
        return names;
    }

    Key Snapshot() override { return root_; }

private:
    Key root_;
};

} // namespace

std::unique_ptr<RegistryStore> MakeMemoryStore(Key root) {
    return std::make_unique<MemoryStore>(std::move(root));
}

} // namespace zel::registry
