// The history-file reader with every plug factory of the library registered (the library's
// start-up chain ran). A file either fails with ErrorX or is read whole; then writing the objects
// again and reading that file must succeed and give the same number of objects, history steps and
// history types (a position history stays one).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/Chains.h"
#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Subsystem.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "platform/file/QBIHistFile.h"
#include "platform/file/QBOHistFile.h"

using namespace zel;

namespace {

[[noreturn]] void Mismatch() {
    std::abort();
}

void StartOnce() {
    static const bool started = [] {
        GetSubsystemManager().InitializeAll();
        CallChain(GetExeInitFuncChain());
        return true;
    }();
    (void)started;
}

struct Objects {
    PtrTAry<DuTrans> list;
    ~Objects() { list.DeleteAll(); }
};

int Steps(DuTrans* o) {
    return o->GetHistory() ? o->GetHistory()->GetMaxPos() : 0;
}

uint32_t Type(DuTrans* o) {
    return o->GetHistory() ? o->GetHistory()->GetHistoryType() : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    StartOnce();
    Objects first;
    try {
        BitStream s(data, size);
        QBIStdIOHistFile in(&s);
        AddOrvFactories(in);
        in.ReadAll(first.list);
    } catch (const ErrorX&) {
        return 0;
    }
    BitStream again;
    QBOHistFile out(&again, false);
    AddOrvFactories(out);
    out.Write(aryptr<DuTrans* const>(first.list.Items(), first.list.Count()), nullptr);
    Objects second;
    try {
        BitStream s(again.GetData(), again.GetByteCount());
        QBIStdIOHistFile in(&s);
        AddOrvFactories(in);
        in.ReadAll(second.list);
    } catch (const ErrorX&) {
        Mismatch();
    }
    if (second.list.Count() != first.list.Count()) Mismatch();
    for (int i = 0; i < first.list.Count(); i++)
        if (Steps(first.list[i]) != Steps(second.list[i]) || Type(first.list[i]) != Type(second.list[i]) ||
            first.list[i]->GetNumFaces() != second.list[i]->GetNumFaces())
            Mismatch();
    return 0;
}
