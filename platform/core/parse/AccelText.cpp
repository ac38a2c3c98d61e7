/*
 * Builds the readable text of a keyboard accelerator by appending to the caller's string.
 * AppendMod writes the modifier prefixes, then lets kVirtKey decide whether the key number is a
 * virtual-key code or a character code. On both ways a key without a readable form ends in
 * AppendHexKey.
 */
#include "platform/core/parse/AccelText.h"

#include <cstdio>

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
constexpr int kFirstPrintable = 0x21, kLastPrintable = 0x7E;

void AppendHexKey(cstring& out, int key) {
    char buf[16];
    // The mask keeps 16 bits, so at most four hex digits follow and the buffer is large enough.
    std::snprintf(buf, sizeof buf, "Key 0x%02X", unsigned(key) & 0xFFFFu);
    out << buf;
}

void AppendVirtualKey(cstring& out, int key) {
    // Virtual-key codes of digits and letters equal their upper-case ASCII codes.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        out << char(key);
        return;
    }
    if (key >= kVkF1 && key <= kVkF24) {
        // Code 0x7B gives 0x7B - 0x70 + 1 = 12, hence "F12".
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

} // namespace

void AppendMod(cstring& out, int modifiers, int key) {
    if (modifiers & kControl) out << "Ctrl+";
    if (modifiers & kAlt) out << "Alt+";
    if (modifiers & kShift) out << "Shift+";
    // The same number reads differently here: 0x25 is "Left" with the flag and '%' without it.
    if (modifiers & kVirtKey)
        AppendVirtualKey(out, key);
    else if (key >= kFirstPrintable && key <= kLastPrintable)
        out << char(key);
    else
        AppendHexKey(out, key);
}

} // namespace zel
