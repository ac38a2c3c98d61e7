/*
 * Cuts a text into tokens, holding one at a time. Start loads the text and reads the first token;
 * Next replaces the current token's kind, text, number, operator index and line together. The
 * tests only look at that token, while Expect, ReadIdent and ReadString check it and then call
 * Next, so a mismatch raises before anything is consumed.
 */
#include "platform/core/parse/TokenParser.h"

#include <cstring>

namespace zel {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Lengths are compared first, so a mere prefix does not match.
bool SameText(strptr a, const char* b, bool caseSensitive) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (caseSensitive ? a.data()[i] != b[i] : Lower(a.data()[i]) != Lower(b[i])) return false;
    return true;
}

} // namespace

TokenParser::TokenParser(std::initializer_list<const char*> operators, int commentLanguage,
                         bool caseSensitive)
    : caseSensitive_(caseSensitive) {
    for (const char* op : operators)
        operators_.emplace_back(op);
    SetCommentLanguage(commentLanguage);
}

void TokenParser::Start(strptr text) {
    SetText(text);
    Next();
}

void TokenParser::Next() {
    // A tokenizer error leaves the parser at the end, so that no reader loops on the bad input.
    kind_ = TOK_END;
    SkipWhite();
    // Taken after the white space, so it is the token's own line. The base version must be named:
    // the override answers tokenLine_, which still holds the previous token's line.
    tokenLine_ = ParserBase::GetLineNumber();
    number_ = 0;
    op_ = -1;
    text_ = cstring();
    if (AtEndQ()) return;
    char c = Peek();
    std::string_view rest = Rest();
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
        kind_ = TOK_IDENT;
        text_ = ReadWord();
        return;
    }
    // The sign is taken before the operators are tried, so a-1 reads as the identifier a and the
    // number -1, while a - 1 gives three tokens if - is an operator.
    if (DigitQ(c) || (c == '-' && rest.size() > 1 && DigitQ(rest[1])) ||
        (c == '.' && rest.size() > 1 && DigitQ(rest[1]))) {
        size_t start = GetPos();
        if (!MaybeParseNumber(number_)) ErrorAt("Unrecognizable input");
        kind_ = TOK_NUMBER;
        text_ = cstring(strptr(Text().data() + start, GetPos() - start));
        return;
    }
    if (c == '"') {
        // The kind is set only after the string is read, so an error in it leaves TOK_END.
        MaybeParseString(text_);
        kind_ = TOK_STRING;
        return;
    }
    for (size_t i = 0; i < operators_.size(); ++i) {
        // The first match wins: with < listed before <=, the input <= would give < first.
        if (MaybeParse(operators_[i])) {
            kind_ = TOK_OPERATOR;
            op_ = int(i);
            text_ = cstring(strptr(operators_[i].data(), operators_[i].size()));
            return;
        }
    }
    ErrorAt("Unrecognizable input");
}

bool TokenParser::IsOp(const char* op) const {
    return kind_ == TOK_OPERATOR && SameText(text_, op, false);
}

bool TokenParser::IsWord(const char* word) const {
    return kind_ == TOK_IDENT && SameText(text_, word, caseSensitive_);
}

int TokenParser::FindKeyword(std::initializer_list<const char*> table) const {
    if (kind_ != TOK_IDENT) return -1;
    int i = 0;
    for (const char* word : table) {
        // Exact even when the parser was built case-insensitive, unlike IsWord.
        if (SameText(text_, word, true)) return i;
        ++i;
    }
    return -1;
}

void TokenParser::Expect(const char* op) {
    if (!IsOp(op)) {
        std::string message = std::string(op) + " expected";
        ErrorAt(strptr(message.data(), message.size()));
    }
    Next();
}

cstring TokenParser::Take(TokenKind kind, const char* missing) {
    if (kind_ != kind) ErrorAt(missing);
    // Copied before Next, which clears text_.
    cstring text = text_;
    Next();
    return text;
}

cstring TokenParser::ReadIdent() {
    return Take(TOK_IDENT, "Identifier expected");
}

cstring TokenParser::ReadString() {
    return Take(TOK_STRING, "String expected");
}

} // namespace zel
