/*
 * Escapes a text for output byte by byte: a quote, a backslash and three control characters each
 * become two characters, so a line feed comes out as backslash and n.
 */
#include "platform/core/parse/QuotedString.h"

namespace zel {

void PrintQuotedString(cstring& out, strptr text) {
    out << '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        default:
            out << c;
        }
    }
    out << '"';
}

} // namespace zel
