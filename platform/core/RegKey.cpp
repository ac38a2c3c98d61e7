#include "platform/core/RegKey.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/core/Warnings.h"

namespace zel {

namespace {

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
    std::map<std::string, Key> keys;     // by case-folded name
    std::map<std::string, Value> values; // by case-folded name
};

std::string Fold(strptr s) {
    std::string out(s.data(), s.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Key path components; empty components (leading, trailing or doubled '\') are ignored.
std::vector<std::string> SplitPath(strptr path) {
    std::vector<std::string> parts;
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

// ---- the file format (see FORMAT.md)

const char kMagic[] = "ORV-REGISTRY\t1";

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '0':
            out += '\0';
            break;
        default:
            return false;
        }
    }
    return true;
}

char TypeLetter(Type t) {
    switch (t) {
    case Type::String:
        return 's';
    case Type::Int:
        return 'i';
    case Type::Unsigned:
        return 'u';
    case Type::Float:
        return 'f';
    case Type::Double:
        return 'd';
    case Type::Bool:
        return 'b';
    }
    return 's';
}

template <class T>
std::string Num(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class T>
bool ParseNum(const std::string& s, T& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string ValueText(const Value& v) {
    switch (v.type) {
    case Type::String:
        return Escape(v.text);
    case Type::Int:
        return Num(int32_t(v.word));
    case Type::Unsigned:
        return Num(v.word);
    case Type::Float:
        return Num(v.f);
    case Type::Double:
        return Num(v.d);
    case Type::Bool:
        return v.word ? "1" : "0";
    }
    return std::string();
}

void WriteKey(std::string& out, const Key& k, const std::string& path) {
    if (!path.empty() || !k.values.empty()) {
        out += "K\t" + Escape(path) + "\n";
        for (const auto& [fold, v] : k.values)
            out +=
                std::string("V\t") + Escape(v.name) + "\t" + TypeLetter(v.type) + "\t" + ValueText(v) + "\n";
    }
    for (const auto& [fold, sub] : k.keys)
        WriteKey(out, sub, path.empty() ? sub.name : path + "\\" + sub.name);
}

// The whole hive below `root` in the file format.
std::string FileText(const Key& root) {
    std::string out = std::string(kMagic) + "\n";
    WriteKey(out, root, std::string());
    return out;
}

// The key at `path` below `root`; with `create`, missing keys are made with the spelling given.
Key* FindKey(Key& root, strptr path, bool create) {
    Key* k = &root;
    for (const std::string& part : SplitPath(path)) {
        std::string fold = Fold(part);
        auto it = k->keys.find(fold);
        if (it == k->keys.end()) {
            if (!create) return nullptr;
            Key& n = k->keys[fold];
            n.name = part;
            k = &n;
        } else {
            k = &it->second;
        }
    }
    return k;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        std::size_t t = line.find('\t', start);
        f.push_back(line.substr(start, t == std::string::npos ? std::string::npos : t - start));
        if (t == std::string::npos) return f;
        start = t + 1;
    }
}

class Hive {
public:
    std::recursive_mutex lock;

    Key& Root() {
        EnsureLoaded();
        return root_;
    }
    void Clear() {
        std::lock_guard<std::recursive_mutex> g(lock);
        root_ = Key();
    }
    void Reload() {
        std::lock_guard<std::recursive_mutex> g(lock);
        root_ = Key();
        loaded_ = false;
        file_.clear();
    }
    // Writes the hive to its file, when it has one; false when that fails.
    bool Persist() {
        if (file_.empty()) return true;
        std::string text = Dump();
        // A fresh name, created exclusively: never write through a file or link that is already there.
        static unsigned counter = 0;
        std::string temp = file_ + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
        std::FILE* f = std::fopen(temp.c_str(), "wbx");
        if (!f) return false;
        bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        ok = std::fclose(f) == 0 && ok;
        std::error_code ec;
        if (!ok) {
            std::filesystem::remove(temp, ec);
            return false;
        }
        std::filesystem::rename(temp, file_, ec);
        if (ec) {
            std::filesystem::remove(temp, ec);
            return false;
        }
        return true;
    }
    std::string Dump() {
        EnsureLoaded();
        return FileText(root_);
    }

private:
    void EnsureLoaded() {
        if (loaded_) return;
        loaded_ = true;
        const char* env = std::getenv("ORV_REGISTRY_FILE");
        if (!env || !*env) return;
        std::string path(env);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            file_ = path; // made on the first change
            return;
        }
        std::string error;
        Key loaded;
        if (Load(path, loaded, error)) {
            root_ = std::move(loaded);
            file_ = path;
            return;
        }
        // Never overwrite a file we could not read: its contents would be lost.
        AddWarning(cstring("Registry file \"") << strptr(path) << "\" cannot be read (" << strptr(error)
                                               << "); settings are kept in memory only",
                   true);
    }

public:
    static bool Load(const std::string& path, Key& root, std::string& error) {
        std::ifstream f(path, std::ios::binary);
        if (!f) {
            error = "cannot open";
            return false;
        }
        return Parse(f, root, error);
    }

    static bool Parse(std::istream& f, Key& root, std::string& error) {
        std::string line;
        int lineNo = 0;
        Key* current = nullptr;
        auto fail = [&](const char* what) {
            error = std::string(what) + " in line " + std::to_string(lineNo);
            return false;
        };
        while (std::getline(f, line)) {
            ++lineNo;
            if (lineNo == 1) {
                if (line != kMagic) return fail("not a registry file");
                continue;
            }
            if (line.empty()) continue;
            std::vector<std::string> fields = SplitTabs(line);
            if (fields[0] == "K" && fields.size() == 2) {
                std::string p;
                if (!Unescape(fields[1], p)) return fail("bad escape");
                current = FindKey(root, p, true);
            } else if (fields[0] == "V" && fields.size() == 4 && current) {
                Value v;
                if (!Unescape(fields[1], v.name) || fields[2].size() != 1) return fail("bad value line");
                const std::string& t = fields[3];
                bool ok = true;
                switch (fields[2][0]) {
                case 's':
                    v.type = Type::String;
                    ok = Unescape(t, v.text);
                    break;
                case 'i': {
                    int32_t i = 0;
                    v.type = Type::Int;
                    ok = ParseNum(t, i);
                    v.word = uint32_t(i);
                    break;
                }
                case 'u':
                    v.type = Type::Unsigned;
                    ok = ParseNum(t, v.word);
                    break;
                case 'f':
                    v.type = Type::Float;
                    ok = ParseNum(t, v.f);
                    break;
                case 'd':
                    v.type = Type::Double;
                    ok = ParseNum(t, v.d);
                    break;
                case 'b':
                    v.type = Type::Bool;
                    ok = t == "0" || t == "1";
                    v.word = t == "1";
                    break;
                default:
                    ok = false;
                }
                if (!ok) return fail("bad value");
                current->values[Fold(v.name)] = v;
            } else {
                return fail("unknown line");
            }
        }
        if (lineNo == 0) return fail("empty file");
        return true;
    }

private:
    Key root_;
    bool loaded_ = false;
    std::string file_;
};

Hive& TheHive() {
    static Hive* h = new Hive; // never destroyed: settings may be read during exit
    return *h;
}

Key* FindKey(strptr path, bool create) {
    return FindKey(TheHive().Root(), path, create);
}

const Value* FindValue(strptr path, strptr name) {
    Key* k = FindKey(path, false);
    if (!k) return nullptr;
    auto it = k->values.find(Fold(name));
    return it == k->values.end() ? nullptr : &it->second;
}

bool Store(strptr path, strptr name, Value v) {
    Hive& h = TheHive();
    std::lock_guard<std::recursive_mutex> g(h.lock);
    Key* k = FindKey(path, true);
    std::string fold = Fold(name);
    auto it = k->values.find(fold);
    v.name = it == k->values.end() ? std::string(name.data(), name.size()) : it->second.name;
    k->values[fold] = std::move(v);
    return h.Persist();
}

Value Word(Type t, uint32_t w) {
    Value v;
    v.type = t;
    v.word = w;
    return v;
}

bool IsWord(Type t) {
    return t == Type::Int || t == Type::Unsigned || t == Type::Bool;
}

} // namespace

RegKey::RegKey(strptr path) : path_(path) {}

RegKey::RegKey(const RegKey& parent, strptr subkey) : path_(parent.path_) {
    path_ << "\\" << subkey;
}

bool RegKey::ExistsQ() const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    return FindKey(path_, false) != nullptr;
}

bool RegKey::GetString(strptr name, cstring& value) const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    const Value* v = FindValue(path_, name);
    if (!v || v->type != Type::String) return false;
    value = cstring(strptr(v->text));
    return true;
}

bool RegKey::GetInt(strptr name, int& value) const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    const Value* v = FindValue(path_, name);
    if (!v || !IsWord(v->type)) return false;
    value = int(int32_t(v->word));
    return true;
}

bool RegKey::GetUnsigned(strptr name, unsigned& value) const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    const Value* v = FindValue(path_, name);
    if (!v || !IsWord(v->type)) return false;
    value = v->word;
    return true;
}

bool RegKey::GetFloat(strptr name, float& value) const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    const Value* v = FindValue(path_, name);
    if (!v || (v->type != Type::Float && v->type != Type::Double)) return false;
    value = v->type == Type::Float ? v->f : float(v->d);
    return true;
}

bool RegKey::GetDouble(strptr name, double& value) const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    const Value* v = FindValue(path_, name);
    if (!v || (v->type != Type::Float && v->type != Type::Double)) return false;
    value = v->type == Type::Double ? v->d : double(v->f);
    return true;
}

bool RegKey::GetBool(strptr name, bool& value) const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    const Value* v = FindValue(path_, name);
    if (!v || !IsWord(v->type)) return false;
    value = v->word != 0;
    return true;
}

bool RegKey::SetString(strptr name, strptr value) {
    Value v;
    v.type = Type::String;
    v.text.assign(value.data(), value.size());
    return Store(path_, name, std::move(v));
}

bool RegKey::SetInt(strptr name, int value) {
    return Store(path_, name, Word(Type::Int, uint32_t(value)));
}

bool RegKey::SetUnsigned(strptr name, unsigned value) {
    return Store(path_, name, Word(Type::Unsigned, value));
}

bool RegKey::SetFloat(strptr name, float value) {
    Value v;
    v.type = Type::Float;
    v.f = value;
    return Store(path_, name, std::move(v));
}

bool RegKey::SetDouble(strptr name, double value) {
    Value v;
    v.type = Type::Double;
    v.d = value;
    return Store(path_, name, std::move(v));
}

bool RegKey::SetBool(strptr name, bool value) {
    return Store(path_, name, Word(Type::Bool, value ? 1 : 0));
}

bool RegKey::DeleteValue(strptr name) {
    Hive& h = TheHive();
    std::lock_guard<std::recursive_mutex> g(h.lock);
    Key* k = FindKey(path_, false);
    if (!k || k->values.erase(Fold(name)) == 0) return false;
    h.Persist();
    return true;
}

bool RegKey::DeleteKey() {
    Hive& h = TheHive();
    std::lock_guard<std::recursive_mutex> g(h.lock);
    std::vector<std::string> parts = SplitPath(path_);
    // The root is not a key one can delete: that would wipe every setting.
    if (parts.empty()) return false;
    Key* parent = &h.Root();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = parent->keys.find(Fold(parts[i]));
        if (it == parent->keys.end()) return false;
        parent = &it->second;
    }
    if (parent->keys.erase(Fold(parts.back())) == 0) return false;
    h.Persist();
    return true;
}

std::vector<cstring> RegKey::GetSubkeyNames() const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    std::vector<cstring> names;
    if (Key* k = FindKey(path_, false))
        for (const auto& [fold, sub] : k->keys)
            names.emplace_back(strptr(sub.name));
    return names;
}

std::vector<cstring> RegKey::GetValueNames() const {
    std::lock_guard<std::recursive_mutex> g(TheHive().lock);
    std::vector<cstring> names;
    if (Key* k = FindKey(path_, false))
        for (const auto& [fold, v] : k->values)
            names.emplace_back(strptr(v.name));
    return names;
}

void ClearRegistry() {
    TheHive().Clear();
}

void ReloadRegistry() {
    TheHive().Reload();
}

bool RewriteRegistryText(strptr text, cstring& rewritten, cstring& error) {
    std::istringstream in(std::string(text.data(), text.size()));
    Key root;
    std::string why;
    if (!Hive::Parse(in, root, why)) {
        error = cstring(strptr(why));
        return false;
    }
    rewritten = cstring(strptr(FileText(root)));
    return true;
}

cstring DumpRegistry() {
    Hive& h = TheHive();
    std::lock_guard<std::recursive_mutex> g(h.lock);
    return cstring(strptr(h.Dump()));
}

} // namespace zel
