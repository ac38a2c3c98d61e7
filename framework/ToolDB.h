#pragma once
// ToolDB: reads a module's tool database, the small text language in which a tool module declares
// its commands, into the command registry (CmdNames.h).
//
//   // comments as in C++
//   Edit = "{GUID}";                    a module variable; a GUID text also makes "Edit" an alias of
//                                       that module GUID in the module's namespaces
//   Category "Edit" { ... }             nested category path ("/Edit") for the commands inside
//   Command ID_OPEN { name = "Open"; tooltip = "Open a " + "file"; }
//   Command "Save" { tooltip = "..."; } a command named by its name (its id made or found)
//   Command 5 = Edit::"Paste";          a command that stands for another module's command
//   LargeButtons { 32771, 1; }          entries of the large-buttons map
//
// The module's resource.h symbols (its text resource 200) are read first and can stand for
// numbers. An error inside a command body becomes a warning with its line and command and reading
// goes on; any other error ends the reading with a warning (flag false). Every error text starts
// with the module's file name and " tool database: ".

#include "framework/ResourceH.h"
#include "platform/core/CString.h"
#include "platform/core/Maps.h"

struct CmdInfo;

namespace zel {

class OrvModule;
class TokenParser;

// A scope of variables, searched outwards through its parents. "Raises" below means ErrorX with the
// message as given, thrown through the parser's ErrorAt where a parser is at hand.
class Namespace {
public:
    struct Var {
        cstring text;      // the value of a string (empty for a number)
        double number = 0; // the value of a number
        bool is_string = false;
    };

    explicit Namespace(Namespace* parent = nullptr) : parent_(parent), vars_(true) {}
    Namespace(const Namespace&) = delete;
    Namespace& operator=(const Namespace&) = delete;

    // The variable in this scope or, failing that, in the nearest parent that has it; null if none.
    Var* FindVar(const strptr& name);
    static Var* FindVar(Namespace* scope, const strptr& name);
    // The text of the variable found by FindVar; raises "Variable NAME not found" when none.
    cstring GetStringX(const strptr& name);
    // Reads one value: a number, a string (any token but an identifier counts as its text) or a
    // variable (a copy of it); raises "Unknown variable NAME".
    void ReadVar(TokenParser& p, Var& out);
    // Reads "name = value ("+" string)* ;" into this scope; raises "Symbol NAME already exists"
    // when the scope has the name, "String expected" for a "+" that is not followed by a string.
    void ReadExpr(TokenParser& p, cstring& name, Var& out);
    // Reads assignments up to "}" (withBraces: the block is "{ ... }") or the end of the text.
    void Read(TokenParser& p, bool withBraces);
    // Forgets this scope's variables.
    void Flush() { vars_.Flush(); }

    StrMap<Var>& Vars() { return vars_; }
    Namespace* Parent() const { return parent_; }

private:
    Namespace* parent_;
    StrMap<Var> vars_;
};

// A new parser for the tool-database language; the caller owns it (delete).
TokenParser* CreateNamespaceParser();

class ToolDB {
public:
    ToolDB();
    ~ToolDB();
    ToolDB(const ToolDB&) = delete;
    ToolDB& operator=(const ToolDB&) = delete;

    // Reads the tool database `text` of module `module` (which the DLL manager must know: without
    // a DLL manager, the module or a text nothing is done). Problems are reported as warnings.
    void Read(int module, strptr text);
    // Reads a value into `out`: a number (rounded; "Integer out of range" outside the int range)
    // answers true; a string warns "Integer expected", sets -1 and answers false.
    bool ReadInt(TokenParser& p, Namespace& ns, int& out);

    ResourceH& GetResourceSymbols() { return symbols_; }
    IntMap<int>& GetLargeButtons() { return largeButtons_; }
    Namespace& GetNamespace() { return ns_; }
    int GetModule() const { return module_; }

private:
    // ---- Stages of Read ----
    void ReadSymbols(OrvModule& mod);
    void ReadEntries(TokenParser& p, Namespace& commandScope, OrvModule& mod);
    void ReadLargeButtons(TokenParser& p);
    void ReadDefinition(TokenParser& p, OrvModule& mod);
    void ReadCommand(TokenParser& p, Namespace& scope, const cstring& category);
    void InitCommandX(TokenParser& p, CmdInfo& info, StrMap<Namespace::Var>& vars);
    // The key's variable in `vars` (this scope only), null when absent; raises "KEY must be a
    // string" for a number.
    Namespace::Var* GetStr(TokenParser& p, StrMap<Namespace::Var>& vars, const char* key);

    ResourceH symbols_;
    IntMap<int> largeButtons_;
    Namespace ns_;
    int module_ = 0;
};

} // namespace zel
