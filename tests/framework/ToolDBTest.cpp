/*
 * Feeds small tool database texts to a module known to a DLL manager and checks what they leave
 * behind: commands in the global command table, aliases, large buttons, variables and warnings.
 * The fixture adds module 3 and installs the manager before anything is read, because a text for
 * an unknown module has no effect. Commands are then found under the module's number combined with
 * their local id. A warning carries a flag: true means that reading went on, false that it ended
 * there. The last tests drive the namespace and the integer reader directly with a token parser.
 */
#include "framework/ToolDB.h"

#include "framework/CmdNames.h"
#include "framework/QNamespaces.h"
#include "platform/core/ErrorX.h"
#include "platform/core/parse/TokenParser.h"
#include "platform/host/HostDllMgr.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zel {
namespace {

using test::Str;
using WarningList = std::vector<std::pair<std::string, bool>>;

constexpr GUID kModuleGuid = MakeGuid("{11111111-2222-3333-4444-555555555555}");
constexpr GUID kOtherGuid = MakeGuid("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
constexpr GUID kCmdGuid = MakeGuid("{0F0F0F0F-1234-5678-9ABC-DEF012345678}");
// The same GUIDs as kOtherGuid and kCmdGuid, but as literals that the preprocessor can join into
// the database texts. Each pair has to stay equal, since tests read the text form and compare with
// the constant.
#define OTHER "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"
#define CMDG "{0F0F0F0F-1234-5678-9ABC-DEF012345678}"
// Begins the warnings that name the database. The module is given by the last part of its path, so
// "/opt/mods/edit.dll" appears as edit.dll.
#define P "edit.dll tool database: "

// A command id holds the module number above 16 bits of local id. Local id 5 of module 3 is 196608
// + 5 = 196613.
constexpr int M = 3 << 16; // the module's id bits

// Module 3 ("edit.dll" in a folder) with two resource symbols, installed as the DLL manager.
class ToolDBTest : public test::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The last argument is resource header text. Its symbols can be used as command ids in the
        // database, so ID_OPEN stands for 32771.
        module_ = dlls_.AddModule(3, kModuleGuid, "/opt/mods/edit.dll",
                                  "#define ID_OPEN 32771\n#define ID_SAVE 32772\n");
        SetDllMgr(&dlls_);
    }
    void Read(const char* text) { dlls_.ReadToolDB(3, text); }
    CmdInfo* Cmd(int local) { return GetCmdNames()->Find(M | local); }
    CmdInfo* Named(const char* name) { return GetCmdNames()->Find(3, name); }

    host::HostDllMgr dlls_;
    host::HostModule* module_ = nullptr;
};

TEST_F(ToolDBTest, CommandByResourceSymbolAtTopLevel) {
    Read("Command ID_OPEN { name = \"Open\"; tooltip = \"Opens a file\"; }");
    CmdInfo* c = Cmd(32771);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Str(c->name), "Open");
    EXPECT_EQ(Str(c->tooltip), "Opens a file");
    // A command outside a Category block that gives no category of its own lands in the root.
    EXPECT_EQ(Str(c->category), "/");
    EXPECT_EQ(Named("Open"), c);
    EXPECT_TRUE(test::Warnings().empty());
    // The symbols stay in the module's namespace and its resource symbols.
    EXPECT_DOUBLE_EQ(module_->GetToolDB().GetNamespace().FindVar("ID_SAVE")->number, 32772.0);
    EXPECT_EQ(module_->GetResourceSymbols()->GetID("ID_SAVE"), 32772);
}

TEST_F(ToolDBTest, EveryBodyKeyFillsItsField) {
    // The key "local" fills no field and gives no warning: a body is a scope of variables, and
    // names without a meaning for the command are simply its own. The provide text holds two GUIDs
    // separated by a semicolon, and their order is kept.
    Read("Command 5 { name = \"Cut\"; display_name = \"Cut it\"; tooltip = \"t\"; gray_tooltip = \"g\";"
         " status_text = \"s\"; category = \"/Own\"; guid = \"" CMDG "\";"
         " provide = \"" CMDG ";" OTHER "\"; require = \"" OTHER "\"; local = \"ignored\"; }");
    CmdInfo* c = Cmd(5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Str(c->display_name), "Cut it");
    EXPECT_EQ(Str(c->gray_tooltip), "g");
    EXPECT_EQ(Str(c->status_text), "s");
    EXPECT_EQ(Str(c->category), "/Own");
    EXPECT_EQ(c->cmd_guid, kCmdGuid);
    EXPECT_EQ(GetCmdNames()->FindByGUID(kCmdGuid), c);
    ASSERT_EQ(c->provide.Count(), 2);
    EXPECT_EQ(c->provide[0], kCmdGuid);
    EXPECT_EQ(c->provide[1], kOtherGuid);
    ASSERT_EQ(c->require.Count(), 1);
    EXPECT_EQ(c->require[0], kOtherGuid);
    EXPECT_TRUE(test::Warnings().empty());
}

TEST_F(ToolDBTest, NestedCategoriesGiveThePath) {
    // Blocks add to a path that starts at the root. "Edit" gives /Edit, and "Sub/" within it gives
    // /Edit/Sub/, with its closing slash kept. A category in the body replaces the path
    // completely, and after the last block the root applies again.
    Read("Category \"Edit\" {\n"
         "  Category \"Sub/\" { Command 5 { name = \"A\"; } }\n"
         "  Command 6 { name = \"B\"; }\n"
         "}\n"
         "Category \"/Top\" { Command 7 { name = \"C\"; category = \"/Own\"; } }\n"
         "Command 8 { name = \"D\"; }");
    EXPECT_EQ(Str(Cmd(5)->category), "/Edit/Sub/");
    EXPECT_EQ(Str(Cmd(6)->category), "/Edit");
    EXPECT_EQ(Str(Cmd(7)->category), "/Own");
    EXPECT_EQ(Str(Cmd(8)->category), "/");
}

TEST_F(ToolDBTest, QuotedNamesKeepTheirLocalId) {
    // Taking an id here tells which one comes next, so the test does not depend on how many were
    // handed out before.
    int next = AllocToolID() + 1;
    // The first "Save" takes the next free id and the second finds the command by name and updates
    // it without using up another. The id -1 asks for a new one, so "Fresh" gets the number
    // directly after that of "Save".
    Read("Command \"Save\" { tooltip = \"first\"; }\n"
         "Command \"Save\" { tooltip = \"second\"; }\n"
         "Command -1 { name = \"Fresh\"; }");
    CmdInfo* save = Named("Save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->id, M | next);
    EXPECT_EQ(Str(save->tooltip), "second");
    EXPECT_EQ(Named("Fresh")->id, M | (next + 1));
}

TEST_F(ToolDBTest, ExternalCommandsAndModuleAliases) {
    // This form ties a local id to a command in another module. The module is given as GUID text,
    // either directly or through a string variable, and such a variable also becomes the alias for
    // that GUID.
    Read("Other = \"" OTHER "\";\n"
         "Command 5 = \"" OTHER "\" :: \"Paste\";\n"
         "Command 6 = Other :: \"Cut\";");
    CmdInfo* paste = Cmd(5);
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(Str(paste->name), "Paste");
    EXPECT_EQ(paste->module_guid, kOtherGuid);
    EXPECT_EQ(Cmd(6)->module_guid, kOtherGuid);
    EXPECT_EQ(module_->GetNamespaces()->GetGUID("Other"), kOtherGuid);
    EXPECT_EQ(Str(module_->GetNamespaces()->GetAlias(kOtherGuid)), "Other");
    // Bound once the other module is loaded.
    dlls_.AddModule(4, kOtherGuid, "/opt/mods/other.dll");
    // The binding is by GUID and name, not by number: local id 5 of module 3 resolves to local id
    // 9 of module 4, that is 196613 to 262153.
    GetCmdNames()->AddCommand((4 << 16) | 9, "Paste");
    EXPECT_EQ(GetCmdNames()->Resolve(M | 5), (4 << 16) | 9);
}

TEST_F(ToolDBTest, VariablesStringsAndLargeButtons) {
    // A body sees the variables outside it, so prefix + t joins both scopes. In LargeButtons 5.6
    // is rounded to the key 6. The pair with "x" is dropped with a warning, and reading goes on
    // with 8, 9. Stray semicolons between statements are accepted.
    Read("prefix = \"My \" + \"Own \";\n"
         "Command 5 { t = \"Tool\"; name = prefix + t; }\n"
         ";;\n"
         "LargeButtons { ID_OPEN, 1; 5.6, 2; 7, \"x\"; 8, 9; }\n"
         "Command 6 { name = \"After\"; }");
    EXPECT_EQ(Str(Cmd(5)->name), "My Own Tool");
    IntMap<int>& large = module_->GetToolDB().GetLargeButtons();
    ASSERT_NE(large.Find(32771), nullptr);
    EXPECT_EQ(*large.Find(32771), 1);
    EXPECT_EQ(*large.Find(6), 2);
    EXPECT_EQ(large.Find(7), nullptr);
    EXPECT_EQ(*large.Find(8), 9);
    // This warning has no database prefix, line or command, unlike the errors in a command's body.
    EXPECT_EQ(test::Warnings(), (WarningList{{"Integer expected", true}}));
    EXPECT_NE(Cmd(6), nullptr);
}

// A case lists the exact warnings in order, each with its flag. The field readAfter tells whether
// the faulty command itself was still created.
struct ErrorCase {
    const char* name;
    const char* text;
    WarningList warnings;
    int readAfter; // local id of a command after the error that must exist (-1: none)
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolDBErrors : public ToolDBTest, public testing::WithParamInterface<ErrorCase> {};

// Every error text, inside a body (warning with line and command, reading goes on) and outside
// (the reading ends with a warning of flag false).
TEST_P(ToolDBErrors, WarningAndWhetherReadingGoesOn) {
    const ErrorCase& c = GetParam();
    // A valid command is put behind the faulty text, and whether it exists afterwards shows
    // whether reading went on.
    std::string text = std::string(c.text) + "\nCommand 900 { name = \"Last\"; }";
    Read(text.c_str());
    EXPECT_EQ(test::Warnings(), c.warnings);
    // The last warning decides. MissingOpeningBrace first gives one with flag true and then one
    // with false, and there the final command must not exist.
    bool inBody = !c.warnings.empty() && c.warnings.back().second;
    EXPECT_EQ(Cmd(900) != nullptr, inBody) << "the command after the error";
    if (c.readAfter >= 0) {
        EXPECT_NE(Cmd(c.readAfter), nullptr);
    }
    // The prefix is set for the time of a reading. It has to be gone on the error paths too, or it
    // would turn up in later, unrelated messages.
    EXPECT_TRUE(CurrentErrorPrefix().EmptyQ());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolDBErrors,
    testing::Values(
        // In a body.
        ErrorCase{"NameNotDefined",
                  "Command 5 { tooltip = \"t\"; }",
                  {{P "Command name not defined (Line 1, Command )", true}},
                  -1},
        ErrorCase{"NameNotAString",
                  "\nCommand 5 {\n name = 1; }",
                  {{P "name must be a string (Line 2, Command )", true}},
                  -1},
        ErrorCase{"NameGivenTwice",
                  "Command \"Open\" { name = \"X\"; }",
                  {{P "Command name given twice (Line 1, Command Open)", true}},
                  -1},
        ErrorCase{"PlusJoinsStringsOnly",
                  "Command 5 { name = \"a\" + 3; }",
                  {{P "String expected (Line 1, Command )", true}},
                  -1},
        ErrorCase{"NumbersDoNotAdd",
                  "Command 5 { n = 1 + 2; name = \"a\"; }",
                  {{P "; expected (Line 1, Command )", true}},
                  -1},
        ErrorCase{"SymbolTwiceInBody",
                  "Command 5 { name = \"a\"; name = \"b\"; }",
                  {{P "Symbol name already exists (Line 1, Command )", true}},
                  -1},
        ErrorCase{"BadGuid",
                  "Command 5 { name = \"a\"; guid = \"nope\"; }",
                  {{P "Invalid GUID (Line 1, Command a)", true}},
                  5},
        ErrorCase{"GuidNotAString",
                  "Command 5 { name = \"a\"; guid = 7; }",
                  {{P "guid must be a string (Line 1, Command a)", true}},
                  5},
        ErrorCase{"TextKeyNotAString",
                  "Command 5 { name = \"a\"; display_name = 3; }",
                  {{P "display_name must be a string (Line 1, Command a)", true}},
                  5},
        ErrorCase{"TrailingSemicolonInList",
                  "Command 5 { name = \"a\"; require = \"" OTHER ";\"; }",
                  {{P "Invalid GUID in require list (Line 1, Command a)", true}},
                  5},
        ErrorCase{"EmptyProvideList",
                  "Command 5 { name = \"a\"; provide = \"\"; }",
                  {{P "Invalid GUID in provide list (Line 1, Command a)", true}},
                  5},
        ErrorCase{"LineOfTheOpeningBrace",
                  "Command 5\n\n{ name = \"a\" }",
                  {{P "; expected (Line 3, Command )", true}},
                  -1},
        // Without its "{" there is no body to skip: the rest is read as top-level text.
        ErrorCase{"MissingOpeningBrace",
                  "Command 5 name = \"a\"; }",
                  {{P "{ expected (Line 1, Command )", true}, {P "Unexpected }", false}},
                  -1},
        ErrorCase{"UnknownVariableInBody",
                  "Command 5 { name = who; }",
                  {{P "Unknown variable who (Line 1, Command )", true}},
                  -1},
        // Outside a body: the reading ends.
        ErrorCase{"TopLevelNumbersDoNotAdd", "x = 1 + 2;", {{P "; expected", false}}, -1},
        ErrorCase{"SymbolIsTaken", "ID_OPEN = 5;", {{P "Symbol ID_OPEN already exists", false}}, -1},
        ErrorCase{"UnexpectedBrace", "Command 5 { name = \"a\"; }\n}", {{P "Unexpected }", false}}, 5},
        ErrorCase{"ExternalNeedsAnId",
                  "Command \"Open\" = \"" OTHER "\" :: \"Paste\";",
                  {{P "External command needs an ID", false}},
                  -1},
        ErrorCase{"DllIdExpected", "Command 5 = 7 :: \"Paste\";", {{P "DLL ID expected", false}}, -1},
        ErrorCase{"ColonsExpected", "Command 5 = \"" OTHER "\" \"Paste\";", {{P ":: expected", false}}, -1},
        ErrorCase{
            "ExternalNameNotAString", "Command 5 = \"" OTHER "\" :: 7;", {{P "String expected", false}}, -1},
        ErrorCase{"UnknownVariable",
                  "Command nothing { name = \"a\"; }",
                  {{P "Unknown variable nothing", false}},
                  -1},
        ErrorCase{"CategoryNeedsAString", "Category Edit { }", {{P "String expected", false}}, -1},
        ErrorCase{"CategoryNeedsABrace",
                  "Category \"Edit\" Command 5 { name = \"a\"; }",
                  {{P "{ expected", false}},
                  -1},
        ErrorCase{"LargeButtonsNeedComma", "LargeButtons { 1 2; }", {{P ", expected", false}}, -1},
        ErrorCase{"UnrecognizableInput", "x = \"a\"; ?", {{P "Unrecognizable input", false}}, -1},
        ErrorCase{"UnterminatedString", "x = \"a;", {{P "Unterminated string", false}}, -1},
        // Local ids are 16 bits: anything else is refused rather than mixed into the module bits.
        ErrorCase{"LocalIdTooLarge",
                  "Command 70000 { name = \"a\"; }",
                  {{P "Command ID out of range (0 to 65535)", false}},
                  -1},
        ErrorCase{"LocalIdNegative",
                  "Command -2 { name = \"a\"; }",
                  {{P "Command ID out of range (0 to 65535)", false}},
                  -1},
        ErrorCase{"LocalIdHuge", "Command 1e300 { name = \"a\"; }", {{P "Integer out of range", false}}, -1},
        ErrorCase{"LargeButtonHuge", "LargeButtons { 1e20, 1; }", {{P "Integer out of range", false}}, -1},
        // A quoted GUID text is a name like any other.
        ErrorCase{
            "QuotedNameAndBodyName",
            "Command \"" OTHER "\" { name = \"Guid named\"; } Command 5 { }",
            {{P "Command name given twice (Line 1, Command {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE})", true},
             {P "Command name not defined (Line 1, Command )", true}},
            -1}),
    zel::test::CaseName());

TEST_F(ToolDBTest, EveryTruncatedTextEndsWithWarningsOnly) {
    // The text uses an alias, a category, both command forms, a list, large buttons and a comment,
    // so cutting it at each length ends the input in the middle of many different constructs.
    std::string full = "Other = \"" OTHER "\";\n"
                       "Category \"Edit\" {\n"
                       "  Command ID_OPEN { name = \"Open\" + \"er\"; require = \"" OTHER ";" CMDG "\"; }\n"
                       "  Command 5 = Other :: \"Paste\";\n"
                       "}\n"
                       "LargeButtons { ID_OPEN, 1; }\n"
                       "/* done */ ;\n";
    // A database object keeps what it read (a second reading would find its own variables), so
    // every text gets a fresh one.
    for (size_t n = 0; n <= full.size(); ++n) {
        ToolDB db;
        // Read has to turn errors into warnings itself, and an exception that got out would fail
        // here. The length n is printed to show which cut caused it.
        EXPECT_NO_THROW(db.Read(3, full.substr(0, n))) << n;
        // Warnings and commands are global, unlike the database object, so they are cleared to let
        // the next length start from nothing.
        ClearWarnings();
        DeleteCmdNames();
    }
    // Read uses the module's own database, which the loop did not touch, so its variables are not
    // yet taken. The complete text then gives no warning.
    Read(full.c_str());
    EXPECT_EQ(test::Warnings(), WarningList{});
    EXPECT_EQ(Str(Cmd(32771)->name), "Opener");
}

TEST_F(ToolDBTest, StringIdWarnsAndTakesANewId) {
    int next = AllocToolID() + 1;
    // A string where an id is expected is not fatal. The integer reader warns and yields -1, and
    // -1 as an id asks for a new one, so the command is created under the next free number.
    Read("s = \"text\"; Command s { name = \"ByString\"; }");
    EXPECT_EQ(test::Warnings(), (WarningList{{"Integer expected", true}}));
    ASSERT_NE(Named("ByString"), nullptr);
    EXPECT_EQ(Named("ByString")->id, M | next);
}

TEST_F(ToolDBTest, NothingHappensWithoutTheModule) {
    // Without a manager the module cannot be looked up. The manager is put back before the other
    // two attempts, so that an unknown module 9 and an empty text are each tried on their own.
    SetDllMgr(nullptr);
    Read("Command 5 { name = \"a\"; }");
    SetDllMgr(&dlls_);
    ToolDB db;
    db.Read(9, "Command 5 { name = \"a\"; }");
    db.Read(3, "");
    EXPECT_EQ(Cmd(5), nullptr);
    EXPECT_EQ(GetCmdNames()->Find((9 << 16) | 5), nullptr);
    EXPECT_TRUE(test::Warnings().empty());
}

TEST_F(ToolDBTest, WhatWasReadBeforeAnErrorStays) {
    // The error lies outside a body, so it ends the reading: command 5 is already in the table and
    // is not taken back, and command 6 is not reached.
    Read("Command 5 { name = \"a\"; }\nx = ;\nCommand 6 { name = \"b\"; }");
    EXPECT_NE(Cmd(5), nullptr);
    EXPECT_EQ(Cmd(6), nullptr);
    ASSERT_EQ(test::Warnings().size(), 1u);
    EXPECT_FALSE(test::Warnings()[0].second);
}

TEST(NamespaceScopes, LookupGoesOutwardsAndReadsBlocks) {
    Namespace outer;
    // A name that the inner scope does not have is looked up in the outer one.
    Namespace inner(&outer);
    std::unique_ptr<TokenParser> p(CreateNamespaceParser());
    p->Start("{ a = \"x\"; n = 4; }");
    // With true the text must be a block in braces; with false statements are read up to the end
    // of the input.
    outer.Read(*p, true);
    EXPECT_TRUE(p->EndQ());
    // The order matters: b is computed while a still means the outer "x", giving "xy". The
    // assignment to a then creates a variable in the inner scope and leaves the outer one as it
    // was.
    p->Start("b = a + \"y\"; a = 2;");
    inner.Read(*p, false);
    EXPECT_EQ(Str(inner.GetStringX("b")), "xy");
    EXPECT_DOUBLE_EQ(inner.FindVar("a")->number, 2.0);
    EXPECT_EQ(Str(outer.FindVar("a")->text), "x");
    // The static form takes the scope to start from and accepts null as an empty chain, while the
    // lookup still goes outwards from inner to find n.
    EXPECT_DOUBLE_EQ(Namespace::FindVar(&inner, "n")->number, 4.0);
    EXPECT_EQ(Namespace::FindVar(nullptr, "n"), nullptr);
    EXPECT_EQ(inner.FindVar("zz"), nullptr);
    // FindVar answers null for an unknown name, but GetStringX throws, so its callers need no
    // check of their own. Reaching the line after the call is itself the failure.
    try {
        inner.GetStringX("zz");
        ADD_FAILURE() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_EQ(Str(e.GetMessage()), "Variable zz not found");
    }
    // Flush empties the scope, so b is found neither here nor in the outer scope, which never had
    // it.
    inner.Flush();
    EXPECT_EQ(inner.FindVar("b"), nullptr);
    // A block without its end.
    p->Start("{ c = 1;");
    // The input ends before the closing brace. The parser is restarted with a new text, so the
    // earlier readings do not matter.
    EXPECT_THROW(outer.Read(*p, true), ErrorX);
}

TEST_F(ToolDBTest, ReadIntRoundsOrWarns) {
    ToolDB db;
    Namespace ns;
    std::unique_ptr<TokenParser> p(CreateNamespaceParser());
    // Fractions are rounded to the nearest integer: 2.5 gives 3, where rounding halves to even
    // would give 2, and -3.6 gives -4.
    p->Start("2.5 -3.6 \"s\"");
    int v = 0;
    EXPECT_TRUE(db.ReadInt(*p, ns, v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(db.ReadInt(*p, ns, v));
    EXPECT_EQ(v, -4);
    // A string is no integer, so the answer is false and the variable becomes -1. It does not keep
    // the -4 from the call before, so a caller cannot rely on its old value after a failure.
    EXPECT_FALSE(db.ReadInt(*p, ns, v));
    EXPECT_EQ(v, -1);
    EXPECT_EQ(test::WarningTexts(), (std::vector<std::string>{"Integer expected"}));
}

} // namespace
} // namespace zel
