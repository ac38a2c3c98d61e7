#include "platform/core/Fragments.h"

#include <limits>
#include <memory>
#include <typeinfo>

#include "platform/core/ErrorX.h"

namespace zel {

FragmentList::~FragmentList() {
    for (Fragment* f : items_)
        delete f;
}

Fragment& FragmentList::Add(strptr name) {
    items_.push_back(new Fragment(name));
    return *items_.back();
}

WithFragments::~WithFragments() = default;

struct WithFragmentsFactory::Entry {
    cstring name;
    Creator creator;
    const std::type_info* type = nullptr;
};

WithFragmentsFactory& GetWithFragmentsFactory() {
    static WithFragmentsFactory* f = new WithFragmentsFactory; // made on first use, for static initialisers
    return *f;
}

void WithFragmentsFactory::Register(Creator creator, const char* name) {
    for (Entry* e : entries_)
        if (e->name == strptr(name)) {
            e->creator = creator;
            e->type = nullptr;
            typesKnown_ = false;
            return;
        }
    entries_.push_back(new Entry{cstring(name), creator, nullptr});
    typesKnown_ = false;
}

WithFragments* WithFragmentsFactory::Create(strptr name) const {
    for (Entry* e : entries_)
        if (e->name == name) return e->creator ? e->creator() : nullptr;
    return nullptr;
}

const char* WithFragmentsFactory::FindName(const WithFragments& object) {
    if (!typesKnown_) {
        // Learn each class's dynamic type from one object of it.
        for (Entry* e : entries_) {
            if (e->type || !e->creator) continue;
            std::unique_ptr<WithFragments> probe(e->creator());
            if (const WithFragments* p = probe.get()) e->type = &typeid(*p);
        }
        typesKnown_ = true;
    }
    const std::type_info& t = typeid(object);
    for (Entry* e : entries_) // the first registered name wins for a class with several
        if (e->type && *e->type == t) return e->name.c_str();
    return nullptr;
}

namespace {

// Copies `bits` bits from `from` (at its position) to `to` (at its position).
void CopyBits(BitStream& from, BitStream& to, std::size_t bits) {
    for (; bits >= 32; bits -= 32)
        to.PutBits(from.GetBits(32), 32);
    if (bits) to.PutBits(from.GetBits(int(bits)), int(bits));
}

} // namespace

void WriteDataType(BitStream& stream, WithFragments* object) {
    if (!object) {
        stream.Put32(0);
        return;
    }
    const char* name = GetWithFragmentsFactory().FindName(*object);
    if (!name) throw ErrorX("Data type is not registered with the fragment factory");
    FragmentList fragments;
    object->Write(fragments);
    stream.Put32(1);
    stream.PutString(name);
    stream.Put32(uint32_t(fragments.Count()));
    for (int i = 0; i < fragments.Count(); ++i) {
        Fragment& f = fragments[i];
        std::size_t bits = f.data.GetBitCount();
        if (bits > std::numeric_limits<uint32_t>::max()) throw ErrorX("Data type fragment too long");
        stream.PutString(f.name);
        stream.Put32(uint32_t(bits));
        f.data.SetBitPos(0);
        CopyBits(f.data, stream, bits);
    }
}

WithFragments* ReadDataType(BitStream& stream) {
    uint32_t present = stream.Get32();
    if (present == 0) return nullptr;
    if (present != 1) throw ErrorX("Bad data type header");
    cstring name = stream.GetString();
    std::unique_ptr<WithFragments> object(GetWithFragmentsFactory().Create(name));
    if (!object) throw ErrorX(cstring("Unknown data type \"") << name << "\"");
    uint32_t count = stream.Get32();
    for (uint32_t i = 0; i < count; ++i) {
        FragmentRecord record;
        record.name = stream.GetString();
        uint32_t bits = stream.Get32();
        // The length is checked before anything is copied: a corrupt length must not run away. A
        // stream over a source fetches what it does not hold yet (Underflow, not BitsLeft).
        if (!stream.Underflow(bits))
            throw ErrorX(cstring("Unexpected end of bit stream while reading data type fragment \"")
                         << record.name << "\"");
        MemBitStream data((bits + 7) / 8);
        CopyBits(stream, data, bits);
        data.SetBitPos(0);
        record.stream = &data;
        object->Read(record); // a fragment not taken is skipped
    }
    return object.release();
}

} // namespace zel
