#pragma once
// Registry keys under HKEY_CURRENT_USER, over the stand-in's in-memory hive.
//
// A RegKey names a key path ("Software\\Maker\\App\\View", '\\' between names); the key need not
// exist. Key and value names are compared without regard to ASCII case; the spelling first used is
// kept. Values are typed: string, int (32-bit), unsigned (32-bit), float, double, bool.
// - Get... answers true and fills the variable when the value exists with a fitting type; otherwise
//   it answers false and leaves the variable as it was. Fitting: int, unsigned and bool read one
//   another's values (as on Windows, where all three are 32-bit words); float and double read each
//   other's; strings read only strings.
// - Set... creates the key (and its parents) and stores the value; it answers false only when the
//   value could not be kept (see the file backing below); the in-memory value is set either way.
// - DeleteKey removes the key with its whole subtree and answers whether it existed.
//
// File backing: when the environment variable ORV_REGISTRY_FILE names a file, the hive is loaded
// from it on first use and written after each change: to a new temporary file beside it (created
// exclusively), then renamed over it, so that the file is always whole. A file that cannot be read
// as a registry file is left untouched: a warning says so and the hive stays in memory only. The
// format is in FORMAT.md.
// Thread-safe (one lock around the hive).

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

// Test and host hooks of the hive.
// Empties the hive in memory (the backing file is not touched).
void ClearRegistry();
// Forgets the hive and the backing decision; the next use loads again from ORV_REGISTRY_FILE.
void ReloadRegistry();
// The whole hive as text in the file format (see FORMAT.md).
cstring DumpRegistry();
// Reads registry-file text into a hive of its own and writes that back in the file format (the
// live hive is not touched); false, with the reason, when the text is not a registry file.
bool RewriteRegistryText(strptr text, cstring& rewritten, cstring& error);

} // namespace zel
