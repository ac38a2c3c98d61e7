/*
 * Feeds short texts to the character-level ParserBase and to TokenParser, which splits text into
 * identifiers, numbers, strings and operators. Failures arrive as ErrorX; ErrorOf turns them into
 * message strings that the tables can compare, and the parser keeps the line of the error for
 * GetErrorLine. Line numbers count from 0. A TokenParser is given its text by Start, which also
 * makes the first token current; Next then moves on until EndQ holds, so a token's kind, text and
 * line must be read before Next.
 */
#include "platform/core/ErrorX.h"
#include "platform/core/parse/ParserBase.h"
#include "platform/core/parse/TokenParser.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel {
namespace {

// Copies by length, so the text need not end in a null character.
std::string Str(const cstring& s) {
    return std::string(s.data(), s.size());
}

// The message of the ErrorX that `f` raises, or "" when it raises none.
template <class F>
std::string ErrorOf(F f) {
    // Only ErrorX is turned into text; another exception type passes through and fails the test.
    try {
        f();
    } catch (const ErrorX& e) {
        return std::string(e.GetMessage().data(), e.GetMessage().size());
    }
    return "";
}

TEST(ParserBase, SkipWhiteTellsWhetherALineEndWasCrossed) {
    ParserBase p(strptr("  a // note\n  /* x\n y */ b  /* c */ d"));
    EXPECT_FALSE(p.SkipWhite());
    EXPECT_EQ(Str(p.ReadWord()), "a");
    EXPECT_TRUE(p.SkipWhite());
    // Two line ends have been crossed, the one that closes the // comment and the one inside the
    // block comment, which counts as well.
    EXPECT_EQ(p.GetLineNumber(), 2);
    EXPECT_EQ(Str(p.ReadWord()), "b");
    EXPECT_FALSE(p.SkipWhite());
    EXPECT_EQ(Str(p.ReadWord()), "d");
    EXPECT_TRUE(p.AtEndQ());
}

TEST(ParserBase, CommentsAreTextWithoutACommentLanguage) {
    ParserBase p(strptr("// x"), ParserBase::kNoComments);
    p.SkipWhite();
    // With comments turned off the slash is ordinary text, so SkipWhite stops in front of it.
    EXPECT_EQ(p.Peek(), '/');
}

struct IntCase {
    const char* text;
    int value;         // expected value when error is empty
    const char* error; // expected message, "" for none
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\"";
}

class ParserReadInt : public testing::TestWithParam<IntCase> {};

TEST_P(ParserReadInt, ReadsTheRangeOfInt) {
    const IntCase& c = GetParam();
    ParserBase p{strptr(c.text)};
    // No row expects 12345, so a value that was never assigned cannot pass as a result.
    int value = 12345;
    std::string error = ErrorOf([&] { value = p.ReadInt(); });
    EXPECT_EQ(error, c.error);
    if (std::string(c.error).empty())
        EXPECT_EQ(value, c.value);
    else
        EXPECT_EQ(p.GetErrorLine(), 0);
}

// The rows go up to both ends of int and one step past each. The lowest value is written as
// -2147483647 - 1 because 2147483648 does not fit an int literal. Letters right after the digits,
// as in 12abc, make the whole text fail instead of yielding 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParserReadInt,
    testing::Values(IntCase{"0", 0, ""}, IntCase{"32771", 32771, ""}, IntCase{"-12", -12, ""},
                    IntCase{"+7", 7, ""}, IntCase{"0x8000", 0x8000, ""},
                    IntCase{"2147483647", 2147483647, ""}, IntCase{"-2147483648", -2147483647 - 1, ""},
                    IntCase{"2147483648", 0, "Integer out of range"},
                    IntCase{"99999999999999999999999", 0, "Integer out of range"},
                    IntCase{"-2147483649", 0, "Integer out of range"}, IntCase{"abc", 0, "Integer expected"},
                    IntCase{"12abc", 0, "Integer expected"}, IntCase{"", 0, "Integer expected"},
                    IntCase{"-", 0, "Integer expected"}),
    zel::test::PrintedName());

TEST(ParserBase, StringsAndTheirErrors) {
    // A raw string, so the backslashes reach the parser, which turns the escapes into a quote, a
    // backslash and a line feed.
    ParserBase p(strptr(R"("a \"q\" \\ \n" x)"));
    cstring s;
    ASSERT_TRUE(p.MaybeParseString(s));
    EXPECT_EQ(Str(s), "a \"q\" \\ \n");
    p.SkipWhite();
    // Without an opening quote the call returns false and consumes nothing, so x is still the next
    // character.
    EXPECT_FALSE(p.MaybeParseString(s));
    EXPECT_EQ(p.Peek(), 'x');

    ParserBase open(strptr("\"no end\nmore"));
    EXPECT_EQ(ErrorOf([&] { open.MaybeParseString(s); }), "Unterminated string");
    ParserBase comment(strptr("/* never closed"));
    EXPECT_EQ(ErrorOf([&] { comment.SkipWhite(); }), "Unterminated comment");
}

TEST(ParserBase, NumbersAndNotANumber) {
    ParserBase p(strptr("1.5e2 -0.25 x"));
    EXPECT_DOUBLE_EQ(p.ReadDouble(), 150.0);
    p.SkipWhite();
    EXPECT_DOUBLE_EQ(p.ReadDouble(), -0.25);
    p.SkipWhite();
    EXPECT_EQ(ErrorOf([&] { p.ReadDouble(); }), "Not A Number");
    ParserBase huge(strptr("1e999"));
    // The text is a well-formed number but exceeds the largest double, about 1.8e308, and so gets
    // a message different from that for a non-number.
    EXPECT_EQ(ErrorOf([&] { huge.ReadDouble(); }), "Number out of range");
}

TEST(ParserBase, SkipLineAndMaybeParse) {
    ParserBase p(strptr("#ifdef X\n#define"));
    // A failed match leaves the position alone, which lets the next call try another word at the
    // same place.
    EXPECT_FALSE(p.MaybeParse("#define"));
    // Matches plain characters with no regard to word ends: #if is accepted as the start of
    // #ifdef, and "def X" is left for SkipLine.
    EXPECT_TRUE(p.MaybeParse("#if"));
    p.SkipLine();
    // SkipLine also consumed the line end, so #define can be matched at once without skipping
    // white space.
    EXPECT_EQ(p.GetLineNumber(), 1);
    EXPECT_TRUE(p.MaybeParse("#define"));
    EXPECT_TRUE(p.AtEndQ());
    p.SkipLine(); // at the end: stays there
    EXPECT_TRUE(p.AtEndQ());
}

struct Tok {
    TokenParser::TokenKind kind;
    std::string text;
    int line;
};

std::vector<Tok> Tokens(const char* text) {
    // The operator list has "::" but no single colon, and holds "-" although a minus sign can also
    // begin a number.
    TokenParser t({"::", "{", "}", ",", "=", ";", "-", "+"}, ParserBase::kCppComments, false);
    std::vector<Tok> out;
    t.Start(strptr(text));
    while (!t.EndQ()) {
        // Kind, text and line are stored before Next replaces the current token; Str makes the
        // text independent of the parser, which is gone when the list is returned.
        out.push_back({t.Kind(), Str(t.TokenText()), t.GetLineNumber()});
        t.Next();
    }
    return out;
}

TEST(TokenParser, SplitsIdentifiersNumbersStringsAndOperators) {
    // A minus directly before a digit belongs to the number, so -1 is one token, while "- 3" with
    // a space gives an operator and a number. The string comes without its quotes, and the comment
    // leaves no token.
    auto toks = Tokens("Command -1 {\n name = \"Open\" + x; // c\n} a::b 2.5 - 3");
    std::vector<std::pair<TokenParser::TokenKind, std::string>> want = {
        {TokenParser::TOK_IDENT, "Command"}, {TokenParser::TOK_NUMBER, "-1"},
        {TokenParser::TOK_OPERATOR, "{"},    {TokenParser::TOK_IDENT, "name"},
        {TokenParser::TOK_OPERATOR, "="},    {TokenParser::TOK_STRING, "Open"},
        {TokenParser::TOK_OPERATOR, "+"},    {TokenParser::TOK_IDENT, "x"},
        {TokenParser::TOK_OPERATOR, ";"},    {TokenParser::TOK_OPERATOR, "}"},
        {TokenParser::TOK_IDENT, "a"},       {TokenParser::TOK_OPERATOR, "::"},
        {TokenParser::TOK_IDENT, "b"},       {TokenParser::TOK_NUMBER, "2.5"},
        {TokenParser::TOK_OPERATOR, "-"},    {TokenParser::TOK_NUMBER, "3"}};
    // Must stop the test on a mismatch, because the loop and the line checks below index into
    // toks.
    ASSERT_EQ(toks.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(toks[i].kind, want[i].first) << i;
        EXPECT_EQ(toks[i].text, want[i].second) << i;
    }
    EXPECT_EQ(toks[0].line, 0);
    EXPECT_EQ(toks[3].line, 1);
    EXPECT_EQ(toks[9].line, 2);
}

TEST(TokenParser, NumberValuesAndKeywords) {
    TokenParser t({"=", ";"}, ParserBase::kCppComments, false);
    t.Start(strptr("category Category 32771 -2.5"));
    // IsWord ignores case but FindKeyword does not: "category" matches CATEGORY here, yet is not
    // found as "Category" and gives -1.
    EXPECT_TRUE(t.IsWord("CATEGORY"));
    EXPECT_EQ(t.FindKeyword({"Category", "Command"}), -1);
    t.Next();
    // The result is the position in the list passed in, here 1 for the second entry.
    EXPECT_EQ(t.FindKeyword({"Command", "Category"}), 1);
    t.Next();
    EXPECT_DOUBLE_EQ(t.Number(), 32771.0);
    t.Next();
    EXPECT_DOUBLE_EQ(t.Number(), -2.5);
    t.Next();
    EXPECT_TRUE(t.EndQ());
    t.Next(); // stays at the end
    EXPECT_TRUE(t.EndQ());
}

struct TokErrorCase {
    const char* text;
    const char* error;
    int line;
};

void PrintTo(const TokErrorCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\" " << (*c.error ? c.error : "accepted");
}

class TokenParserErrors : public testing::TestWithParam<TokErrorCase> {};

// Each text is read as: an identifier, "=", a string, ";".
TEST_P(TokenParserErrors, RaiseAtTheOffendingToken) {
    const TokErrorCase& c = GetParam();
    TokenParser t({"::", "=", ";"}, ParserBase::kCppComments, false);
    // The first call that raises ends the sequence, so each row reports a single error.
    std::string error = ErrorOf([&] {
        t.Start(strptr(c.text));
        t.ReadIdent();
        t.Expect("=");
        t.ReadString();
        t.Expect(";");
    });
    EXPECT_EQ(error, c.error);
    // Stays at -1 when nothing was raised, as the first row expects.
    EXPECT_EQ(t.GetErrorLine(), c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, TokenParserErrors,
                         testing::Values(TokErrorCase{"x = \"a\";", "", -1},
                                         TokErrorCase{"x \n\"a\";", "= expected", 1},
                                         TokErrorCase{"x = 5;", "String expected", 0},
                                         TokErrorCase{"x = \"a\"\n\n", "; expected", 2},
                                         TokErrorCase{"5 = \"a\";", "Identifier expected", 0},
                                         TokErrorCase{"x = \"a\" ? ;", "Unrecognizable input", 0},
                                         TokErrorCase{"x : \"a\";", "Unrecognizable input", 0},
                                         TokErrorCase{"x = \"a\n\";", "Unterminated string", 0}),
                         zel::test::RowName());

} // namespace
} // namespace zel
