#pragma once
// ResourceH: the symbols of a module's resource.h (its text resource 200), as the resource
// editor writes them, read into a map from symbol names to values.
//
// Read takes "#define NAME VALUE" lines (a name standing alone defines nothing), skips "#if..."
// and "#end..." lines, blanks and comments; anything else ends the reading with a warning. The
// editor's four next-value counters (_APS_NEXT_..._VALUE) are kept apart from the symbols.
// RenumberDuplicates gives fresh values to symbols that share one and moves the counters past all
// used values; Write puts everything back in the editor's layout.
//
// Values are 32-bit ints; a value outside that range is a read error. Not thread-safe.

#include "platform/core/CString.h"
#include "platform/core/Maps.h"
#include "platform/core/TAry.h"

// One symbol as listed by GetSymbolsByID.
struct StrEntry {
    zel::cstring name;
    int value = 0;
};

class ResourceH {
public:
    // One next-value counter of the editor.
    struct NextVal {
        int value = -1;    // -1: absent
        zel::cstring name; // one of kNextValNames
        // The name becomes `name`; when `symbols` holds it, its value is taken and the symbol removed.
        void Init(zel::StrMap<int>& symbols, const char* name);
        // Appends the record's "#define" line when its value is not -1.
        void Print(zel::cstring& out) const;
    };

    static constexpr int kNumNextVals = 4;
    static constexpr const char* kNextValNames[kNumNextVals] = {
        "_APS_NEXT_RESOURCE_VALUE", "_APS_NEXT_COMMAND_VALUE", "_APS_NEXT_CONTROL_VALUE",
        "_APS_NEXT_SYMED_VALUE"};
    // The comment line that follows "//{{NO_DEPENDENCIES}}" in a written file.
    static constexpr const char* kEditorComment = "// Generated include file of the resource editor.";

    ResourceH();
    ~ResourceH();
    ResourceH(const ResourceH&) = delete;
    ResourceH& operator=(const ResourceH&) = delete;

    // Adds the symbols and counters of a resource.h text. True when the whole text was read.
    // A symbol defined twice warns "Duplicate symbol NAME" and reading goes on; an unreadable line
    // or value warns "Error in resource.h: " and the parser's message and answers false: the
    // symbols read before it stay, the counters are not taken over.
    bool Read(zel::cstring text);
    // The symbol's value, -1 when there is no such symbol.
    int GetID(zel::strptr name) const;
    // Value -> name of every symbol (of symbols sharing a value, the one listed last); rebuilt
    // after a change. The map belongs to this object.
    zel::IntMap<zel::cstring>& GetInvMap();
    // Appends every symbol (name and value) and sorts the whole array by ascending value. The
    // entries belong to this object and stay valid until the next GetSymbolsByID, Read,
    // RenumberDuplicates or destruction.
    void GetSymbolsByID(zel::PtrTAry<StrEntry>& out);
    // Gives every symbol whose value an earlier one has the lowest unused value from 100 up, moves
    // each counter to the first value from which 400 unused values follow, appends one line per
    // change to `report` and answers the number of changes.
    int RenumberDuplicates(zel::cstring& report);
    // Writes the symbols and counters as a resource.h file ("\r\n" line ends). False when the file
    // could not be written; an existing file is then left as it was.
    bool Write(const char* path);

    const NextVal& GetNextVal(int i) const { return next_[i]; }
    const zel::StrMap<int>& GetSymbols() const { return symbols_; }

private:
    void PrintSymbols(zel::cstring& out);
    void PrintNextVals(zel::cstring& out) const;

    zel::StrMap<int> symbols_;
    zel::IntMap<zel::cstring> inverse_;
    bool inverseValid_ = false;
    NextVal next_[kNumNextVals];
    zel::TAry<StrEntry*> entries_; // owned; see GetSymbolsByID
};
