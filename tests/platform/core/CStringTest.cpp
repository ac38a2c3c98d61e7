/*
 * Tests an owning string, a non-owning view of characters and a separator helper for lists.
 * Several cases compare character pointers and not just text, to fix when storage is shared, kept
 * or given up. Others cover edits whose source lies inside the string being changed, number
 * output, searching, replacing and clamped lengths.
 */
#include "platform/core/CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/core/Bits.h"
#include "platform/core/ListSep.h"
#include "tests/support/CaseNames.h"

namespace zel {
namespace {

// The checks compare addresses: default, "" and copied empty strings must point at the same
// characters. Free and a move both put the source back on that shared storage.
TEST(CString, EmptyTextsShareOneStorage) {
    cstring a, b;
    cstring c("");
    cstring d(a);
    EXPECT_TRUE(a.SharedEmptyQ());
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), c.c_str());
    EXPECT_EQ(a.c_str(), d.c_str());
    EXPECT_EQ(a.c_str()[0], '\0');
    cstring e("text");
    EXPECT_FALSE(e.SharedEmptyQ());
    e.Free();
    EXPECT_EQ(e.c_str(), a.c_str());
    cstring moved("abc");
    cstring target(std::move(moved));
    EXPECT_TRUE(moved.SharedEmptyQ());
    EXPECT_EQ(target, "abc");
}

TEST(CString, LengthIsStoredBeforeTheCharacters) {
    cstring s("hello");
    s << " world";
    int32_t stored;
    // The length is a 32-bit integer that starts 8 bytes before the first character; 5 + 6
    // characters give 11.
    std::memcpy(&stored, s.c_str() - 8, 4);
    EXPECT_EQ(stored, 11);
    EXPECT_EQ(s.Length(), 11);
    EXPECT_EQ(s.c_str()[11], '\0');
}

// Empty sets the length to zero but keeps the buffer, so a shorter text set afterwards reuses the
// same address.
TEST(CString, EmptyKeepsStorageAndSetReplaces) {
    cstring s("a long enough text");
    const char* storage = s.c_str();
    s.Empty();
    EXPECT_TRUE(s.EmptyQ());
    EXPECT_EQ(s.c_str(), storage);
    s.Set("abc");
    EXPECT_EQ(s.c_str(), storage);
    EXPECT_EQ(s, "abc");
}

// The source lies in the buffer being changed, so growing or overwriting must not lose it before
// it is copied. Doubling two characters five times gives 64.
TEST(CString, AddingAPartOfItselfWorks) {
    cstring s("abcdefghijklmnop");
    s.Add(s);
    EXPECT_EQ(s, "abcdefghijklmnopabcdefghijklmnop");
    s.Set(strptr(s.c_str() + 4, 3));
    EXPECT_EQ(s, "efg");
    cstring t("xy");
    for (int i = 0; i < 5; ++i)
        t.Add(t.view());
    EXPECT_EQ(t.Length(), 64);
}

TEST(CString, ComparisonIsByLengthAndBytes) {
    cstring a("abc"), b("abd"), c("ab");
    // The explicit length keeps the bytes after the embedded zero, so this differs from "ab". When
    // one text is the start of another, the shorter sorts first.
    cstring withZero(strptr("ab\0c", 4));
    EXPECT_TRUE(a == cstring("abc"));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(c < a);
    EXPECT_NE(withZero, c);
    EXPECT_EQ(withZero.Length(), 4);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(a == std::string("abc"));
    EXPECT_TRUE(std::string("abd") != a);
    EXPECT_TRUE(strptr("abc") == a);
    EXPECT_TRUE(strptr("ABC").EqualQ(a, true));
    EXPECT_FALSE(strptr("ABC").EqualQ(a, false));
    EXPECT_LT(strptr("abc").Compare(strptr("abcd")), 0);
}

TEST(CString, IntegersPrintInDecimal) {
    cstring s;
    // INT_MIN has no positive counterpart in int, and the last two values do not fit a signed
    // 32-bit integer.
    s << 0 << ' ' << -17 << ' ' << INT_MIN << ' ' << 4294967295u << ' ' << (long long)(-9000000000LL);
    EXPECT_EQ(s, "0 -17 -2147483648 4294967295 -9000000000");
}

TEST(CString, FloatsPrintShortestTextThatReadsBack) {
    // Exact equality is meant: the printed text must parse to the very same value.
    // 0.30000000000000004 needs 17 digits for that, while 0.5 must stay short.
    for (double d : {0.1, 1.0 / 3.0, -2.5e-300, 123456789.0, 0.30000000000000004}) {
        cstring s;
        s << d;
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), d) << s.c_str();
    }
    for (float f : {0.1f, 3.4028235e38f, -1.0f / 3.0f}) {
        cstring s;
        s << f;
        EXPECT_EQ(std::strtof(s.c_str(), nullptr), f) << s.c_str();
    }
    cstring one;
    one << 0.5;
    EXPECT_EQ(one, "0.5");
}

struct ReplaceCase {
    const char* text;
    const char* from;
    const char* to;
    const char* result;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << "\"" << c.from << "\" to \"" << c.to << "\" in \"" << c.text << "\"";
}

class CStringReplaced : public ::testing::TestWithParam<ReplaceCase> {};

// Inserted text is not searched again, so "aaa" with "a" to "aa" ends at six characters. An empty
// search text changes nothing.
TEST_P(CStringReplaced, ReplacesEveryOccurrenceOnce) {
    ReplaceCase c = GetParam();
    EXPECT_EQ(cstring(c.text).Replaced(c.from, c.to), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CStringReplaced,
    ::testing::Values(ReplaceCase{"Cannot execute \"%1\".", "%1", "Cut", "Cannot execute \"Cut\"."},
                      ReplaceCase{"%1%1", "%1", "x", "xx"}, ReplaceCase{"aaa", "a", "aa", "aaaaaa"},
                      ReplaceCase{"abc", "", "x", "abc"}, ReplaceCase{"abc", "d", "x", "abc"},
                      ReplaceCase{"", "a", "b", ""}, ReplaceCase{"a::b::c", "::", "", "abc"}),
    zel::test::PrintedName());

TEST(CString, FindFirstAndLast) {
    cstring s("12::Name::x");
    EXPECT_EQ(s.Find("::"), 2);
    // With true the search gives the last match, here at index 8, after "12::Name".
    EXPECT_EQ(s.Find("::", true), 8);
    EXPECT_EQ(s.Find(";;"), -1);
    EXPECT_EQ(cstring().Find("a"), -1);
}

TEST(CString, RemoveDropsMarkedCharactersInOnePass) {
    cstring s("a&b&&c");
    // Marks refer to positions in the original text, here 1, 3 and 4, so they need no adjustment
    // as characters are dropped.
    IBitSet marks(s.Length());
    for (int i = 0; i < s.Length(); ++i)
        if (s[i] == '&') marks.Set(i);
    s.Remove(marks);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(s.Length(), 3);
}

// Mid past the end gives an empty text, SetLength fills new places with the given character, and
// Truncate never lengthens.
TEST(CString, MidTruncateAndSetLengthClamp) {
    cstring s("abcdef");
    EXPECT_EQ(s.Mid(2, 2), "cd");
    EXPECT_EQ(s.Mid(4), "ef");
    EXPECT_EQ(s.Mid(10), "");
    s.SetLength(8, '.');
    EXPECT_EQ(s, "abcdef..");
    s.Truncate(3);
    EXPECT_EQ(s, "abc");
    s.Truncate(10);
    EXPECT_EQ(s, "abc");
}

TEST(StrPtr, ViewsWithoutCopying) {
    const char* text = "hello";
    strptr p(text);
    EXPECT_EQ(p.data(), text);
    EXPECT_EQ(p.size(), 5u);
    // A null pointer becomes an empty view whose data can still be read as "".
    strptr none(static_cast<const char*>(nullptr));
    EXPECT_TRUE(none.empty());
    EXPECT_STREQ(none.data(), "");
    std::string st("abc");
    strptr fromString(st);
    EXPECT_EQ(fromString, strptr("abc"));
}

// The separator remembers whether it was written before: the first use writes nothing and later
// ones write the text. Reset makes the next item the first again.
TEST(ListSep, WritesSeparatorBeforeEveryItemButTheFirst) {
    cstring s;
    ListSep sep(", ");
    for (const char* item : {"Transform", "Topology", "Geometry"})
        s << sep << item;
    EXPECT_EQ(s, "Transform, Topology, Geometry");
    cstring none;
    ListSep unused(", ");
    EXPECT_EQ(none, "");
    sep.Reset();
    cstring again;
    again << sep << "one";
    EXPECT_EQ(again, "one");
}

} // namespace
} // namespace zel
