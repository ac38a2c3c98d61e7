/*
 * Collects distinct mappings as clones and converts single mappings to and from data types, going
 * through CastTo both ways because the stream functions work on WithFragments.
 */
#include "interchange/MappingTable.h"

#include "platform/core/Fragments.h"

#include <memory>

namespace zel {

int MappingTable::IndexOf(IProjMapping* m) {
    // Identity is tested first, so an entry's own source is matched without calling Equals.
    for (int i = 0; i < entries_.Count(); i++)
        if (entries_[i].source == m || entries_[i].clone->Equals(m)) return i;
    IProjMapping* clone = nullptr;
    m->CloneInto(&clone);
    entries_.Add(Entry{m, refptr<IProjMapping>(clone)});
    return entries_.Count() - 1;
}

void MappingTable::Write(BitStream& s) const {
    s.Put32(uint32_t(entries_.Count()));
    for (const Entry& e : entries_)
        WriteMapping(s, e.clone.get());
}

void WriteMapping(BitStream& s, IProjMapping* m) {
    WriteDataType(s, m ? static_cast<WithFragments*>(m->CastTo(&IID_WithFragments)) : nullptr);
}

refptr<IProjMapping> ReadMapping(BitStream& s) {
    // Owns the object read until the function returns; the caller gets only the clone.
    std::unique_ptr<WithFragments> read(ReadDataType(s));
    IProjMapping* m = read ? static_cast<IProjMapping*>(read->CastTo(IID_IProjMapping)) : nullptr;
    IProjMapping* clone = nullptr;
    if (m) m->CloneInto(&clone);
    return refptr<IProjMapping>(clone);
}

} // namespace zel
