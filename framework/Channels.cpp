/*
 * Tracks which of 64 channel bits are in use and what each is called. Allocation looks for the
 * name first, so repeated requests for one name share a bit, and the other functions translate
 * between masks and names through the same table. Names are compared by text but stored as
 * pointers.
 */
#include "framework/Channels.h"

#include <cstring>

#include "framework/ObjChannels.h"
#include "platform/core/ListSep.h"
#include "platform/core/Warnings.h"

namespace {

const char kUnknown[] = "Unknown";

// Index of the lowest set bit; the mask is not 0.
int LowestBit(uint64_t mask) {
    // Searches the low word first: for a mask with only bit 33 set, low is 0 and the high word
    // gives 32 + 1.
    uint32_t low = uint32_t(mask);
    if (low != 0) return zel::IndexOfFirst1(low);
    return 32 + zel::IndexOfFirst1(uint32_t(mask >> 32));
}

} // namespace

// Reserved bits start without names, so they print as "Unknown" until SetChannelName names them.
ChannelsBase::ChannelsBase(uint64_t reserved) : used_(reserved) {
    for (const char*& n : names_)
        n = nullptr;
}

int ChannelsBase::AllocChannelBit(const char* name) {
    if (name) {
        // This covers reserved bits too, so a name given through SetChannelName is found instead
        // of taking a second bit.
        for (int bit = 0; bit < 64; ++bit)
            if (names_[bit] && std::strcmp(names_[bit], name) == 0) return bit;
    }
    uint64_t got = used_.alloc(1);
    if (got == 0) {
        zel::cstring text("Ran out of channels while allocating mask ");
        if (name) text.Add(name);
        zel::AddWarning(text, true);
        return -1;
    }
    int bit = LowestBit(got);
    names_[bit] = name;
    return bit;
}

uint64_t ChannelsBase::FindChannel(const char* name) const {
    if (!name) return 0;
    for (int bit = 0; bit < 64; ++bit)
        if (names_[bit] && std::strcmp(names_[bit], name) == 0) return uint64_t(1) << bit;
    return 0;
}

void ChannelsBase::FreeChannel(uint64_t mask) {
    used_.free(mask);
    // Without this, a later AllocChannelBit with the old name would return a bit that is no longer
    // in use.
    for (int bit = 0; bit < 64; ++bit)
        if (mask & (uint64_t(1) << bit)) names_[bit] = nullptr;
}

const char* ChannelsBase::GetChannelName(uint64_t mask) const {
    // An empty mask has no lowest bit; answer as for a nameless one rather than read past the table.
    if (mask == 0) return kUnknown;
    const char* name = names_[LowestBit(mask)];
    return name ? name : kUnknown;
}

void ChannelsBase::SetChannelName(uint64_t mask, const char* name) {
    if (mask == 0) return;
    names_[LowestBit(mask)] = name;
}

zel::cstring& ChannelsBase::Print(zel::cstring& out, uint64_t mask) const {
    if (mask == 0) return out.Add("<NONE>");
    if (mask == ~uint64_t(0)) return out.Add("<ALL>");
    if (mask == zel::OBJ_ALL.Value()) return out.Add("<OBJ_ALL>");
    // Bits 0 and 2 set, with only bit 0 named "A", print as "{A, Unknown}".
    out.Add("{");
    zel::ListSep sep(", ");
    for (int bit = 0; bit < 64; ++bit) {
        if (!(mask & (uint64_t(1) << bit))) continue;
        sep.Put(out);
        out.Add(names_[bit] ? names_[bit] : kUnknown);
    }
    return out.Add("}");
}
