#pragma once
// The texts that the host's menus and tooltips show for commands: a command's accelerators
// appended to a menu item or a tooltip, menu texts escaped or cleaned into plain command names,
// and a module's menu rewritten so that its items carry the command registry's 16-bit ids and
// their accelerator texts.
//
// The text of one accelerator is the core's AppendMod of its modifiers and key. Null records and
// records without accelerators leave texts as they are. Nothing here throws. Host's thread only.

#include "framework/CmdNames.h"
#include "platform/core/CString.h"
#include "platform/win/Menus.h"

// Appends "\t" and the text of the record's first accelerator (the one with the fewest modifiers).
void AppendMenuAccel(CmdInfo* info, zel::cstring& text);
// Appends " (" (no blank when the text is empty), the texts of all the record's accelerators
// joined by ", ", and ")".
void AppendToolTipAccel(CmdInfo* info, zel::cstring& text);
// Doubles every "&"; a text without one is left untouched.
void EscapeMenuChars(zel::cstring& text);
// Turns a menu text into a plain command name: tabs, line feeds and carriage returns go, and so
// does every "&" that is not followed by another "&" ("&&" becomes "&"); then the trailing dots
// and white space go ("Save &As..." becomes "Save As"). What stood after a tab stays
// ("Save\tF2" becomes "SaveF2").
void CleanCmdName(zel::cstring& text);
// For every item of `menu` and its submenus (items with a submenu and a text are submenus): the
// record of (module << 16) | item id is looked up in the command registry; an item with a record
// gets "\t" and its first accelerator appended when its text holds no tab yet, and the record's
// local id (CmdNames::GetLocalID) as its id. Items without a record are left as they are.
void PrepareMenuForDisplay(int module, HMENU menu);
