// Argument handling of orvsimplify, and its progress bar.
#include "tools/SimplifyOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "platform/core/ErrorX.h"
#include "tests/support/CaseNames.h"
#include "tools/ProgressBar.h"

namespace orvtools {
namespace {

// Checks the argument parser and the progress bar, mostly through tables. A good row pairs an
// argument list with the complete options it must give, and a bad row pairs one with a piece of
// the error text that ParseSimplifyOptions must throw as zel::ErrorX. The help text is searched
// for the option names. The bar is first tested for the text it renders from a fraction, then for
// what it writes to a string stream over a long run of updates, in its default style and in the
// Lines style.
struct GoodCase {
    const char* what;
    std::vector<std::string> args;
    SimplifyOptions want;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of GoodCase.
// Without it a failing row would be reported as a dump of raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.what;
}

// Starts from default options and applies the row's change, so a row names just the fields its
// arguments set. The fields left alone then check that the parser kept their defaults: for
// "--target 500 m.off" a changed levels list would fail too.
SimplifyOptions With(std::function<void(SimplifyOptions&)> change) {
    SimplifyOptions o;
    change(o);
    return o;
}

class GoodArgsTest : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodArgsTest, GiveTheseOptions) {
    const GoodCase& k = GetParam();
    SimplifyOptions got = ParseSimplifyOptions(k.args);
    // Comparing field by field lets a failure name the field, and EXPECT goes on to the rest after
    // a mismatch. A new option needs its own line here, or a wrong value in it passes unnoticed.
    EXPECT_EQ(got.meshFile, k.want.meshFile);
    EXPECT_EQ(got.levels, k.want.levels);
    EXPECT_EQ(got.targetFaces, k.want.targetFaces);
    // Fractions are compared exactly, here and below. That works because the row's literal and the
    // argument text denote the same decimal number, as 0.25 and "0.25" do.
    EXPECT_EQ(got.spatialDist, k.want.spatialDist);
    EXPECT_EQ(got.progress, k.want.progress);
    EXPECT_EQ(got.help, k.want.help);
    EXPECT_EQ(got.version, k.want.version);
    EXPECT_EQ(got.json, k.want.json);
    EXPECT_EQ(got.quality, k.want.quality);
    EXPECT_EQ(got.format, k.want.format);
    EXPECT_EQ(got.outputFile, k.want.outputFile);
    EXPECT_EQ(got.outputPercent, k.want.outputPercent);
    EXPECT_EQ(got.outputFaces, k.want.outputFaces);
    EXPECT_EQ(got.method, k.want.method);
    EXPECT_EQ(got.distance, k.want.distance);
    EXPECT_EQ(got.saveFile, k.want.saveFile);
    EXPECT_EQ(got.loadFile, k.want.loadFile);
}

// gtest wants unique test names made of letters, digits and underscores, so the last argument
// passes the row's free text through TestNameFrom. Keep that text different from row to row.
// Several rows mix the two spellings of a value, "--levels 20" and "--levels=20", or put the file
// before or after the options, since both must parse alike.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodArgsTest,
    testing::Values(
        GoodCase{"nothing", {}, SimplifyOptions{}},
        GoodCase{"file", {"a.obj"}, With([](auto& o) { o.meshFile = "a.obj"; })},
        GoodCase{"save", {"a.obj", "--save", "h.orvh"}, With([](auto& o) {
                     o.meshFile = "a.obj", o.saveFile = "h.orvh";
                 })},
        GoodCase{"load", {"--load=h.orvh", "--levels", "20"}, With([](auto& o) {
                     // A history file stands in for the mesh here, so meshFile keeps its default.
                     // Naming both is refused, as the bad table shows.
                     o.loadFile = "h.orvh";
                     o.levels = {20};
                 })},
        GoodCase{"help", {"--help"}, With([](auto& o) { o.help = true; })},
        GoodCase{"short help", {"-h", "x.ply"}, With([](auto& o) { o.help = true, o.meshFile = "x.ply"; })},
        GoodCase{"levels", {"--levels", "75,2.5"}, With([](auto& o) {
                     // One argument holds the whole list: "75,2.5" splits at the comma into the
                     // percents 75 and 2.5.
                     o.levels = {75, 2.5};
                 })},
        GoodCase{"one level", {"--levels", "100"}, With([](auto& o) { o.levels = {100}; })},
        GoodCase{"target", {"--target", "500", "m.off"}, With([](auto& o) {
                     o.targetFaces = 500, o.meshFile = "m.off";
                 })},
        GoodCase{"no pairing", {"--spatial-dist", "0"}, With([](auto& o) { o.spatialDist = 0; })},
        GoodCase{"no progress", {"--no-progress"}, With([](auto& o) { o.progress = false; })},
        GoodCase{"dash file", {"--", "-odd.obj"}, With([](auto& o) { o.meshFile = "-odd.obj"; })},
        GoodCase{
            "option name after the dashes", {"--", "--help"}, With([](auto& o) { o.meshFile = "--help"; })},
        GoodCase{"lone dash", {"-", "--no-progress", "--format", "ply"}, With([](auto& o) {
                     // A single dash is a mesh name, not an option, and means standard input. It
                     // has no extension to tell the format from, so --format must come with it.
                     o.meshFile = "-", o.progress = false, o.format = "ply";
                 })},
        GoodCase{
            "values after equals", {"--levels=30,3", "--target=7", "--spatial-dist=0"}, With([](auto& o) {
                o.levels = {30, 3}, o.targetFaces = 7, o.spatialDist = 0;
            })},
        GoodCase{"output at a level", {"m.obj", "-o", "out.ply", "--level", "12.5"}, With([](auto& o) {
                     // --level picks the one level that -o writes, while --levels lists the levels
                     // wanted. outputFaces keeps its default, as a percent and a face count
                     // exclude each other.
                     o.meshFile = "m.obj", o.outputFile = "out.ply", o.outputPercent = 12.5;
                 })},
        GoodCase{"output at a face count", {"--output=o.off", "--faces=99"}, With([](auto& o) {
                     o.outputFile = "o.off", o.outputFaces = 99;
                 })},
        GoodCase{"json and version", {"--json", "--version"}, With([](auto& o) {
                     o.json = true, o.version = true;
                 })},
        GoodCase{"smallest level", {"--levels", "0.0001"}, With([](auto& o) { o.levels = {1e-4}; })},
        GoodCase{"moving method", {"--method", "moving"}, With([](auto& o) { o.method = "moving"; })},
        GoodCase{
            "non-manifold method", {"--method=nonmanifold"}, With([](auto& o) { o.method = "nonmanifold"; })},
        GoodCase{"distance", {"--distance", "0.25"}, With([](auto& o) { o.distance = 0.25; })},
        GoodCase{"quality curve", {"--quality"}, With([](auto& o) { o.quality = true; })}),
    [](const ::testing::TestParamInfo<GoodCase>& i) { return zel::test::TestNameFrom(i.param.what); });

// One argument list that must be refused. The message is searched for as a substring, so the rest
// of the error text can be reworded without touching the table.
struct BadCase {
    const char* what;
    std::vector<std::string> args;
    const char* message; // part of the error text
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.what;
}

class BadArgsTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadArgsTest, AreRefusedWithAMessage) {
    const BadCase& k = GetParam();
    // EXPECT_THROW could not look at the message, hence the explicit try. FAIL records the failure
    // and returns from the test when the arguments are accepted. An exception of another type is
    // not caught here, and gtest reports it as a failure.
    try {
        ParseSimplifyOptions(k.args);
        FAIL() << "accepted: " << k.what;
    } catch (const zel::ErrorX& x) {
        EXPECT_NE(std::string(x.what()).find(k.message), std::string::npos) << x.what();
    }
}

// The rows tell apart errors found at different stages. "10,x" and "10,,5" fail while reading a
// piece of the list, and the message quotes that piece, not the list. 0 and 150 are numbers but
// fail the range check, whereas nan and inf are refused as values. 1e-300 is above zero yet below
// the smallest level, while the good table accepts 0.0001. "--levels" at the end has no value at
// all, but "--target=" has an empty one, with a different message.
INSTANTIATE_TEST_SUITE_P(
    Table, BadArgsTest,
    testing::Values(
        BadCase{"unknown option", {"--fast"}, "unknown option --fast"},
        BadCase{"missing value", {"--levels"}, "option --levels needs a value"},
        BadCase{"level not a number", {"--levels", "10,x"}, "invalid value \"x\" for --levels"},
        BadCase{"empty level", {"--levels", "10,,5"}, "invalid value \"\" for --levels"},
        BadCase{"level zero", {"--levels", "0"}, "is not a percent"},
        BadCase{"level above 100", {"--levels", "150"}, "is not a percent"},
        BadCase{"level nan", {"--levels", "nan"}, "invalid value \"nan\""},
        BadCase{"negative target", {"--target", "-3"}, "invalid face count"},
        BadCase{"fractional target", {"--target", "2.5"}, "invalid face count"},
        BadCase{"huge target", {"--target", "1e20"}, "invalid face count"},
        BadCase{"trailing junk", {"--target", "12x"}, "invalid value \"12x\""},
        BadCase{"distance out of range", {"--spatial-dist", "2"}, "--spatial-dist must lie"},
        BadCase{"two files", {"a.obj", "b.obj"}, "only one mesh file"},
        BadCase{"empty file name", {""}, "file name is empty"},
        BadCase{"hexadecimal", {"--target", "0x10"}, "invalid value \"0x10\" for --target"},
        BadCase{"plus sign", {"--levels", "+5"}, "invalid value \"+5\""},
        BadCase{"absurdly small level", {"--levels", "1e-300"}, "below the smallest level"},
        BadCase{"infinite", {"--spatial-dist", "inf"}, "invalid value \"inf\""},
        BadCase{"value on a flag", {"--json=yes"}, "option --json takes no value"},
        BadCase{"empty value after equals", {"--target="}, "invalid value \"\" for --target"},
        BadCase{"level and faces", {"-o", "x.obj", "--level", "5", "--faces", "9"}, "exclude each other"},
        BadCase{"level without output", {"--faces", "9"}, "choose the level written by -o"},
        BadCase{"standard input without format", {"-"}, "needs --format"},
        BadCase{"format for a file", {"a.obj", "--format", "obj"}, "for standard input"},
        BadCase{"unknown format", {"-", "--format", "stl"}, "unknown format \"stl\""},
        BadCase{"unknown method", {"--method", "fast"}, "unknown method \"fast\""},
        BadCase{"negative distance", {"--distance", "-1"}, "--distance must not be negative"},
        BadCase{"distance and method", {"--distance", "1", "--method", "moving"}, "it excludes --method"},
        BadCase{"load with a mesh file", {"--load", "h.orvh", "a.obj"}, "--load reads a history file"},
        BadCase{"load and save", {"--load", "h.orvh", "--save", "g.orvh"}, "--load reads a history file"},
        BadCase{"empty save name", {"--save", ""}, "history file name is empty"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return zel::test::TestNameFrom(i.param.what); });

// A plain substring search, which prints the option that is absent. The list is kept by hand, so a
// new option has to be added here as well as to the help text.
TEST(SimplifyHelpTest, NamesEveryOption) {
    std::string help = SimplifyHelp();
    for (const char* option : {"--levels", "--target", "--spatial-dist", "--no-progress", "--help",
                               "MESHFILE", "--output", "--level", "--faces", "--format", "--json",
                               "--version", "--save", "--load", "--method", "--distance", "--quality"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

struct BarCase {
    double fraction;
    const char* text;
};

// Writes the sign as a word, "fraction minus 2" for -2.0, because the tests are named through
// PrintedName and a test name cannot hold a minus sign. NaN compares false with 0 and so gets no
// "minus".
void PrintTo(const BarCase& c, std::ostream* os) {
    *os << "fraction " << (c.fraction < 0 ? "minus " : "") << std::abs(c.fraction);
}

class ProgressBarRenderTest : public testing::TestWithParam<BarCase> {};

TEST_P(ProgressBarRenderTest, Shows) {
    std::ostringstream out;
    EXPECT_EQ(ProgressBar(out, 10).Render(GetParam().fraction), GetParam().text);
}

// Cells and percent are rounded down: 0.999 fills nine of ten cells and shows 99%, so a full bar
// means the work is done. Fractions outside 0 to 1 are clamped, -2 to 0% and 7 to 100%, and NaN
// counts as 0. The percent is padded to three digits, which keeps the text at 17 characters and
// lets a new bar cover the old one.
INSTANTIATE_TEST_SUITE_P(Table, ProgressBarRenderTest,
                         testing::Values(BarCase{0.0, "[..........]   0%"}, BarCase{0.5, "[#####.....]  50%"},
                                         BarCase{0.999, "[#########.]  99%"},
                                         BarCase{1.0, "[##########] 100%"},
                                         BarCase{-2.0, "[..........]   0%"},
                                         BarCase{7.0, "[##########] 100%"},
                                         BarCase{std::nan(""), "[..........]   0%"}),
                         zel::test::PrintedName());

TEST(ProgressBarTest, WritesOnlyWhatChanges) {
    std::ostringstream out;
    ProgressBar bar(out, 10);
    // 1001 updates, about ten to a percent; those that leave the percent as it was must write
    // nothing.
    for (int i = 0; i <= 1000; ++i)
        bar.Update(i / 1000.0); // 101 distinct percents
    bar.Finish();
    std::string s = out.str();
    // One carriage return for each percent from 0 to 100. Finish must not draw the bar again,
    // since 100% is already shown.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\r'), 101);
    // 19 characters: the carriage return, 12 for the bar with its brackets, a space, 4 for the
    // percent and the newline that Finish adds.
    EXPECT_EQ(s.substr(s.size() - 19), "\r[##########] 100%\n");
}

// In this style the output may go to a log, so lines come at 10%, 20% and so on up to 100%, with
// none for 0%.
TEST(ProgressBarTest, OffATerminalPrintsALinePerTenthWithoutCarriageReturns) {
    std::ostringstream out;
    ProgressBar bar(out, 10, ProgressBar::Style::Lines);
    for (int i = 0; i <= 1000; ++i)
        bar.Update(i / 1000.0);
    bar.Update(0.5); // going back shows nothing
    bar.Finish();
    std::string want;
    for (int p = 10; p <= 100; p += 10)
        want += "progress: " + std::to_string(p) + "%\n";
    // The whole output is compared, so a carriage return, a repeated tenth or an extra line from
    // Finish would fail.
    EXPECT_EQ(out.str(), want);
}

} // namespace
} // namespace orvtools
