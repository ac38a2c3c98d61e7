/*
 * Initialises the subsystems, then writes a text listing of them, of the channel bits and of the
 * two function chains. Initialisation comes first because the subsystem list is read from the
 * order it leaves behind. A thrown ErrorX becomes a printed line and a false result, and the rest
 * of the listing still follows. The chains are only walked through their next pointers.
 */
#include "platform/host/StartupReport.h"

#include <ostream>

#include "framework/Chains.h"
#include "framework/ObjChannels.h"
#include "framework/ViewChannels.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Subsystem.h"

namespace zel::host {

namespace {

int ChainLength(FuncChainLink* head) {
    int n = 0;
    for (FuncChainLink* l = head; l; l = l->next)
        ++n;
    return n;
}

const char* LinkLabel(FuncChainLink* link) {
    if (link == &HostRegistryCleanupLink()) return "host registries";
    if (link == &ClipboardCleanupLink()) return "clipboards";
    return "other";
}

void PrintChannels(std::ostream& out, const ChannelsBase& channels, int bits) {
    int named = 0;
    for (int bit = 0; bit < bits; ++bit) {
        const char* name = channels.NameOfBit(bit);
        if (!name) continue;
        out << "  " << bit << "  " << name << "\n";
        ++named;
    }
    // Names and used bits come from separate queries, so a bit that is used but has no name falls
    // in neither count, and the two need not add up to bits.
    uint64_t used = channels.UsedBits();
    int free = 0;
    // The 1 is widened to 64 bits before the shift because bit goes up to 63 for the object
    // channels.
    for (int bit = 0; bit < bits; ++bit)
        if (!(used & (uint64_t(1) << bit))) ++free;
    out << "  (" << named << " named, " << free << " free)\n";
}

} // namespace

bool PrintStartupReport(std::ostream& out) {
    bool ok = true;
    try {
        ok = GetSubsystemManager().InitializeAll();
    } catch (const ErrorX& e) {
        out << "Subsystems failed to initialise: " << e.what() << "\n";
        ok = false;
    }

    out << "Subsystems, in order of initialisation:\n";
    for (const cstring& name : GetSubsystemManager().InitOrder())
        out << "  " << name.c_str() << "\n";

    out << "Object channels:\n";
    PrintChannels(out, GetObjChannels(), 64);
    out << "View channels:\n";
    PrintChannels(out, GetViewChannels(), 32);

    out << "Executable-init chain: " << ChainLength(GetExeInitFuncChain()) << " links\n";
    out << "Clean-up chain: " << ChainLength(GetOrvLibCleanupFuncs()) << " links, running order:";
    for (FuncChainLink* l = GetOrvLibCleanupFuncs(); l; l = l->next)
        out << " [" << LinkLabel(l) << "]";
    out << "\n";
    return ok;
}

} // namespace zel::host
