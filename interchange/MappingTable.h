#pragma once
// The distinct texture mappings of one write (the mapping stream, the "TxtMappingAgg" plug): each
// held as a clone, with the mapping it was made from; and the reading and writing of one mapping
// as a data type.
//
// IndexOf(m): the index of the first entry that came from `m` or whose clone Equals it; a clone of
// `m` is appended when none does. The sources are borrowed and must live while the table is used.
// One thread; no lock.

#include "platform/core/BitStream.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/IProjMapping.h"

namespace zel {

class MappingTable {
public:
    int IndexOf(IProjMapping* m);
    int Count() const { return entries_.Count(); }
    IProjMapping* At(int i) const { return entries_[i].clone.get(); }
    // The count, then each clone as a data type.
    void Write(BitStream& s) const;
    void Clear() { entries_.Empty(); }

private:
    struct Entry {
        IProjMapping* source;
        refptr<IProjMapping> clone;
    };
    TAry<Entry> entries_;
};

// A mapping as a data type (a null data type for a mapping that cannot store itself). ErrorX from
// WriteDataType for a class the fragment factory does not know.
void WriteMapping(BitStream& s, IProjMapping* m);
// A clone of the mapping a data type holds, or null for a null data type or one that is not a
// mapping. ErrorX for a bad data type.
refptr<IProjMapping> ReadMapping(BitStream& s);

} // namespace zel
