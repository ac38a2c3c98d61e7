#pragma once
// One-call reading and writing of settings: the ReadOrWrite family (one overload per value type; the
// read flag chooses the direction) for values under a registry key and for the text of dialog
// controls, and the encoding of a list of strings into one registry string.
//
// Registry overloads: ReadOrWrite(keyPath, valueName, value, read). The key is opened under
// HKEY_CURRENT_USER (RegKey; created when written). Reading fills `value` only when the value is
// there (a missing value leaves the caller's default); writing stores it. The answer is the
// registry operation's success. The key path is the caller's, usually under GetAppRegistryKey().
// - TAry<cstring>: stored as one string (EncodeStrings); a read that finds a string which does not
//   decode answers false, the list then holding the strings decoded before the error.
// - CNumericData: stored as a double; a read passes the value through SetData with the field's own
//   bounds and precision, so it comes back clamped and rounded.
//
// Dialog overloads: ReadOrWrite(control, value, read). A null control answers false and changes
// nothing. Reading a cstring takes the control's text; reading a number evaluates the text (EvalInt,
// EvalFloat, EvalDouble: the whole text, blanks around allowed) and answers whether it was one, the
// value left as it was when not. Writing sets the control's text (numbers in the core's decimal
// printing) and answers true.
//
// Nothing here throws. Host's thread only (the registry itself is locked).

#include "framework/NumericData.h"
#include "platform/core/CString.h"
#include "platform/core/TAry.h"
#include "platform/win/QWnd.h"

namespace zel {

bool ReadOrWrite(const char* key, const char* name, TAry<cstring>& value, bool read);
bool ReadOrWrite(const char* key, const char* name, cstring& value, bool read);
bool ReadOrWrite(const char* key, const char* name, int& value, bool read);
bool ReadOrWrite(const char* key, const char* name, float& value, bool read);
bool ReadOrWrite(const char* key, const char* name, double& value, bool read);
bool ReadOrWrite(const char* key, const char* name, bool& value, bool read);
bool ReadOrWrite(const char* key, const char* name, CNumericData& value, bool read);

bool ReadOrWrite(QWnd control, cstring& value, bool read);
bool ReadOrWrite(QWnd control, int& value, bool read);
bool ReadOrWrite(QWnd control, float& value, bool read);
bool ReadOrWrite(QWnd control, double& value, bool read);

// The strings in order, each as a quoted string (PrintQuotedString: between double quotes, '\' the
// escape character), separated by one blank; the empty list gives the empty text.
cstring EncodeStrings(TAry<cstring>& list);
// Empties `list`, then appends the quoted strings of `text` in order, stopping at the end of the
// text or at the first item that is not a quoted string; answers true. A malformed string (for
// instance one without its closing quote) answers false; the strings before it stay in the list.
bool DecodeStrings(cstring& text, TAry<cstring>& list);

} // namespace zel
