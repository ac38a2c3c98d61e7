/*
 * Basic operations on the key tree: names are folded for lookup, paths are cut into names, and
 * FindKey goes down the maps one name at a time from the root, making missing keys on request.
 */
#include "platform/core/RegistryTree.h"

namespace zel::registry {

std::string Fold(strptr s) {
    std::string out(s.data(), s.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

KeyPath SplitPath(strptr path) {
    KeyPath parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string JoinPath(const KeyPath& path) {
    std::string out;
    for (const std::string& part : path) {
        if (!out.empty()) out += '\\';
        out += part;
    }
    return out;
}

Key* FindKey(Key& root, const KeyPath& path, bool create) {
    Key* k = &root;
    for (const std::string& part : path) {
        std::string fold = Fold(part);
        auto it = k->keys.find(fold);
        if (it == k->keys.end()) {
            if (!create) return nullptr;
            // The map is indexed by the folded name, while the key itself keeps the spelling of
            // the path that made it.
            Key& n = k->keys[fold];
            n.name = part;
            k = &n;
        } else {
            k = &it->second;
        }
    }
    return k;
}

bool IsWord(Type t) {
    return t == Type::Int || t == Type::Unsigned || t == Type::Bool;
}

Value Word(Type t, uint32_t w) {
    Value v;
    v.type = t;
    v.word = w;
    return v;
}

} // namespace zel::registry
