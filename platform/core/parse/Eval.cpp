/*
 * Turns a whole text into a number: white space is trimmed, a ParserBase reads one number, and the
 * cursor must then stand at the end. An ErrorX from the parser becomes the answer false, and the
 * caller's variable is written only after the last check.
 */
#include "platform/core/parse/Eval.h"

#include <cmath>
#include <limits>

#include "platform/core/ErrorX.h"
#include "platform/core/parse/ParserBase.h"
#include "platform/core/parse/WhiteChar.h"

namespace zel {

namespace {

// The text without surrounding white space.
strptr Trim(strptr text) {
    std::size_t b = 0, e = text.size();
    while (b < e && WhiteCharQ(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && WhiteCharQ(static_cast<unsigned char>(text[e - 1])))
        --e;
    return strptr(text.data() + b, e - b);
}

} // namespace

bool EvalInt(strptr text, int& value) {
    strptr t = Trim(text);
    if (t.EmptyQ()) return false;
    ParserBase p(t, ParserBase::kNoComments);
    try {
        int v = p.ReadInt();
        // For "12 3" ReadInt stops after 12, and the rest makes the text fail.
        if (!p.AtEndQ()) return false;
        value = v;
        return true;
    } catch (const ErrorX&) {
        return false;
    }
}

bool EvalDouble(strptr text, double& value) {
    strptr t = Trim(text);
    if (t.EmptyQ()) return false;
    ParserBase p(t, ParserBase::kNoComments);
    try {
        double v = 0;
        if (!p.MaybeParseNumber(v) || !p.AtEndQ()) return false;
        value = v;
        return true;
    } catch (const ErrorX&) {
        return false;
    }
}

bool EvalFloat(strptr text, float& value) {
    double v = 0;
    // The range is tested before narrowing: 1e39 fits a double but is refused here.
    if (!EvalDouble(text, v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;
    value = float(v);
    return true;
}

} // namespace zel
