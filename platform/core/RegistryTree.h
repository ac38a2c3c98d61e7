#pragma once
// The registry's typed values and its in-memory key tree (private to the registry code).
//
// Names are compared after Fold (ASCII letters to lower case, nothing else changed); a key or value
// keeps the spelling it was first given. A key path is a list of names (SplitPath drops the empty
// names of leading, trailing or doubled '\'); the empty list is the root.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/CString.h"

namespace zel::registry {

enum class Type { String, Int, Unsigned, Float, Double, Bool };

struct Value {
    std::string name; // spelling as first set
    Type type = Type::String;
    std::string text;
    uint32_t word = 0; // Int, Unsigned, Bool
    float f = 0;
    double d = 0;
};

struct Key {
    std::string name;
    std::map<std::string, Key> keys;     // by folded name
    std::map<std::string, Value> values; // by folded name
};

using KeyPath = std::vector<std::string>;

std::string Fold(strptr s);
KeyPath SplitPath(strptr path);
// The names joined with '\'.
std::string JoinPath(const KeyPath& path);

// The key at `path` below `root`; with `create`, missing keys are made with the spelling given;
// null when it is missing and not created.
Key* FindKey(Key& root, const KeyPath& path, bool create);

// Int, Unsigned and Bool are 32-bit words that read one another.
bool IsWord(Type t);
Value Word(Type t, uint32_t w);

} // namespace zel::registry
