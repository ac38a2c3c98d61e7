#pragma once
// EvalInt, EvalFloat and EvalDouble evaluate a whole text as a number: white space around it
// (WhiteCharQ) is allowed, nothing else. EvalInt takes an optional sign and decimal digits (or 0x
// and hex digits) within the 32-bit signed range; EvalFloat and EvalDouble a decimal number with
// optional fraction and exponent (the rules of ParserBase::MaybeParseNumber), EvalFloat within the
// float range. Each answers whether the text was such a number; on failure the variable is left as
// it was. Never throws; thread-safe.

#include "platform/core/CString.h"

namespace zel {

bool EvalInt(strptr text, int& value);
bool EvalFloat(strptr text, float& value);
bool EvalDouble(strptr text, double& value);

} // namespace zel
