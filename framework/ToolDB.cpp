/*
 * Turns a module's tool database text into command records, large-button pairs and module
 * variables. Read loads the resource symbols into ns_, then ReadEntries walks the text and hands
 * each entry to its own reader. Command bodies are read into a separate scope whose parent is ns_,
 * so they can use module variables without adding to them. Errors travel as ErrorX: ReadCommand
 * catches those of a command's body and goes on, while the others unwind to Read and end the
 * reading.
 */
#include "framework/ToolDB.h"

#include "framework/CmdNames.h"
#include "framework/DllMgr.h"
#include "framework/HostRegistries.h"
#include "framework/QNamespaces.h"
#include "framework/ToolFactory.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Timers.h"
#include "platform/core/Warnings.h"
#include "platform/core/parse/TokenParser.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zel {

namespace {

enum Keyword { KW_CATEGORY, KW_COMMAND, KW_LARGE_BUTTONS };

// Rounds to the nearest integer; numbers beyond the int range are an error, not a conversion.
int RoundToInt(TokenParser& p, double v) {
    // The test is negated so that NaN, which fails every comparison, is refused too. The half
    // steps match lround: 2147483647.4 still rounds to the largest int, while 2147483647.5 would
    // round past it and is an error.
    if (!(v > double(std::numeric_limits<int>::min()) - 0.5 &&
          v < double(std::numeric_limits<int>::max()) + 0.5))
        p.ErrorAt("Integer out of range");
    return int(std::lround(v));
}

// The category path `path` joined with `name`: one "/" between them.
cstring JoinCategory(const cstring& path, const cstring& name) {
    // Slashes at the end of the path and at the start of the name are dropped first. "/" with
    // "Edit" gives "/Edit", and "/Edit" with "/View" gives "/Edit/View".
    int end = path.Length();
    while (end > 0 && path[size_t(end - 1)] == '/')
        --end;
    int start = 0;
    while (start < name.Length() && name[size_t(start)] == '/')
        ++start;
    cstring joined = path.Mid(0, end);
    joined << "/" << name.Mid(start);
    return joined;
}

// A GUID list: GUID texts separated by ";", none after the last.
void ReadGuidList(TokenParser& p, const char* listName, const cstring& text, TAry<GUID>& list) {
    strptr rest = text.view();
    // Each round takes the text up to the next ";" and the last round takes what remains. Items
    // ahead of an invalid one are already in the list when the error is raised.
    for (;;) {
        int cut = rest.Find(";");
        strptr item = cut < 0 ? rest : strptr(rest.data(), size_t(cut));
        GUID guid;
        if (!ParseGuid(item, guid)) {
            cstring message("Invalid GUID in ");
            message << listName << " list";
            p.ErrorAt(message);
        }
        list.Add(guid);
        if (cut < 0) return;
        rest = strptr(rest.data() + cut + 1, rest.size() - size_t(cut) - 1);
    }
}

// Goes on with the next token, but never past the block's end.
void SkipToken(TokenParser& p) {
    if (!p.IsOp("}") && !p.EndQ()) p.Next();
}

// Skips to the "}" that closes the body being read and past it.
void SkipBody(TokenParser& p) {
    try {
        // The body's own "{" has been read already, so the depth starts at 1. In "x { y } }" it
        // goes to 2, back to 1, and reaches 0 at the last brace.
        for (int depth = 1; !p.EndQ(); p.Next()) {
            if (p.IsOp("{"))
                ++depth;
            else if (p.IsOp("}") && --depth == 0) {
                p.Next();
                return;
            }
        }
    } catch (const ErrorX&) {
        // A tokenizer error leaves the parser at the end: the reading ends there.
    }
}

cstring FileNameWithoutFolders(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cstring(cut == std::string::npos ? path : path.substr(cut + 1));
}

} // namespace

// --- Namespace ---------------------------------------------------------------------------------

Namespace::Var* Namespace::FindVar(const strptr& name) {
    return FindVar(this, name);
}

Namespace::Var* Namespace::FindVar(Namespace* scope, const strptr& name) {
    // The innermost scope is asked first, so a variable there hides one of the same name further
    // out.
    for (; scope; scope = scope->parent_)
        if (Var* v = scope->vars_.Find(name)) return v;
    return nullptr;
}

cstring Namespace::GetStringX(const strptr& name) {
    Var* v = FindVar(name);
    if (!v) {
        cstring message("Variable ");
        message << name << " not found";
        throw ErrorX(message);
    }
    return v->text;
}

void Namespace::ReadVar(TokenParser& p, Var& out) {
    if (p.EndQ()) p.ErrorAt("Value expected");
    if (!p.IdentQ()) {
        out.is_string = !p.NumberQ();
        out.number = p.NumberQ() ? p.Number() : 0;
        out.text = p.NumberQ() ? cstring() : p.TokenText();
        p.Next();
        return;
    }
    Var* v = FindVar(p.TokenText());
    if (!v) {
        cstring message("Unknown variable ");
        message << p.TokenText();
        p.ErrorAt(message);
    }
    // This is a copy, so a "+" that follows in ReadExpr extends the new value and leaves the named
    // variable unchanged.
    out = *v;
    p.Next();
}

void Namespace::ReadExpr(TokenParser& p, cstring& name, Var& out) {
    name = p.ReadIdent();
    p.Expect("=");
    ReadVar(p, out);
    // Only strings can be joined. After a number the loop is not entered, so "x = 5 + 3;" fails at
    // the "+" where ";" is expected.
    while (out.is_string && p.IsOp("+")) {
        p.Next();
        Var more;
        ReadVar(p, more);
        if (!more.is_string) p.ErrorAt("String expected");
        out.text << more.text;
    }
    p.Expect(";");
    // Only this scope is checked, not its parents: a command body may reuse the name of a module
    // variable, but may not give the same key twice.
    if (vars_.Find(name)) {
        cstring message("Symbol ");
        message << name << " already exists";
        p.ErrorAt(message);
    }
    vars_.Add(name, out);
}

void Namespace::Read(TokenParser& p, bool withBraces) {
    if (withBraces) p.Expect("{");
    while (withBraces ? !p.IsOp("}") : !p.EndQ()) {
        // The text ended inside the block, so this Expect cannot succeed and raises the error for
        // the missing brace.
        if (p.EndQ()) p.Expect("}");
        cstring name;
        Var value;
        ReadExpr(p, name, value);
    }
    if (withBraces) p.Next();
}

TokenParser* CreateNamespaceParser() {
    return new TokenParser({"::", "{", "}", ",", "=", ";", "-", "+"}, ParserBase::kCppComments, false);
}

// --- ToolDB ------------------------------------------------------------------------------------

ToolDB::ToolDB() = default;
ToolDB::~ToolDB() = default;

bool ToolDB::ReadInt(TokenParser& p, Namespace& ns, int& out) {
    Namespace::Var v;
    ns.ReadVar(p, v);
    if (v.is_string) {
        AddWarning("Integer expected", true);
        out = -1;
        return false;
    }
    out = RoundToInt(p, v.number);
    return true;
}

// The module's resource.h symbols (its text resource 200) become variables of the module scope.
void ToolDB::ReadSymbols(OrvModule& mod) {
    // The symbols enter the module scope before the text is read. A definition in the text that
    // reuses a symbol's name is therefore refused by ReadExpr as already existing.
    symbols_.Read(TextResourceToString(mod.GetInstance(), 200));
    StrMap<Namespace::Var>& vars = ns_.Vars();
    vars.Reserve(vars.Count() + symbols_.GetSymbols().Count());
    for (StrMap<int>::Iter it(symbols_.GetSymbols()); it; ++it) {
        Namespace::Var v;
        v.number = double(it.GetValue());
        vars.Add(it.GetKey(), v);
    }
}

// "{ first, second; ... }" after LargeButtons: pairs of the large-buttons map. A text instead of a
// number is warned about and skipped with the token after it; its pair is dropped.
void ToolDB::ReadLargeButtons(TokenParser& p) {
    // ReadVar has already moved past the text when the warning is given, so SkipToken drops the
    // separator behind it. In "3, "a"; 5, 6;" the second value fails, its ";" is skipped, and only
    // the pair 5, 6 is stored.
    auto readNumber = [&](Namespace::Var& v) {
        ns_.ReadVar(p, v);
        if (!v.is_string) return true;
        AddWarning("Integer expected", true);
        SkipToken(p);
        return false;
    };
    p.Expect("{");
    // The loop needs no test for the end of the text, because ReadVar raises "Value expected"
    // there.
    while (!p.IsOp("}")) {
        Namespace::Var first, second;
        if (!readNumber(first)) continue;
        p.Expect(",");
        if (!readNumber(second)) continue; // the pair is dropped with its ";"
        p.Expect(";");
        largeButtons_.Add(RoundToInt(p, first.number), RoundToInt(p, second.number));
    }
    p.Next();
}

// A module variable "name = value;"; a GUID text also makes the name an alias of that module GUID
// in the module's namespaces.
void ToolDB::ReadDefinition(TokenParser& p, OrvModule& mod) {
    cstring name;
    Namespace::Var value;
    ns_.ReadExpr(p, name, value);
    GUID guid;
    // ReadExpr has stored the variable by now, whatever its value. The alias is an addition for
    // texts that parse as a GUID.
    if (value.is_string && ParseGuid(value.text, guid)) {
        if (QNamespaces* ns = mod.GetNamespaces()) ns->AddGUID(name, guid);
    }
}

// The entries of the database up to the end of the text: categories (nested, closed by "}"),
// commands, the large-buttons map, empty statements and definitions.
void ToolDB::ReadEntries(TokenParser& p, Namespace& commandScope, OrvModule& mod) {
    cstring path("/");
    std::vector<cstring> stack; // the paths of the enclosing categories
    while (!p.EndQ()) {
        // Keywords are tested before definitions, so a top-level entry that starts with one of
        // them is not read as a variable. Each `continue` goes on with the while loop; only other
        // tokens reach the tests below.
        switch (p.FindKeyword({"Category", "Command", "LargeButtons"})) {
        case KW_CATEGORY: {
            p.Next();
            cstring name = p.ReadString();
            // The current path is saved before it is extended, and the matching "}" restores it.
            // Inside Edit and then View the path is "/Edit/View" and the stack holds "/" and
            // "/Edit".
            stack.push_back(path);
            path = JoinCategory(path, name);
            p.Expect("{");
            continue;
        }
        case KW_COMMAND:
            p.Next();
            ReadCommand(p, commandScope, path);
            continue;
        case KW_LARGE_BUTTONS:
            p.Next();
            ReadLargeButtons(p);
            continue;
        default:
            break;
        }
        if (p.IsOp("}")) {
            p.Next();
            if (stack.empty()) p.ErrorAt("Unexpected }");
            path = stack.back();
            stack.pop_back();
        } else if (p.IsOp(";")) {
            p.Next();
        } else {
            ReadDefinition(p, mod);
        }
    }
}

void ToolDB::Read(int module, strptr text) {
    ReportMemChange memory("");
    // Set before the early return, so GetModule answers the number even when nothing is read.
    module_ = module;
    IOrvDllMgr* mgr = GetDllMgr();
    OrvModule* mod = mgr ? mgr->GetModule(module) : nullptr;
    if (text.EmptyQ() || !mod) return;
    cstring prefix = FileNameWithoutFolders(GetModuleFileName(mod->GetInstance()));
    prefix << " tool database: ";
    TempErrorPrefix errors(prefix);
    try {
        RealTimer timer("Parsing Resource.h");
        GetCmdNames();
        ReadSymbols(*mod);
        std::unique_ptr<TokenParser> p(CreateNamespaceParser());
        p->Start(text);
        // One scope serves all commands; ReadCommand empties it at the start of each.
        Namespace commandScope(&ns_);
        timer.Again("Reading Tool Database");
        ReadEntries(*p, commandScope, *mod);
    } catch (const ErrorX& e) {
        // Commands and variables read before the error stay registered.
        AddWarning(e.GetMessage(), false);
    }
}

// Reads the command's name or ID, then either "= DLL::target" or a body in braces. An error raised
// before the body's try block leaves this method and ends the whole reading.
void ToolDB::ReadCommand(TokenParser& p, Namespace& scope, const cstring& category) {
    // Without this, the keys of the previous command would apply to this one and a repeated key
    // would count as a duplicate.
    scope.Flush();
    cstring name;
    bool named = false;
    int local;
    if (p.StringQ()) {
        name = p.TokenText();
        named = true;
        p.Next();
        // A name already registered for this module keeps its ID. Only the local part is taken,
        // since MakeCmdID below adds the module again.
        CmdInfo* known = GetCmdNames()->Find(module_, name);
        local = known ? CmdLocalID(known->id) : AllocToolID();
    } else {
        Namespace::Var v;
        scope.ReadVar(p, v);
        if (v.is_string) {
            // The command is still read, under a fresh ID, so the mistake costs only the warning.
            AddWarning("Integer expected", true);
            local = AllocToolID();
        } else {
            // Only 16 bits are the command's own: anything else would spill into the module bits.
            int n = RoundToInt(p, v.number);
            if (n == -1)
                local = AllocToolID();
            else if (n < 0 || n > kCmdLocalMask)
                p.ErrorAt("Command ID out of range (0 to 65535)");
            else
                local = n;
        }
    }
    int id = MakeCmdID(module_, local);

    if (p.IsOp("=")) {
        p.Next();
        // The ID must come from the text here; a quoted name would have nothing but a found or
        // newly allocated one.
        if (named) p.ErrorAt("External command needs an ID");
        Namespace::Var dll;
        scope.ReadVar(p, dll);
        GUID guid;
        if (!dll.is_string || !ParseGuid(dll.text, guid)) p.ErrorAt("DLL ID expected");
        p.Expect("::");
        Namespace::Var target;
        scope.ReadVar(p, target);
        if (!target.is_string) p.ErrorAt("String expected");
        // The closing ";" is not read here. ReadEntries takes it as an empty statement.
        GetCmdNames()->AddCommand(id, target.text, guid);
        return;
    }

    // Taken before the body is read, so a warning names where the command starts and not where the
    // parser stopped.
    int line = p.GetLineNumber() + 1;
    // These tell the handler below where the parser stands. SkipBody is right only between the
    // braces: after the closing one it would swallow the entries that follow.
    bool opened = false, closed = false;
    try {
        p.Expect("{");
        opened = true;
        while (!p.IsOp("}")) {
            if (p.EndQ()) p.Expect("}");
            cstring key;
            Namespace::Var value;
            scope.ReadExpr(p, key, value);
        }
        p.Next();
        closed = true;
        if (Namespace::Var* n = GetStr(p, scope.Vars(), "name")) {
            if (named) p.ErrorAt("Command name given twice");
            name = n->text;
        }
        if (name.EmptyQ()) p.ErrorAt("Command name not defined");
        // The record exists from here on. If InitCommandX fails, the command stays registered with
        // the fields set so far.
        CmdInfo* info = GetCmdNames()->AddCommand(id, name);
        InitCommandX(p, *info, scope.Vars());
        // The GUID text goes in where the name went above. InitCommandX has already refused a text
        // that is no GUID.
        if (Namespace::Var* g = GetStr(p, scope.Vars(), "guid")) GetCmdNames()->AddCommand(id, g->text);
        // A category given in the body wins over that of the enclosing blocks.
        if (info->category.EmptyQ()) info->category = category;
    } catch (const ErrorX& e) {
        cstring warning = e.GetMessage();
        warning << " (Line " << line << ", Command " << name << ")";
        AddWarning(warning, true);
        // The rest of a broken body is no top-level text: go on after the body's end, or the
        // reading would stop at its "}" after all.
        if (opened && !closed) SkipBody(p);
    }
}

void ToolDB::InitCommandX(TokenParser& p, CmdInfo& info, StrMap<Namespace::Var>& vars) {
    struct TextKey {
        const char* key;
        cstring CmdInfo::*field;
    };
    // Each row pairs a key with the member it fills, so a further plain text key needs only a row
    // here. A key missing from the body leaves its member as it was.
    static const TextKey texts[] = {{"display_name", &CmdInfo::display_name},
                                    {"tooltip", &CmdInfo::tooltip},
                                    {"gray_tooltip", &CmdInfo::gray_tooltip},
                                    {"status_text", &CmdInfo::status_text},
                                    {"category", &CmdInfo::category}};
    for (const TextKey& t : texts)
        if (Namespace::Var* v = GetStr(p, vars, t.key)) info.*t.field = v->text;
    if (Namespace::Var* v = GetStr(p, vars, "guid")) {
        if (!ParseGuid(v->text, info.cmd_guid)) p.ErrorAt("Invalid GUID");
    }
    if (Namespace::Var* v = GetStr(p, vars, "provide")) ReadGuidList(p, "provide", v->text, info.provide);
    if (Namespace::Var* v = GetStr(p, vars, "require")) ReadGuidList(p, "require", v->text, info.require);
}

Namespace::Var* ToolDB::GetStr(TokenParser& p, StrMap<Namespace::Var>& vars, const char* key) {
    Namespace::Var* v = vars.Find(key);
    if (v && !v->is_string) {
        cstring message(key);
        message << " must be a string";
        p.ErrorAt(message);
    }
    return v;
}

} // namespace zel
