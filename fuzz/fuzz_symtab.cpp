// Fuzz target of the symbol-table reader: any text reads into a table or raises ErrorX, never a crash
// or hang; the getters of a table that read raise ErrorX or answer.

#include "platform/core/ErrorX.h"
#include "platform/core/RefPtr.h"
#include "platform/core/parse/SymTab.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    try {
        refptr<SymTab> t(CreateSymTab(strptr(reinterpret_cast<const char*>(data), size)));
        for (const char* name : {"ppi", "max_rad", "debug", "diff_pix_fraction"}) {
            try {
                t->getint(name);
            } catch (const ErrorX&) {
            }
            try {
                t->getfloat(name);
            } catch (const ErrorX&) {
            }
            try {
                t->getbool(name);
            } catch (const ErrorX&) {
            }
        }
    } catch (const ErrorX&) {
    }
    return 0;
}
