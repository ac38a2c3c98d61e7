/*
 * Turns a text of declarations into a map of typed values and answers typed lookups on it.
 * CreateSymTab fills the map line by line and gives up at the first bad line. Stored values are
 * read through Get, which checks presence and then type. One double holds the value of each type,
 * which keeps a 32-bit int exact.
 */
#include "platform/core/parse/SymTab.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/core/ErrorX.h"

namespace zel {
namespace {

constexpr const char* kEndVars = "end_vars";
constexpr int kWordsPerLine = 3;

struct TypeName {
    const char* name;
    int type;
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

[[noreturn]] void Fail(int lineNo, const std::string& why) {
    throw ErrorX("line " + std::to_string(lineNo) + ": " + why);
}

} // namespace

SymTab* CreateSymTab(strptr text) {
    // Held by a smart pointer so that a throw from Fail frees the half-filled table; release at
    // the end hands it to the caller.
    auto table = std::unique_ptr<SymTab>(new SymTab);
    std::istringstream in{std::string(text.view())};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (w.size() == 1 && w[0] == kEndVars) break;
        if (w.size() != kWordsPerLine) Fail(lineNo, "expected \"<type> <name> <value>\"");
        const std::string& v = w[2];
        const char* first = v.data();
        const char* last = v.data() + v.size();
        SymTab::Var var{};
        if (w[0] == "int") {
            int i = 0;
            auto r = std::from_chars(first, last, i);
            // from_chars stops at the first character that does not fit, so the end check rejects
            // 12x; a value beyond the int range comes back as an error code.
            if (r.ec != std::errc() || r.ptr != last) Fail(lineNo, "not an int: " + v);
            var = {SymTab::Type::Int, double(i)};
        } else if (w[0] == "float") {
            float f = 0;
            auto r = std::from_chars(first, last, f);
            // from_chars also reads inf and nan, hence the extra finite test.
            if (r.ec != std::errc() || r.ptr != last || !std::isfinite(f)) Fail(lineNo, "not a float: " + v);
            var = {SymTab::Type::Float, double(f)};
        } else if (w[0] == "bool") {
            if (v != "0" && v != "1") Fail(lineNo, "not a bool (0 or 1): " + v);
            var = {SymTab::Type::Bool, v == "1" ? 1.0 : 0.0};
        } else {
            Fail(lineNo, "unknown type: " + w[0]);
        }
        // A name given twice keeps the last line's value and type.
        table->vars_[w[1]] = var;
    }
    return table.release();
}

const SymTab::Var& SymTab::Get(const char* name, Type type) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) throw ErrorX(std::string("no variable ") + name);
    if (it->second.type != type) throw ErrorX(std::string("variable of another type: ") + name);
    return it->second;
}

int SymTab::getint(const char* name) const {
    return int(Get(name, Type::Int).value);
}

int SymTab::xgetint(const char* name, int defaultValue) const {
    // Only a missing name gets the default; a name stored as float still raises through getint.
    if (vars_.find(name) == vars_.end()) return defaultValue;
    return getint(name);
}

float SymTab::getfloat(const char* name) const {
    return float(Get(name, Type::Float).value);
}

bool SymTab::getbool(const char* name) const {
    return Get(name, Type::Bool).value != 0.0;
}

} // namespace zel
