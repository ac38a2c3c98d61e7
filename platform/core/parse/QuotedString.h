#pragma once
// PrintQuotedString appends a text as a quoted string that ParserBase::MaybeParseString reads back
// to the same text: between double quotes, with '"' and '\' written as \" and \\, and line feed,
// carriage return and tab as \n, \r and \t (a quoted string must stay on one line). Other bytes
// are written as they are. Never throws; thread-safe.

#include "platform/core/CString.h"

namespace zel {

void PrintQuotedString(cstring& out, strptr text);

} // namespace zel
