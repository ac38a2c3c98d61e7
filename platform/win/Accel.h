#pragma once
// Win32 accelerator tables, headless.
//
// A table is an in-process copy of the entries it was created with. Implemented: creating,
// copying out (CopyAcceleratorTableA) and destroying tables. Left out: translating key messages.

#include "platform/win/WinTypes.h"

struct HACCEL__;
typedef HACCEL__* HACCEL;

// One accelerator: modifier flags, key (virtual-key or character code), command id.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// Flags of ACCEL::fVirt.
inline constexpr BYTE FVIRTKEY = 1;
inline constexpr BYTE FNOINVERT = 2;
inline constexpr BYTE FSHIFT = 4;
inline constexpr BYTE FCONTROL = 8;
inline constexpr BYTE FALT = 16;

// A new table holding the first `count` entries of `entries`; null when count < 1 or entries is
// null. The caller destroys it with DestroyAcceleratorTable.
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);

// With a null `entries`: the number of entries of the table. Otherwise copies at most `count`
// entries into `entries` and answers how many were copied. A null or dead table answers 0.
int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count);

// Frees the table; answers false for a null or dead table.
bool DestroyAcceleratorTable(HACCEL table);
