#pragma once
// TokenParser: splits a text into tokens for the small declaration languages of the modules.
//
// Tokens: identifiers (letter or '_', then letters, digits, '_'), numbers (decimal with optional
// fraction and exponent; a '-' directly followed by a digit belongs to the number), quoted strings
// (ParserBase::MaybeParseString rules), the operators given at construction (tried in their
// order, so list longer ones first) and the end of the text. Blanks, line ends and comments
// between tokens are skipped. Any other character raises "Unrecognizable input".
//
// The parser always looks at one current token; Next() moves to the following one. Errors are
// raised at the current token (ErrorAt), as ErrorX with the message unchanged.

#include "platform/core/parse/ParserBase.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace zel {

class TokenParser : public ParserBase {
public:
    enum TokenKind { TOK_END, TOK_IDENT, TOK_NUMBER, TOK_STRING, TOK_OPERATOR };

    // `caseSensitive` false: IsWord compares without regard to case (operators have no case).
    TokenParser(std::initializer_list<const char*> operators, int commentLanguage, bool caseSensitive);

    // Sets the text and reads its first token.
    void Start(strptr text);
    // Moves to the next token. Raises the tokenizer's errors at the offending place.
    void Next();

    TokenKind Kind() const { return kind_; }
    bool EndQ() const { return kind_ == TOK_END; }
    bool IdentQ() const { return kind_ == TOK_IDENT; }
    bool NumberQ() const { return kind_ == TOK_NUMBER; }
    bool StringQ() const { return kind_ == TOK_STRING; }
    // The token's text: the identifier, the string's contents, the operator, the number as written.
    const cstring& TokenText() const { return text_; }
    // The value of a number token (0 for others).
    double Number() const { return number_; }
    // Index of the operator in the constructor's list, -1 for other tokens.
    int OperatorIndex() const { return op_; }

    // Whether the current token is the operator `op`.
    bool IsOp(const char* op) const;
    // Whether the current token is the identifier `word` (case per the constructor's flag).
    bool IsWord(const char* word) const;
    // Exact (case-sensitive) lookup of an identifier token in a keyword table: its index, or -1
    // when the token is no identifier or not in the table.
    int FindKeyword(std::initializer_list<const char*> table) const;

    // Consumes the operator `op`, or raises `op` followed by " expected".
    void Expect(const char* op);
    // Consumes an identifier and answers it, or raises "Identifier expected".
    cstring ReadIdent();
    // Consumes a quoted string and answers its contents, or raises "String expected".
    cstring ReadString();

    // Line (from 0) at which the current token starts.
    int GetLineNumber() const override { return tokenLine_; }

private:
    // Consumes a token of `kind` and answers its text, or raises `missing`.
    cstring Take(TokenKind kind, const char* missing);

    std::vector<std::string> operators_;
    bool caseSensitive_;
    TokenKind kind_ = TOK_END;
    cstring text_;
    double number_ = 0;
    int op_ = -1;
    int tokenLine_ = 0;
};

} // namespace zel
