/*
 * Converts between text and simple values: it quotes strings, evaluates whole texts as numbers and
 * names accelerator keys. The evaluators trim the text, let a ParserBase read one number and
 * demand that nothing is left, turning a parser's ErrorX into false. AppendMod writes the
 * modifiers and leaves the key to the virtual-key or the character branch.
 */
#include "platform/core/parse/TextHelpers.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/ErrorX.h"
#include "platform/core/parse/ParserBase.h"

namespace zel {

namespace {

// The modifier flags of an accelerator (the accelerator table's flag byte).
constexpr int kVirtKey = 1, kShift = 4, kControl = 8, kAlt = 16;

struct KeyName {
    int code;
    const char* name;
};

// Virtual-key codes (the Win32 numbers) with a name of their own.
constexpr KeyName kKeyNames[] = {
    {0x08, "Backspace"}, {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},   {0x20, "Space"},
    {0x21, "PgUp"},      {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"},  {0x25, "Left"},
    {0x26, "Up"},        {0x27, "Right"}, {0x28, "Down"},  {0x2D, "Ins"},   {0x2E, "Del"},
    {0x6A, "Num *"},     {0x6B, "Num +"}, {0x6D, "Num -"}, {0x6E, "Num ."}, {0x6F, "Num /"},
};
constexpr int kVkNumpad0 = 0x60, kVkNumpad9 = 0x69, kVkF1 = 0x70, kVkF24 = 0x87;
// The blank (0x20) is left out, so as a character code it prints as Key 0x20.
constexpr int kFirstPrintable = 0x21, kLastPrintable = 0x7E;

void AppendHexKey(cstring& out, int key) {
    char buf[16];
    // The mask keeps a negative key to four digits: -1 gives Key 0xFFFF, while 7 is padded to Key
    // 0x07.
    std::snprintf(buf, sizeof buf, "Key 0x%02X", unsigned(key) & 0xFFFFu);
    out << buf;
}

void AppendVirtualKey(cstring& out, int key) {
    // Only digits and capitals stand for themselves here. Lower-case character codes overlap other
    // keys: 0x61 is the letter a in ASCII but Num 1 as a virtual key.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        out << char(key);
        return;
    }
    if (key >= kVkF1 && key <= kVkF24) {
        // For example 0x7B - 0x70 + 1 gives F12.
        out << "F" << (key - kVkF1 + 1);
        return;
    }
    if (key >= kVkNumpad0 && key <= kVkNumpad9) {
        out << "Num " << (key - kVkNumpad0);
        return;
    }
    for (const KeyName& k : kKeyNames)
        if (k.code == key) {
            out << k.name;
            return;
        }
    AppendHexKey(out, key);
}

// The text without surrounding white space.
strptr Trim(strptr text) {
    // The result is a view into the caller's text, not a copy; a text of white space alone leaves
    // b equal to e and gives an empty view.
    std::size_t b = 0, e = text.size();
    while (b < e && WhiteCharQ(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && WhiteCharQ(static_cast<unsigned char>(text[e - 1])))
        --e;
    return strptr(text.data() + b, e - b);
}

} // namespace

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

bool EvalInt(strptr text, int& value) {
    strptr t = Trim(text);
    if (t.EmptyQ()) return false;
    ParserBase p(t, ParserBase::kNoComments);
    try {
        // Read into a local first, so that a number followed by other text leaves the caller's
        // variable untouched.
        int v = p.ReadInt();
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
    // The range is tested as a double, before the cast, because converting a value outside the
    // float range is undefined: 1e39 is refused, while 1e-50 passes and becomes 0.
    if (!EvalDouble(text, v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;
    value = float(v);
    return true;
}

bool WhiteCharQ(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void AppendMod(cstring& out, int modifiers, int key) {
    // The order of these tests is the order in the text: modifiers 13 (8 + 4 + 1) with key 0x70
    // gives Ctrl+Shift+F1.
    if (modifiers & kControl) out << "Ctrl+";
    if (modifiers & kAlt) out << "Alt+";
    if (modifiers & kShift) out << "Shift+";
    if (modifiers & kVirtKey)
        AppendVirtualKey(out, key);
    else if (key >= kFirstPrintable && key <= kLastPrintable)
        out << char(key);
    else
        AppendHexKey(out, key);
}

} // namespace zel
