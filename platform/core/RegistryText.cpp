/*
 * Turns a key tree into lines of text and back. WriteKey walks the tree depth first and writes a K
 * line with the full path of a key, then a V line for each of its values; ParseRegistryText reads
 * the lines in order, and the latest K line decides where the V lines after it go. Escaping keeps
 * raw tabs and line ends out of names and strings, so the reader can split on them without looking
 * inside.
 */
#include "platform/core/RegistryText.h"

#include <charconv>
#include <system_error>

namespace zel::registry {

const char kTextMagic[] = "ORV-REGISTRY\t1";

namespace {

// Escapes in names and string values: a table of (character, letter after the backslash).
struct EscapeRule {
    char plain;
    char letter;
};
// The backslash needs its own entry because it introduces an escape. WriteKey passes whole paths
// through this table, so the key path A\B is written as A\\B, and Unescape gives A\B back for
// SplitPath.
constexpr EscapeRule kEscapes[] = {{'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}, {'\0', '0'}};

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        bool escaped = false;
        for (const EscapeRule& e : kEscapes)
            if (c == e.plain) {
                out += '\\';
                out += e.letter;
                escaped = true;
                break;
            }
        if (!escaped) out += c;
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
        // A backslash at the very end has no letter after it and fails, as does a letter that the
        // table lacks.
        if (++i >= s.size()) return false;
        bool known = false;
        for (const EscapeRule& e : kEscapes)
            if (s[i] == e.letter) {
                out += e.plain;
                known = true;
                break;
            }
        if (!known) return false;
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
    // Without a precision, to_chars writes the shortest digits that read back as the same float or
    // double, far fewer than 64 characters.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class T>
bool ParseNum(const std::string& s, T& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole field: for 12x parsing stops at x, short of the end, and the
    // field is refused. A number out of range fails through r.ec.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string ValueText(const Value& v) {
    switch (v.type) {
    case Type::String:
        return Escape(v.text);
    case Type::Int:
        // Int shares the unsigned word, so the cast brings the sign back: 4294967295 is written as
        // -1.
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
    // An empty key still gets its K line so that it survives a round trip; the root is left out
    // when it has no values, since it exists anyway.
    if (!path.empty() || !k.values.empty()) {
        out += "K\t" + Escape(path) + "\n";
        for (const auto& [fold, v] : k.values)
            out +=
                std::string("V\t") + Escape(v.name) + "\t" + TypeLetter(v.type) + "\t" + ValueText(v) + "\n";
    }
    for (const auto& [fold, sub] : k.keys)
        WriteKey(out, sub, path.empty() ? sub.name : path + "\\" + sub.name);
}

// Gives at least one field even for an empty line, so fields[0] exists; two tabs in a row give an
// empty field between them.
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

// The value of a `V` line's type letter and text; false when they do not fit.
bool ParseValue(char letter, const std::string& t, Value& v) {
    switch (letter) {
    case 's':
        v.type = Type::String;
        return Unescape(t, v.text);
    case 'i': {
        int32_t i = 0;
        v.type = Type::Int;
        bool ok = ParseNum(t, i);
        v.word = uint32_t(i);
        return ok;
    }
    case 'u':
        v.type = Type::Unsigned;
        return ParseNum(t, v.word);
    case 'f':
        v.type = Type::Float;
        return ParseNum(t, v.f);
    case 'd':
        v.type = Type::Double;
        return ParseNum(t, v.d);
    case 'b':
        v.type = Type::Bool;
        v.word = t == "1";
        return t == "0" || t == "1";
    default:
        return false;
    }
}

} // namespace

std::string RegistryText(const Key& root) {
    std::string out = std::string(kTextMagic) + "\n";
    WriteKey(out, root, std::string());
    return out;
}

bool ParseRegistryText(const std::string& text, Key& root, std::string& error) {
    int lineNo = 0;
    // Points into the tree while more keys are added, which works because std::map does not move
    // its elements. It is null until the first K line, so a V line before that is an unknown line.
    Key* current = nullptr;
    auto fail = [&](const char* what) {
        error = std::string(what) + " in line " + std::to_string(lineNo);
        return false;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lineNo;
        std::size_t end = text.find('\n', pos);
        // A file cut short ends inside its last line: never take the cut value.
        if (end == std::string::npos) return fail("line without its line end (cut short)");
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (lineNo == 1) {
            if (line != kTextMagic) return fail("not a registry file");
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::string> fields = SplitTabs(line);
        if (fields[0] == "K" && fields.size() == 2) {
            std::string p;
            if (!Unescape(fields[1], p)) return fail("bad escape");
            current = FindKey(root, SplitPath(p), true);
        } else if (fields[0] == "V" && fields.size() == 4 && current) {
            Value v;
            if (!Unescape(fields[1], v.name) || fields[2].size() != 1) return fail("bad value line");
            if (!ParseValue(fields[2][0], fields[3], v)) return fail("bad value");
            // When a name comes twice under one key, in whatever case, the later line's value and
            // spelling win.
            current->values[Fold(v.name)] = v;
        } else {
            return fail("unknown line");
        }
    }
    if (lineNo == 0) return fail("empty file");
    return true;
}

} // namespace zel::registry
