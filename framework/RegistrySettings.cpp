/*
 * Moves settings between variables and either registry values or dialog controls, one flag
 * choosing the direction. The plain types share two templates, ReadOrWriteValue for the registry
 * and ReadOrWriteNumber for control text. String lists and CNumericData have registry bodies of
 * their own, since the first is stored as one encoded text and the second must pass through its
 * bounds again. EncodeStrings and DecodeStrings are two halves of one format and must change
 * together.
 */
#include "framework/RegistrySettings.h"

#include "platform/core/ErrorX.h"
#include "platform/core/RegKey.h"
#include "platform/core/parse/Eval.h"
#include "platform/core/parse/ParserBase.h"
#include "platform/core/parse/QuotedString.h"

namespace zel {

namespace {

// The registry overloads of the plain types: one RegKey call each way.
template <class T>
bool ReadOrWriteValue(const char* key, const char* name, T& value, bool read) {
    RegKey k{strptr(key)};
    return read ? k.Get(strptr(name), value) : k.Set(strptr(name), value);
}

// The dialog overloads of the numbers.
template <class T, bool (*Eval)(strptr, T&)>
bool ReadOrWriteNumber(QWnd control, T& value, bool read) {
    if (!control) return false;
    if (read) return Eval(control.GetText(), value);
    cstring text;
    text << value;
    control.SetText(text);
    return true;
}

} // namespace

bool ReadOrWrite(const char* key, const char* name, TAry<cstring>& value, bool read) {
    RegKey k{strptr(key)};
    if (!read) return k.SetString(strptr(name), EncodeStrings(value));
    cstring text;
    // A missing value returns before DecodeStrings, which empties the list first, so the caller's
    // default list survives.
    if (!k.GetString(strptr(name), text)) return false;
    return DecodeStrings(text, value);
}

bool ReadOrWrite(const char* key, const char* name, cstring& value, bool read) {
    return ReadOrWriteValue(key, name, value, read);
}

bool ReadOrWrite(const char* key, const char* name, int& value, bool read) {
    return ReadOrWriteValue(key, name, value, read);
}

bool ReadOrWrite(const char* key, const char* name, float& value, bool read) {
    return ReadOrWriteValue(key, name, value, read);
}

bool ReadOrWrite(const char* key, const char* name, double& value, bool read) {
    return ReadOrWriteValue(key, name, value, read);
}

bool ReadOrWrite(const char* key, const char* name, bool& value, bool read) {
    return ReadOrWriteValue(key, name, value, read);
}

bool ReadOrWrite(const char* key, const char* name, CNumericData& value, bool read) {
    RegKey k{strptr(key)};
    if (!read) return k.SetDouble(strptr(name), value.GetValue());
    // Read into a local so that a missing value leaves the field alone. SetData then gets the
    // field's current bounds and precision back with the new number: with bounds 0 and 10, a
    // stored 12 becomes 10.
    double v = 0;
    if (!k.GetDouble(strptr(name), v)) return false;
    value.SetData(v, value.GetMin(), value.GetMax(), value.GetPrecision());
    return true;
}

bool ReadOrWrite(QWnd control, cstring& value, bool read) {
    if (!control) return false;
    if (read)
        value = control.GetText();
    else
        control.SetText(value);
    return true;
}

bool ReadOrWrite(QWnd control, int& value, bool read) {
    return ReadOrWriteNumber<int, &EvalInt>(control, value, read);
}

bool ReadOrWrite(QWnd control, float& value, bool read) {
    return ReadOrWriteNumber<float, &EvalFloat>(control, value, read);
}

bool ReadOrWrite(QWnd control, double& value, bool read) {
    return ReadOrWriteNumber<double, &EvalDouble>(control, value, read);
}

cstring EncodeStrings(TAry<cstring>& list) {
    cstring text;
    for (int i = 0; i < list.Count(); ++i) {
        // The blank goes between items only, and the quotes keep blanks inside an item apart from
        // it: the items a and b c give "a" "b c".
        if (i > 0) text << ' ';
        PrintQuotedString(text, list[i]);
    }
    return text;
}

bool DecodeStrings(cstring& text, TAry<cstring>& list) {
    list.Empty();
    ParserBase parser(text, ParserBase::kNoComments);
    try {
        for (;;) {
            parser.SkipWhite();
            if (parser.AtEndQ()) break;
            cstring s;
            // An item that is not a quoted string ends the loop without an error: "a" "b" x yields
            // a and b, and the answer is true.
            if (!parser.MaybeParseString(s)) break;
            list.Add(std::move(s));
        }
    } catch (const ErrorX&) {
        // The parser reports a malformed string by throwing; it becomes a plain false here, with
        // the items already added left in the list.
        return false;
    }
    return true;
}

} // namespace zel
