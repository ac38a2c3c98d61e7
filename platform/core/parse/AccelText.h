#pragma once
// AppendMod appends the text of one accelerator: its modifiers as "Ctrl+", "Alt+" and "Shift+" (in
// that order; the modifier flags FCONTROL 8, FALT 16, FSHIFT 4), then its key. With FVIRTKEY (1)
// the key is a virtual-key code: letters and digits as themselves, F1 to F24, and the names "Tab",
// "Enter", "Esc", "Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down", "Ins",
// "Del", "Backspace", "Num 0".."Num 9", "Num *", "Num +", "Num -", "Num .", "Num /"; other codes as
// "Key 0x.." in hex. Without FVIRTKEY the key is a character code: a printable ASCII character as
// itself, others as "Key 0x..". Never throws; thread-safe.

#include "platform/core/CString.h"

namespace zel {

void AppendMod(cstring& out, int modifiers, int key);

} // namespace zel
