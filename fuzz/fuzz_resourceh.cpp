// Fuzz target of the resource.h reader: any text gives symbols or a warning, never a crash or hang;
// renumbering and listing what was read must hold up as well.

#include "framework/ResourceH.h"
#include "platform/core/Warnings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResourceH symbols;
    symbols.Read(zel::cstring(reinterpret_cast<const char*>(data), size));
    zel::cstring report;
    symbols.RenumberDuplicates(report);
    zel::PtrTAry<StrEntry> entries;
    symbols.GetSymbolsByID(entries);
    symbols.GetInvMap();
    zel::ClearWarnings();
    return 0;
}
