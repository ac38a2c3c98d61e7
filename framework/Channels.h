#pragma once
// ChannelsBase and ChannelsMT: the registry that names the bits of one channel-mask family and
// hands out free bits by name at run time.
//
// Two registries exist: the object channels (GetObjChannels, ObjChannels.h) and the view channels
// (GetViewChannels, ViewChannels.h). Names are held as the caller's pointers, never copied or
// freed: pass string constants, or text that lives as long as the registry.
//
// Threads: ChannelsMT takes its lock for Alloc, SetChannelName and Print (the out-of-channels
// warning is issued with the lock held; the lock is re-entrant). FindChannel, GetChannelName and
// FreeChannel take no lock. Nothing here throws beyond what AddWarning and cstring may throw.

#include <cstdint>

#include "platform/core/Bits.h"
#include "platform/core/CString.h"
#include "platform/core/QFlags.h"
#include "platform/win/CriticalSection.h"

class ChannelsBase {
public:
    // `reserved`: the bits that are in use from the start (never handed out). All names null.
    explicit ChannelsBase(uint64_t reserved);

    // The bit of `name`, allocating a free one when no bit has that name yet (a null name always
    // allocates a nameless bit). -1 when every bit is in use: then the warning
    // "Ran out of channels while allocating mask <name>" goes to AddWarning (flag true).
    int AllocChannelBit(const char* name);
    // The mask with only the bit named `name` set; 0 when no bit has the name or it is null.
    uint64_t FindChannel(const char* name) const;
    // Gives the bits of `mask` back to the allocator and forgets their names.
    void FreeChannel(uint64_t mask);
    // The name of the lowest set bit of `mask`; "Unknown" when that bit has no name or the mask
    // is empty. Never null.
    const char* GetChannelName(uint64_t mask) const;
    // Names the lowest set bit of `mask` (nothing for an empty mask); does not change which bits
    // are in use.
    void SetChannelName(uint64_t mask, const char* name);
    // Appends the printed mask: "<NONE>" for 0, "<ALL>" for all 64 bits, "<OBJ_ALL>" for the object
    // mask OBJ_ALL, else "{" the names of the set bits from the lowest up, joined by ", ", "}".
    zel::cstring& Print(zel::cstring& out, uint64_t mask) const;

    // The bits now in use.
    uint64_t UsedBits() const { return used_.used(); }
    // The name pointer of bit 0..63 as held, null when the bit has no name.
    const char* NameOfBit(int bit) const { return bit >= 0 && bit < 64 ? names_[bit] : nullptr; }

private:
    zel::BitAllocator64 used_;
    const char* names_[64];
};

// Conversion between a channel mask type and its 64-bit word.
template <class Mask>
struct ChannelMaskTraits;

template <class E, class T>
struct ChannelMaskTraits<zel::QFlags<E, T>> {
    static constexpr int kBits = int(sizeof(T) * 8);
    static uint64_t Widen(const zel::QFlags<E, T>& m) { return uint64_t(m.Value()); }
    static zel::QFlags<E, T> Narrow(uint64_t v) { return zel::QFlags<E, T>(T(v)); }
};

// A ChannelsBase with a lock. A mask narrower than 64 bits keeps the bits it cannot hold reserved,
// so that allocation never hands out a bit its mask type would lose.
template <class Mask>
class ChannelsMT : public ChannelsBase {
    using Traits = ChannelMaskTraits<Mask>;

public:
    explicit ChannelsMT(const Mask& reserved) : ChannelsBase(Traits::Widen(reserved) | kUnholdable) {
        InitializeCriticalSection(&lock_);
    }
    ~ChannelsMT() { DeleteCriticalSection(&lock_); }
    ChannelsMT(const ChannelsMT&) = delete;
    ChannelsMT& operator=(const ChannelsMT&) = delete;

    // The mask of the bit named `name`, allocated when new; the empty mask when no bit is free.
    Mask Alloc(const char* name) {
        Lock hold(lock_);
        int bit = AllocChannelBit(name);
        if (bit < 0 || bit >= Traits::kBits) return Traits::Narrow(0);
        return Traits::Narrow(uint64_t(1) << bit);
    }
    void SetChannelName(const Mask& mask, const char* name) {
        Lock hold(lock_);
        ChannelsBase::SetChannelName(Traits::Widen(mask), name);
    }
    zel::cstring& Print(zel::cstring& out, const Mask& mask) {
        Lock hold(lock_);
        return ChannelsBase::Print(out, Traits::Widen(mask));
    }

private:
    static constexpr uint64_t kUnholdable = Traits::kBits >= 64 ? 0 : ~uint64_t(0) << (Traits::kBits % 64);

    struct Lock {
        explicit Lock(CRITICAL_SECTION& s) : section(s) { EnterCriticalSection(&section); }
        ~Lock() { LeaveCriticalSection(&section); }
        CRITICAL_SECTION& section;
    };

    CRITICAL_SECTION lock_;
};
