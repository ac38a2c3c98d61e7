/*
 * Implements a forward cursor over an owned text. The reads of words, numbers and strings look
 * ahead with a local index and move pos_ only on success, so a failed read leaves the cursor at
 * the start of its token and ErrorAt records that line. They skip no white space themselves;
 * callers do that between tokens. Line counting rests on Advance: code that steps pos_ directly
 * does so only over characters that are not '\n'.
 */
#include "platform/core/parse/ParserBase.h"

#include "platform/core/ErrorX.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace zel {

ParserBase::ParserBase(strptr text, int commentLanguage) : comments_(commentLanguage) {
    SetText(text);
}

// The comment language and the last error line carry over to the new text.
void ParserBase::SetText(strptr text) {
    text_.assign(text.data(), text.size());
    pos_ = 0;
    line_ = 0;
}

void ParserBase::Advance(size_t n) {
    // A count that runs past the text is cut to its end.
    size_t end = pos_ + n > text_.size() ? text_.size() : pos_ + n;
    for (; pos_ < end; ++pos_)
        if (text_[pos_] == '\n') ++line_;
}

void ParserBase::SkipBlanks() {
    while (!AtEndQ() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
        ++pos_;
}

bool ParserBase::SkipWhite() {
    bool crossed = false;
    while (!AtEndQ()) {
        char c = text_[pos_];
        // A '\r' is a plain blank, so "\r\n" counts as one line end, through its '\n'.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos_;
        } else if (c == '\n') {
            crossed = true;
            Advance(1);
        } else if (comments_ == kCppComments && c == '/' && pos_ + 1 < text_.size() &&
                   text_[pos_ + 1] == '/') {
            // The line end that closes the comment is skipped by the next round.
            while (!AtEndQ() && text_[pos_] != '\n')
                ++pos_;
        } else if (comments_ == kCppComments && c == '/' && pos_ + 1 < text_.size() &&
                   text_[pos_ + 1] == '*') {
            size_t close = text_.find("*/", pos_ + 2);
            if (close == std::string::npos) ErrorAt("Unterminated comment");
            int before = line_;
            Advance(close + 2 - pos_);
            // A block comment counts as crossing a line end only when it contains one.
            crossed = crossed || line_ != before;
        } else {
            break;
        }
    }
    return crossed;
}

void ParserBase::SkipLine() {
    size_t nl = text_.find('\n', pos_);
    Advance(nl == std::string::npos ? text_.size() - pos_ : nl + 1 - pos_);
}

bool ParserBase::MaybeParse(std::string_view word) {
    // An empty word would match without consuming anything, which could keep a reader loop from
    // ending. The match is a plain prefix test: "int" also matches the start of "integer".
    if (word.empty() || Rest().substr(0, word.size()) != word) return false;
    Advance(word.size());
    return true;
}

cstring ParserBase::ReadWord() {
    size_t end = pos_;
    while (end < text_.size() && WordCharQ(text_[end]))
        ++end;
    if (end == pos_) ErrorAt("Identifier expected");
    cstring word(strptr(text_.data() + pos_, end - pos_));
    pos_ = end;
    return word;
}

int ParserBase::ReadInt() {
    size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) {
        negative = text_[p] == '-';
        ++p;
    }
    int base = 10;
    // The prefix counts only with a hex digit behind it: "0x1F" reads 31, while "0xg" is read as
    // decimal 0 and then rejected because of the 'x' that follows.
    if (p + 2 < text_.size() && text_[p] == '0' && (text_[p + 1] == 'x' || text_[p + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text_[p + 2]))) {
        base = 16;
        p += 2;
    }
    // Parse into 64 bits so that the range test is exact; longer digit runs overflow there too.
    unsigned long long magnitude = 0;
    // The sign is already consumed and an unsigned parse accepts no minus, so "+-5" stops at once
    // and raises.
    auto [end, ec] = std::from_chars(text_.data() + p, text_.data() + text_.size(), magnitude, base);
    if (end == text_.data() + p) ErrorAt("Integer expected");
    // The limit depends on the sign: 2147483648 is allowed after a minus, 2147483647 otherwise.
    long long limit =
        negative ? -static_cast<long long>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    // On overflow from_chars leaves magnitude at 0, so the error code has to be tested as well.
    if (ec == std::errc::result_out_of_range || magnitude > static_cast<unsigned long long>(limit))
        ErrorAt("Integer out of range");
    // Refuses a number that runs into a word, such as "12ab"; "1.5" reads 1 and leaves the cursor
    // at the point.
    if (end < text_.data() + text_.size() && WordCharQ(*end)) ErrorAt("Integer expected");
    pos_ = size_t(end - text_.data());
    long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return static_cast<int>(value);
}

bool ParserBase::MaybeParseString(cstring& out) {
    if (Peek() != '"') return false;
    std::string value;
    size_t p = pos_ + 1;
    for (;;) {
        if (p >= text_.size() || text_[p] == '\n' || text_[p] == '\r') ErrorAt("Unterminated string");
        char c = text_[p++];
        if (c == '"') break;
        // A backslash that ends the text is kept as a plain character, and the next round raises
        // for the missing quote.
        if (c == '\\' && p < text_.size()) {
            char e = text_[p++];
            switch (e) {
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case '"':
                value += '"';
                break;
            case '\\':
                value += '\\';
                break;
            default:
                // Unknown escapes stay as written, so GUID texts and paths pass unchanged.
                value += '\\';
                value += e;
            }
            continue;
        }
        value += c;
    }
    Advance(p - pos_);
    out = cstring(strptr(value.data(), value.size()));
    return true;
}

// The extent of the number is scanned by hand before from_chars sees it, which keeps out "inf" and
// "nan", forms from_chars would accept.
bool ParserBase::MaybeParseNumber(double& out) {
    size_t p = pos_;
    if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) ++p;
    size_t digits = p;
    while (p < text_.size() && DigitQ(text_[p]))
        ++p;
    bool any = p > digits;
    if (p < text_.size() && text_[p] == '.') {
        size_t frac = ++p;
        while (p < text_.size() && DigitQ(text_[p]))
            ++p;
        // One digit on either side of the point is enough: "5." and ".5" are numbers, "." is not.
        any = any || p > frac;
    }
    if (!any) return false;
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
        size_t q = p + 1;
        if (q < text_.size() && (text_[q] == '-' || text_[q] == '+')) ++q;
        size_t exp = q;
        while (q < text_.size() && DigitQ(text_[q]))
            ++q;
        // An exponent is taken only with digits: "2em" reads 2 and leaves "em" in the text.
        if (q > exp) p = q;
    }
    // from_chars does not take a leading '+'.
    size_t start = text_[pos_] == '+' ? pos_ + 1 : pos_;
    double value = 0;
    auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + p, value);
    if (ec == std::errc::result_out_of_range || !std::isfinite(value)) ErrorAt("Number out of range");
    if (ec != std::errc() || end != text_.data() + p) return false;
    pos_ = p;
    out = value;
    return true;
}

double ParserBase::ReadDouble() {
    double value = 0;
    if (!MaybeParseNumber(value)) ErrorAt("Not A Number");
    return value;
}

void ParserBase::ErrorAt(strptr message) {
    // GetLineNumber is virtual, so a derived reader can report its own numbering. The line is
    // stored before the throw because ErrorX is given only the message.
    errorLine_ = GetLineNumber();
    throw ErrorX(message);
}

void ParserBase::ErrorAt(const char* message) {
    // The explicit strptr selects the other overload; passing the bare pointer would call this one
    // again.
    ErrorAt(strptr(message));
}

} // namespace zel
