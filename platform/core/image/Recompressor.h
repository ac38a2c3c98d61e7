#pragma once
// `Recompressor`: sends an image through a lossy coder and back in memory, so that a caller sees
// what saving at a quality gives and how many bytes it takes. Counted (a plain count; a new one
// has the count 0 and the Release that reaches 0 deletes it). The library supplies the coders
// (GetSnapRecompressor).

#include "platform/core/CString.h"
#include "platform/core/mesh/Snap.h"

namespace zel {

class Recompressor {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Codes `in` at `quality`, stores the coded size in *bytes and decodes the result into `out`.
    virtual void Recompress(Snap* in, Snap* out, int quality, int* bytes) = 0;
    virtual strptr GetName() = 0;
    virtual ~Recompressor() = default;
};

} // namespace zel
