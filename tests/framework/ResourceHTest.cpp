/*
 * Checks how a ResourceH object parses the text of a resource header, resolves names to values,
 * renumbers symbols that share a value and writes the result back. Text goes in through Read, is
 * queried with GetID or GetSymbolsByID, may pass through RenumberDuplicates, and comes out through
 * Write into a temporary folder, where the bytes are compared. Tables of input and expected output
 * drive the reading and renumbering tests; single tests cover writing, failures and ordering. Read
 * comes first in each test, since the other calls work on the symbols it entered.
 */
#include "framework/ResourceH.h"

#include "tests/framework/CommandTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zel::test::WarningTexts;

// Binary mode keeps the \r\n pairs intact on platforms that translate line ends in text mode. A
// file that cannot be opened gives an empty string, so it shows up as a text mismatch.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A "#define" line as the writer lays it out: the value starts in column 61.
std::string DefineLine(const std::string& name, int value) {
    // The prefix takes 8 characters and a short name is padded to 52, so the value starts at index
    // 60: ID_A has 4 characters and gets 48 spaces. A name of 52 or more characters gets a single
    // space and pushes the value further right.
    std::string line = "#define " + name;
    line += std::string(name.size() < 52 ? 52 - name.size() : 1, ' ');
    return line + std::to_string(value) + "\r\n";
}

class ResourceHFile : public zel::test::CommandTest {
protected:
    zel::test::TempFolder folder_;
};

struct ReadCase {
    const char* name;
    const char* text;
    bool ok;
    std::vector<std::pair<const char*, int>> symbols; // expected values (-1: absent)
    // The complete list in order, so an unexpected extra warning fails the case as well.
    std::vector<std::string> warnings;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourceHRead : public zel::test::CommandTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ResourceHRead, SymbolsWarningsAndResult) {
    const ReadCase& c = GetParam();
    ResourceH r;
    EXPECT_EQ(r.Read(zel::cstring(c.text)), c.ok);
    // Checked after a failed Read too, because the cases also state which definitions survive an
    // error.
    for (const auto& [name, value] : c.symbols)
        EXPECT_EQ(r.GetID(name), value) << name;
    EXPECT_EQ(zel::test::WarningTexts(), c.warnings);
    for (const auto& w : zel::test::Warnings())
        EXPECT_TRUE(w.second);
}

// A definition without a value enters nothing, but reading goes on. Conditional lines are passed
// over without being evaluated: ID_OPEN is entered although nothing in the text defines
// APSTUDIO_INVOKED. An error stops the reading but keeps what came before it: in
// BadLineKeepsEarlier A stays 1 and B is not reached. A repeated name warns without failing the
// read. 4294967296 is 2 to the power of 32, one more than 32 unsigned bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceHRead,
    testing::Values(
        ReadCase{"OnlyComments", "// a\n/* b */\n\n", true, {{"a", -1}}, {}},
        ReadCase{"NameAloneEntersNothing", "#define A\n#define B 12\n", true, {{"A", -1}, {"B", 12}}, {}},
        ReadCase{"NameAloneAtTheEnd", "#define B 12\n#define A", true, {{"A", -1}, {"B", 12}}, {}},
        ReadCase{"CommentAfterName",
                 "#define A // note\n5\n",
                 false,
                 {{"A", -1}},
                 {"Error in resource.h: Unrecognizable input"}},
        ReadCase{"ConditionalsSkipped",
                 "#ifdef APSTUDIO_INVOKED\n#ifndef X junk\n#define ID_OPEN 32771\n#endif\n#endif junk",
                 true,
                 {{"ID_OPEN", 32771}},
                 {}},
        ReadCase{"Duplicate", "#define A 1\n#define A 2\n", true, {}, {"Duplicate symbol A"}},
        ReadCase{"BadLineKeepsEarlier",
                 "#define A 1\nint x;\n#define B 2\n",
                 false,
                 {{"A", 1}, {"B", -1}},
                 {"Error in resource.h: Unrecognizable input"}},
        ReadCase{"ValueNotInteger",
                 "#define A x1\n",
                 false,
                 {{"A", -1}},
                 {"Error in resource.h: Integer expected"}},
        ReadCase{"ValueTooLarge",
                 "#define A 4294967296\n",
                 false,
                 {{"A", -1}},
                 {"Error in resource.h: Integer out of range"}},
        ReadCase{"NoName", "#define\n1\n", false, {}, {"Error in resource.h: Identifier expected"}},
        ReadCase{"OpenComment",
                 "#define A 1 /* x",
                 false,
                 {{"A", 1}},
                 {"Error in resource.h: Unterminated comment"}}),
    zel::test::CaseName());

// The counter is held apart from the ordinary symbols: GetID answers -1 for it, yet Write still
// puts it out with the value that was read.
TEST_F(ResourceHFile, NextValuesAreTakenOutOfTheSymbols) {
    ResourceH r;
    ASSERT_TRUE(r.Read(zel::cstring("#define _APS_NEXT_COMMAND_VALUE 32772\n#define ID_A 7\n")));
    EXPECT_EQ(r.GetID("_APS_NEXT_COMMAND_VALUE"), -1);
    EXPECT_EQ(r.GetID("ID_A"), 7);
    auto path = folder_.Dir() / "resource.h";
    ASSERT_TRUE(r.Write(path.c_str()));
    EXPECT_NE(ReadFile(path).find(DefineLine("_APS_NEXT_COMMAND_VALUE", 32772)), std::string::npos);
}

// The question mark on the second line makes the read fail after the counter's line was entered.
// Taking the counters out of the symbols is therefore a step that belongs to a successful read.
TEST_F(ResourceHFile, FailedReadKeepsNextValuesOut) {
    ResourceH r;
    EXPECT_FALSE(r.Read(zel::cstring("#define _APS_NEXT_COMMAND_VALUE 32772\n?")));
    // The counter was not taken over: it is still an ordinary symbol.
    EXPECT_EQ(r.GetID("_APS_NEXT_COMMAND_VALUE"), 32772);
}

// The symbols come in with the values 200, 3 and 101 and must go out in ascending order of value.
// The two counters that the input does not define get no line. The long name has 60 characters,
// more than the padding width, so its value follows after one space.
TEST_F(ResourceHFile, WriteGivesTheEditorLayoutByteForByte) {
    ResourceH r;
    ASSERT_TRUE(r.Read(zel::cstring(
        "#define IDS_B 200\n#define A_VERY_LONG_SYMBOL_NAME_THAT_TAKES_MORE_THAN_FIFTY_TWO_CHARS 3\n"
        "#define ID_A 101\n#define _APS_NEXT_RESOURCE_VALUE 102\n"
        "#define _APS_NEXT_SYMED_VALUE 201\n")));
    auto path = folder_.Dir() / "resource.h";
    ASSERT_TRUE(r.Write(path.c_str()));
    std::string text = ReadFile(path);
    std::string want = "//{{NO_DEPENDENCIES}}\r\n" + std::string(ResourceH::kEditorComment) + "\r\n" +
                       "#define A_VERY_LONG_SYMBOL_NAME_THAT_TAKES_MORE_THAN_FIFTY_TWO_CHARS 3\r\n" +
                       DefineLine("ID_A", 101) + DefineLine("IDS_B", 200) + "\r\n" +
                       "// Next default values for new objects\r\n" + "// \r\n" +
                       "#ifdef APSTUDIO_INVOKED\r\n" + "#ifndef APSTUDIO_READONLY_SYMBOLS\r\n" +
                       DefineLine("_APS_NEXT_RESOURCE_VALUE", 102) +
                       DefineLine("_APS_NEXT_SYMED_VALUE", 201) + "#endif\r\n" + "#endif\r\n";
    EXPECT_EQ(text, want);
    // The padding puts every value of a short name at column 61.
    EXPECT_EQ(DefineLine("ID_A", 101).find("101"), 60u);

    // What was written reads back to the same symbols and values.
    ResourceH back;
    ASSERT_TRUE(back.Read(zel::cstring(text.c_str())));
    EXPECT_EQ(back.GetID("ID_A"), 101);
    EXPECT_EQ(back.GetID("IDS_B"), 200);
}

// The header and the counter block are written even without symbols. The empty symbol list leaves
// just the blank line between them, and the two conditionals enclose nothing.
TEST_F(ResourceHFile, EmptyFileHasHeaderAndEmptyNextBlock) {
    ResourceH r;
    ASSERT_TRUE(r.Read(zel::cstring("// nothing\n")));
    auto path = folder_.Dir() / "resource.h";
    ASSERT_TRUE(r.Write(path.c_str()));
    EXPECT_EQ(ReadFile(path), "//{{NO_DEPENDENCIES}}\r\n" + std::string(ResourceH::kEditorComment) +
                                  "\r\n\r\n// Next default values for new objects\r\n// \r\n"
                                  "#ifdef APSTUDIO_INVOKED\r\n#ifndef APSTUDIO_READONLY_SYMBOLS\r\n"
                                  "#endif\r\n#endif\r\n");
}

TEST_F(ResourceHFile, FailedWriteIsReportedAndKeepsTheOldFile) {
    ResourceH r;
    ASSERT_TRUE(r.Read(zel::cstring("#define ID_A 1\n")));
    // A missing parent folder is not created on the way; the write just fails.
    EXPECT_FALSE(r.Write((folder_.Dir() / "no-such-folder" / "resource.h").c_str()));
    // A folder in the way of the file: nothing can be written there.
    std::filesystem::create_directories(folder_.Dir() / "blocked");
    EXPECT_FALSE(r.Write((folder_.Dir() / "blocked").c_str()));
    // An existing file survives a failed replacement.
    auto path = folder_.Dir() / "resource.h";
    { std::ofstream(path) << "old"; }
    // Write goes through a neighbouring file of this name. A folder in its place, not empty so
    // that a plain remove cannot clear it either, makes the write fail before the target is
    // touched. If Write changes its temporary name, this line must follow, or nothing stands in
    // the way any more.
    std::filesystem::create_directories(folder_.Dir() / "resource.h.tmp~" / "x");
    EXPECT_FALSE(r.Write(path.c_str()));
    EXPECT_EQ(ReadFile(path), "old");
}

struct RenumberCase {
    const char* name;
    const char* text;
    // Counts renumbered symbols and moved counters together, so it can exceed the number of
    // symbols: NoDuplicates has two symbols and expects 4.
    int changes;
    std::vector<std::pair<const char*, int>> values; // after renumbering
    std::string report;
};

void PrintTo(const RenumberCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourceHRenumber : public zel::test::CommandTest, public testing::WithParamInterface<RenumberCase> {};

TEST_P(ResourceHRenumber, ValuesReportAndCount) {
    const RenumberCase& c = GetParam();
    ResourceH r;
    ASSERT_TRUE(r.Read(zel::cstring(c.text)));
    zel::cstring report;
    EXPECT_EQ(r.RenumberDuplicates(report), c.changes);
    // The whole report is compared, so the order of its lines counts too. In the listed cases it
    // has one line per counted change.
    EXPECT_EQ(std::string(report.data(), report.size()), c.report);
    for (const auto& [name, value] : c.values)
        EXPECT_EQ(r.GetID(name), value) << name;
}

// In TwoShareFive A keeps 5 and B moves to 101, one above C's 100, rather than to the free 6. A
// counter moves when its window of 400 holds a used value: 700 covers 700 to 1099, meets 1000 and
// goes to 1001. Windows must not overlap either: 1200 claims 1200 to 1599, so the counter at 1300
// goes to 1600. An absent counter starts at -1 and its window ends at 398, so A at 1000 does not
// move it and nothing is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceHRenumber,
    testing::Values(
        RenumberCase{"NoDuplicates",
                     "#define A 1\n#define B 2\n",
                     4,
                     {{"A", 1}, {"B", 2}},
                     // the absent counters start at -1, whose window holds 1 and 2; each moved
                     // counter then claims its 400 values, so the next one lands after them
                     "Value _APS_NEXT_RESOURCE_VALUE set to 3. 400 subsequent values are free.\r\n"
                     "Value _APS_NEXT_COMMAND_VALUE set to 403. 400 subsequent values are free.\r\n"
                     "Value _APS_NEXT_CONTROL_VALUE set to 803. 400 subsequent values are free.\r\n"
                     "Value _APS_NEXT_SYMED_VALUE set to 1203. 400 subsequent values are free.\r\n"},
        RenumberCase{"TwoShareFive",
                     "#define A 5\n#define B 5\n#define C 100\n#define _APS_NEXT_RESOURCE_VALUE 5000\n"
                     "#define _APS_NEXT_COMMAND_VALUE 6000\n#define _APS_NEXT_CONTROL_VALUE 7000\n"
                     "#define _APS_NEXT_SYMED_VALUE 8000\n",
                     1,
                     {{"A", 5}, {"B", 101}, {"C", 100}},
                     "Symbol B renumbered to 101\r\n"},
        RenumberCase{"NextValueMovesPastUsed",
                     "#define A 1000\n#define B 32900\n#define _APS_NEXT_RESOURCE_VALUE 700\n"
                     "#define _APS_NEXT_COMMAND_VALUE 32771\n#define _APS_NEXT_CONTROL_VALUE 2000\n"
                     "#define _APS_NEXT_SYMED_VALUE 5000\n",
                     2,
                     {{"A", 1000}, {"B", 32900}},
                     "Value _APS_NEXT_RESOURCE_VALUE set to 1001. 400 subsequent values are free.\r\n"
                     "Value _APS_NEXT_COMMAND_VALUE set to 32901. 400 subsequent values are free.\r\n"},
        RenumberCase{
            "NextValuesDoNotOverlap",
            "#define A 1000\n#define _APS_NEXT_RESOURCE_VALUE 1200\n#define _APS_NEXT_COMMAND_VALUE 1300\n"
            "#define _APS_NEXT_CONTROL_VALUE 9000\n#define _APS_NEXT_SYMED_VALUE 9500\n",
            1,
            {{"A", 1000}},
            "Value _APS_NEXT_COMMAND_VALUE set to 1600. 400 subsequent values are free.\r\n"},
        RenumberCase{
            "AbsentCounterStaysAbsent",
            "#define A 1000\n#define _APS_NEXT_COMMAND_VALUE 2000\n#define _APS_NEXT_CONTROL_VALUE 3000\n"
            "#define _APS_NEXT_SYMED_VALUE 4000\n",
            0,
            {{"A", 1000}},
            ""}),
    zel::test::CaseName());

TEST_F(ResourceHFile, RenumberedFileHasNoSharedValues) {
    ResourceH r;
    // A keeps 100 as the first holder. D already has 101, so B and C go to 102 and 103, and the
    // first counter lands on 104.
    ASSERT_TRUE(r.Read(zel::cstring("#define A 100\n#define B 100\n#define C 100\n#define D 101\n")));
    zel::cstring report;
    EXPECT_EQ(r.RenumberDuplicates(report), 6); // B, C and the four absent counters
    EXPECT_EQ(r.GetID("A"), 100);
    EXPECT_EQ(r.GetID("B"), 102);
    EXPECT_EQ(r.GetID("C"), 103);
    // The inverse map is rebuilt from the new values.
    auto& inv = r.GetInvMap();
    for (int v : {100, 101, 102, 103})
        EXPECT_NE(inv.Find(v), nullptr) << v;
    auto path = folder_.Dir() / "resource.h";
    ASSERT_TRUE(r.Write(path.c_str()));
    std::string text = ReadFile(path);
    // B was read before D, so this order of lines shows that Write sorts by the new values.
    EXPECT_LT(text.find(DefineLine("D", 101)), text.find(DefineLine("B", 102)));
    EXPECT_NE(text.find(DefineLine("_APS_NEXT_RESOURCE_VALUE", 104)), std::string::npos);
    // Sharing a value gives no warning here; the duplicate warning in the read cases concerns a
    // repeated name.
    EXPECT_TRUE(WarningTexts().empty());
}

// Cuts the text at each length from empty to complete, so it can end inside a comment, a directive
// or a number. The rule checked is that Read returns false exactly when it leaves a warning.
TEST_F(ResourceHFile, EveryTruncatedTextReadsOrWarns) {
    std::string full = "//{{NO_DEPENDENCIES}}\r\n#define ID_A 101 /* c */\r\n#ifdef X\r\n"
                       "#define _APS_NEXT_COMMAND_VALUE 0x8000\r\n#endif\r\n";
    for (size_t n = 0; n <= full.size(); ++n) {
        ResourceH r;
        // Declared outside the macro so that the result can still be compared after it.
        bool ok = true;
        EXPECT_NO_THROW(ok = r.Read(zel::cstring(full.substr(0, n))));
        // A failed read says why.
        EXPECT_EQ(ok, zel::test::Warnings().empty()) << n;
        // Warnings pile up across reads. Without this, one failing length would make later
        // successful ones look like failures.
        zel::ClearWarnings();
    }
}

TEST_F(ResourceHFile, SymbolsByIdAreSortedByValue) {
    ResourceH r;
    // The values come in as 30, 10, 20, so the expected list cannot be the input order.
    ASSERT_TRUE(r.Read(zel::cstring("#define C 30\n#define A 10\n#define B 20\n")));
    zel::PtrTAry<StrEntry> entries;
    r.GetSymbolsByID(entries);
    // Ends the test on a wrong count, before the entries are indexed.
    ASSERT_EQ(entries.Count(), 3);
    std::vector<int> values;
    for (int i = 0; i < entries.Count(); ++i)
        values.push_back(entries[i]->value);
    EXPECT_EQ(values, (std::vector<int>{10, 20, 30}));
}

} // namespace
