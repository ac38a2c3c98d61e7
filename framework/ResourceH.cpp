#include "framework/ResourceH.h"

#include "platform/core/ErrorX.h"
#include "platform/core/Warnings.h"
#include "platform/core/parse/ParserBase.h"
#include "platform/core/parse/TextFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

using namespace zel;

namespace {

constexpr int kFreeRun = 400;    // values a moved counter keeps free after it
constexpr int kFirstFresh = 100; // first value handed to a renumbered symbol

// "#define NAME", blanks to column 60, the value.
void PrintDefine(cstring& out, strptr name, int value) {
    out << "#define " << name;
    int pad = 52 - name.Length();
    out.SetLength(out.Length() + (pad < 1 ? 1 : pad), ' ');
    out << value << "\r\n";
}

} // namespace

void ResourceH::NextVal::Init(StrMap<int>& symbols, const char* n) {
    name = n;
    if (int* v = symbols.Find(name)) {
        value = *v;
        symbols.Remove(name);
    }
}

void ResourceH::NextVal::Print(cstring& out) const {
    if (value != -1) PrintDefine(out, name, value);
}

ResourceH::ResourceH() : symbols_(true) {}

ResourceH::~ResourceH() {
    for (StrEntry* e : entries_)
        delete e;
}

bool ResourceH::Read(cstring text) {
    inverseValid_ = false;
    ParserBase p(text.view(), ParserBase::kCppComments);
    try {
        for (;;) {
            p.SkipWhite();
            if (p.AtEndQ()) break;
            if (p.MaybeParse("#define")) {
                p.SkipBlanks();
                cstring name = p.ReadWord();
                if (symbols_.Find(name)) {
                    cstring w("Duplicate symbol ");
                    w << name;
                    AddWarning(w, true);
                }
                // A name alone on its line (or at the end) defines nothing.
                if (!p.SkipWhite() && !p.AtEndQ()) symbols_.Add(name, p.ReadInt());
            } else if (p.MaybeParse("#if") || p.MaybeParse("#end")) {
                p.SkipLine();
            } else {
                p.ErrorAt("Unrecognizable input");
            }
        }
    } catch (const ErrorX& e) {
        cstring w("Error in resource.h: ");
        w << e.GetMessage();
        AddWarning(w, true);
        return false;
    }
    for (int i = 0; i < kNumNextVals; ++i)
        next_[i].Init(symbols_, kNextValNames[i]);
    return true;
}

int ResourceH::GetID(strptr name) const {
    const int* v = symbols_.Find(name);
    return v ? *v : -1;
}

IntMap<cstring>& ResourceH::GetInvMap() {
    if (!inverseValid_) {
        inverse_.Flush();
        for (StrMap<int>::Iter it(symbols_); it; ++it)
            inverse_.Add(it.GetValue(), it.GetKey());
        inverseValid_ = true;
    }
    return inverse_;
}

void ResourceH::GetSymbolsByID(PtrTAry<StrEntry>& out) {
    for (StrEntry* e : entries_)
        delete e;
    entries_.Empty();
    for (StrMap<int>::Iter it(symbols_); it; ++it) {
        entries_.Add(new StrEntry{it.GetKey(), it.GetValue()});
        out.Add(entries_.Last());
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const StrEntry* a, const StrEntry* b) { return a->value < b->value; });
}

int ResourceH::RenumberDuplicates(cstring& report) {
    // 64-bit values: a counter near the top of the int range must not wrap while it is moved.
    std::set<int64_t> used;
    TAry<int*> duplicates;
    for (StrMap<int>::Iter it(symbols_); it; ++it) {
        if (!used.insert(it.GetValue()).second) duplicates.Add(&it.GetValue());
    }
    int changes = 0;
    int64_t candidate = kFirstFresh;
    for (int* value : duplicates) {
        while (used.count(candidate))
            ++candidate;
        used.insert(candidate);
        *value = int(candidate);
        ++changes;
    }
    // The report names the renumbered symbols in walk order; find their names by address.
    if (!duplicates.EmptyQ()) {
        int k = 0;
        for (StrMap<int>::Iter it(symbols_); it && k < duplicates.Count(); ++it) {
            if (&it.GetValue() == duplicates[k]) {
                report << "Symbol " << it.GetKey() << " renumbered to " << it.GetValue() << "\r\n";
                ++k;
            }
        }
    }
    // The runs a moved counter keeps free count as used for the counters after it; they are kept
    // as ranges rather than as 400 single values each.
    std::vector<std::pair<int64_t, int64_t>> reserved;
    // The largest used value in [lo, hi], or lo - 1 when there is none.
    auto lastUsed = [&](int64_t lo, int64_t hi) {
        int64_t last = lo - 1;
        auto it = used.upper_bound(hi);
        if (it != used.begin() && *std::prev(it) >= lo) last = *std::prev(it);
        for (const auto& [a, b] : reserved)
            if (a <= hi && b >= lo) last = std::max(last, std::min(b, hi));
        return last;
    };
    for (NextVal& next : next_) {
        int64_t value = next.value;
        // Jump past the last used value inside the window until the window is free; this ends at
        // the same value as restarting after the first used one found.
        for (int64_t last; (last = lastUsed(value, value + kFreeRun - 1)) >= value;)
            value = last + 1;
        if (value > std::numeric_limits<int>::max() - kFreeRun + 1)
            continue; // no room above: the counter stays where it was
        reserved.emplace_back(value, value + kFreeRun - 1);
        if (value != next.value) {
            next.value = int(value);
            ++changes;
            report << "Value " << next.name << " set to " << next.value << ". " << kFreeRun
                   << " subsequent values are free."
                   << "\r\n";
        }
    }
    inverseValid_ = false;
    inverse_.Flush();
    return changes;
}

void ResourceH::PrintSymbols(cstring& out) {
    PtrTAry<StrEntry> sorted;
    GetSymbolsByID(sorted);
    for (StrEntry* e : sorted)
        PrintDefine(out, e->name, e->value);
}

void ResourceH::PrintNextVals(cstring& out) const {
    out << "// Next default values for new objects\r\n";
    out << "// \r\n";
    out << "#ifdef APSTUDIO_INVOKED\r\n";
    out << "#ifndef APSTUDIO_READONLY_SYMBOLS\r\n";
    for (const NextVal& next : next_)
        next.Print(out);
    out << "#endif\r\n";
    out << "#endif\r\n";
}

bool ResourceH::Write(const char* path) {
    cstring text;
    text << "//{{NO_DEPENDENCIES}}\r\n" << kEditorComment << "\r\n";
    PrintSymbols(text);
    text << "\r\n";
    PrintNextVals(text);
    return StringToFile(path, text);
}
