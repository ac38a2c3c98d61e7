#pragma once
// Small text helpers of the core library's readers and printers.
//
// PrintQuotedString appends a text as a quoted string that ParserBase::MaybeParseString reads back
// to the same text: between double quotes, with '"' and '\' written as \" and \\, and line feed,
// carriage return and tab as \n, \r and \t (a quoted string must stay on one line). Other bytes are
// written as they are.
//
// EvalInt, EvalFloat and EvalDouble evaluate a whole text as a number: blanks around it are
// allowed, nothing else. EvalInt takes an optional sign and decimal digits (or 0x and hex digits)
// within the 32-bit signed range; EvalFloat and EvalDouble a decimal number with optional fraction
// and exponent (the rules of ParserBase::MaybeParseNumber), EvalFloat within the float range. Each
// answers whether the text was such a number; on failure the variable is left as it was.
//
// WhiteCharQ: the white-space set over the characters 0..127: blank, tab, line feed, vertical tab,
// form feed and carriage return. Any other value (also above 127) is not white.
//
// AppendMod appends the text of one accelerator: its modifiers as "Ctrl+", "Alt+" and "Shift+" (in
// that order; the modifier flags FCONTROL 8, FALT 16, FSHIFT 4), then its key. With FVIRTKEY (1)
// the key is a virtual-key code: letters and digits as themselves, F1 to F24, and the names "Tab",
// "Enter", "Esc", "Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down", "Ins",
// "Del", "Backspace", "Num 0".."Num 9", "Num *", "Num +", "Num -", "Num .", "Num /"; other codes as
// "Key 0x.." in hex. Without FVIRTKEY the key is a character code: a printable ASCII character as
// itself, others as "Key 0x..".
// Nothing here throws; all functions are thread-safe.

#include "platform/core/CString.h"

namespace zel {

void PrintQuotedString(cstring& out, strptr text);

bool EvalInt(strptr text, int& value);
bool EvalFloat(strptr text, float& value);
bool EvalDouble(strptr text, double& value);

bool WhiteCharQ(int c);

void AppendMod(cstring& out, int modifiers, int key);

} // namespace zel
