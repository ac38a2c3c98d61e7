/*
 * Edits command texts in place and ties menu items to command records. PrepareMenuForDisplay walks
 * a menu depth first, finds the record of each item and uses the text helpers to add its shortcut;
 * the tab marks where the shortcut begins.
 */
#include "framework/MenuTexts.h"

#include "framework/QMenu.h"
#include "platform/core/Bits.h"
#include "platform/core/ListSep.h"
#include "platform/core/parse/AccelText.h"
#include "platform/core/parse/WhiteChar.h"

using zel::cstring;

namespace {

constexpr char kTab = '\t', kLineFeed = '\n', kCarriageReturn = '\r', kAmp = '&', kDot = '.';
constexpr int kModuleShift = 16;
constexpr int kLastAsciiChar = 127;

bool HasAccelsQ(const CmdInfo* info) {
    return info && !info->accels.EmptyQ();
}

void AppendAccel(cstring& text, const CmdAccel& accel) {
    zel::AppendMod(text, accel.modifiers, accel.key);
}

} // namespace

void AppendMenuAccel(CmdInfo* info, cstring& text) {
    if (!HasAccelsQ(info)) return;
    text << kTab;
    AppendAccel(text, info->accels[0]);
}

void AppendToolTipAccel(CmdInfo* info, cstring& text) {
    if (!HasAccelsQ(info)) return;
    if (!text.EmptyQ()) text << ' ';
    text << '(';
    zel::ListSep sep(", ");
    for (const CmdAccel& accel : info->accels) {
        text << sep;
        AppendAccel(text, accel);
    }
    text << ')';
}

void EscapeMenuChars(cstring& text) {
    cstring escaped;
    escaped.Reserve(text.Length());
    for (char c : text) {
        escaped << c;
        if (c == kAmp) escaped << kAmp;
    }
    // The lengths differ only when an ampersand was doubled: "A&B" grows from 3 to 4 characters
    // and replaces the text.
    if (escaped.Length() != text.Length()) text = std::move(escaped);
}

void CleanCmdName(cstring& text) {
    const int n = text.Length();
    if (n == 0) return;
    // Characters are only marked at first and removed together at the end, so the indexes of both
    // loops stay valid.
    zel::IBitSet marks(n);
    for (int i = 0; i < n; ++i) {
        char c = text[std::size_t(i)];
        if (c == kTab || c == kLineFeed || c == kCarriageReturn) marks.Set(i);
        // In "A&&B" the ampersand at 1 is kept because another follows, and the one at 2 is
        // marked, which leaves "A&B".
        if (c == kAmp && (i == n - 1 || text[std::size_t(i + 1)] != kAmp)) marks.Set(i);
    }
    for (int i = n - 1; i >= 0; --i) {
        // Read as unsigned, bytes above 127 are never negative; they end the trimming without
        // reaching WhiteCharQ.
        int c = static_cast<unsigned char>(text[std::size_t(i)]);
        if (c == kDot || (c <= kLastAsciiChar && zel::WhiteCharQ(c)))
            marks.Set(i);
        else
            break;
    }
    text.Remove(marks);
}

void PrepareMenuForDisplay(int module, HMENU menu) {
    QMenu m(menu);
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        QMenuItemInfo item = m.GetItem(i);
        // An item that has a submenu but no text is not entered and is looked up like an ordinary
        // item.
        if (item.hSubMenu && !item.name.EmptyQ()) {
            PrepareMenuForDisplay(module, item.hSubMenu);
            continue;
        }
        CmdNames* names = GetCmdNames();
        // Module 2 with item id 5 gives 0x20005. The shift is done unsigned, so a large module
        // number cannot overflow a signed int.
        CmdInfo* info = names->Find(int((unsigned(module) << kModuleShift) | item.wID));
        if (!info) continue;
        cstring text = item.name;
        // A text that already holds a tab keeps the shortcut it shows.
        if (HasAccelsQ(info) && text.Find("\t") < 0) AppendMenuAccel(info, text);
        m.SetItemName(i, text);
        m.SetItemID(i, names->GetLocalID(info));
    }
}
