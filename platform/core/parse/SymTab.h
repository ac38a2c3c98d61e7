#pragma once
// `SymTab`: a table of typed variables read from a text, one variable a line: "<type> <name> <value>"
// with the types "int", "float" and "bool" (0 or 1). Empty lines are skipped; the line "end_vars" ends
// the table (the rest of the text is not read). The getters raise ErrorX when the variable is missing
// or has another type; xgetint answers a default for a missing variable instead.
//
// CreateSymTab raises ErrorX (with the line number) for a line that is not a variable: an unknown
// type, a missing name or value, a value that does not read as its type (the whole word), or more than
// three words. Counted (count 0 from CreateSymTab). One thread at a time.

#include <map>
#include <string>

#include "platform/core/CString.h"
#include "platform/core/RefCounted.h"

namespace zel {

class SymTabBase {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    virtual ~SymTabBase() = default;
};

class SymTab final : public RefCounted<SymTabBase> {
public:
    int getint(const char* name) const;
    int xgetint(const char* name, int defaultValue) const;
    float getfloat(const char* name) const;
    bool getbool(const char* name) const;
    int Count() const { return int(vars_.size()); }

private:
    friend SymTab* CreateSymTab(strptr text);
    enum class Type { Int, Float, Bool };
    struct Var {
        Type type;
        double value;
    };
    const Var& Get(const char* name, Type type) const;
    std::map<std::string, Var> vars_;
};

// Reads the table from `text`; a new table with count 0.
SymTab* CreateSymTab(strptr text);

} // namespace zel
