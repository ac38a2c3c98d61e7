#pragma once
// ParserBase: a cursor over a text for hand-written readers.
//
// The parser keeps its own copy of the text, so the caller's buffer may go away. It moves forward
// only; every read either consumes input or raises, so a reader loop built on it always ends.
// Errors are raised with ErrorAt, which remembers where they happened (GetErrorLine) and throws
// ErrorX with the message unchanged: callers add their own prefixes and line texts.
//
// Comment languages: kNoComments, or kCppComments ("//" to the end of the line and "/* ... */").

#include "platform/core/CString.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zel {

class ParserBase {
public:
    static constexpr int kNoComments = -1;
    static constexpr int kCppComments = 0;

    ParserBase() = default;
    explicit ParserBase(strptr text, int commentLanguage = kCppComments);
    virtual ~ParserBase() = default;

    // Replaces the text (copied) and goes back to its start.
    void SetText(strptr text);
    void SetCommentLanguage(int language) { comments_ = language; }

    // Position: byte offset, and the line (counted from 0) of the cursor.
    size_t GetPos() const { return pos_; }
    virtual int GetLineNumber() const { return line_; }
    bool AtEndQ() const { return pos_ >= text_.size(); }
    // The character at the cursor, 0 at the end.
    char Peek() const { return AtEndQ() ? 0 : text_[pos_]; }

    // Skips blanks and tabs on the current line.
    void SkipBlanks();
    // Skips blanks, line ends and comments; answers whether a line end was crossed.
    // Raises "Unterminated comment" for a "/*" without its "*/".
    bool SkipWhite();
    // Moves past the next line end (or to the end of the text).
    void SkipLine();

    // When the text continues with `word` (compared exactly), consumes it and answers true.
    bool MaybeParse(std::string_view word);
    // A word of letters, digits and '_'; raises "Identifier expected" when there is none.
    cstring ReadWord();
    // A decimal integer with an optional sign (or 0x hex); raises "Integer expected" or
    // "Integer out of range" (outside the 32-bit signed range).
    int ReadInt();
    // A quoted string at the cursor ("..." with \" \\ \n \r \t escapes): answers false and
    // consumes nothing when the cursor is not at a '"'; raises "Unterminated string" when the
    // closing quote is missing on the line.
    bool MaybeParseString(cstring& out);
    // A decimal number (sign, digits, fraction, exponent): answers false and consumes nothing when
    // there is none; raises "Number out of range" for a value that a double cannot hold.
    bool MaybeParseNumber(double& out);
    // As MaybeParseNumber, raising "Not A Number" when there is none.
    double ReadDouble();

    // Raises ErrorX with `message` at the cursor; the line is kept for GetErrorLine.
    [[noreturn]] void ErrorAt(strptr message);
    [[noreturn]] void ErrorAt(const char* message);
    // Line (from 0) of the last error raised through ErrorAt; -1 before any.
    int GetErrorLine() const { return errorLine_; }

protected:
    // Advances the cursor by n characters, counting line ends.
    void Advance(size_t n);
    std::string_view Rest() const { return std::string_view(text_).substr(pos_); }
    const std::string& Text() const { return text_; }
    // Sets the cursor back to an earlier or later position, recounting lines.
    void SetPos(size_t pos, int line) {
        pos_ = pos;
        line_ = line;
    }

private:
    std::string text_;
    size_t pos_ = 0;
    int line_ = 0;
    int comments_ = kCppComments;
    int errorLine_ = -1;
};

// Character classes shared by the readers.
inline bool WordCharQ(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool DigitQ(char c) {
    return c >= '0' && c <= '9';
}

} // namespace zel
