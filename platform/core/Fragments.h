#pragma once
// Data types stored as named fragments, and the fragment factory that makes them by class name.
//
// A class that stores itself as a data type implements WithFragments: Write appends its fragments
// (each a name and a memory bit stream with the fragment's data) to a list; Read is handed one
// fragment at a time (its name and a bit stream positioned at its data) and answers whether it took
// it. Its class registers a creator under a class name with the factory (GetWithFragmentsFactory),
// usually from a static initialiser.
//
// WriteDataType writes an object (or a null data type) with its class name and all its fragments;
// ReadDataType makes the object of the class named in the stream through the factory and hands it
// the fragments. The framing is in FORMAT.md: every fragment carries its length, which is checked
// against the data before the reader moves on, and a fragment the object does not take is skipped.
// Failures raise ErrorX: an unknown class name, a truncated or inconsistent stream, an object whose
// class is not registered. The object that ReadDataType answers belongs to the caller (delete it).

#include <vector>

#include "platform/core/BitStream.h"
#include "platform/core/CString.h"
#include "platform/core/Guid.h"

namespace zel {

// The interface id of WithFragments.
inline constexpr GUID IID_WithFragments = MakeGuid("{45C6D434-8F66-4EEF-B6BC-3F2A647B9564}");

struct FragmentRecord {
    cstring name;
    BitStream* stream; // positioned at the fragment's data, which ends at the stream's end
};

struct Fragment {
    // The room a fragment's memory stream starts with.
    static constexpr std::size_t kInitialBytes = 10240;
    explicit Fragment(strptr n) : name(n), data(kInitialBytes) {}
    cstring name;
    MemBitStream data;
};

// The fragments an object writes; owns them.
class FragmentList {
public:
    FragmentList() = default;
    FragmentList(const FragmentList&) = delete;
    FragmentList& operator=(const FragmentList&) = delete;
    ~FragmentList();

    // Appends a fragment and answers it, to write its data into.
    Fragment& Add(strptr name);
    int Count() const { return int(items_.size()); }
    Fragment& operator[](int i) const { return *items_[std::size_t(i)]; }

private:
    std::vector<Fragment*> items_;
};

class WithFragments {
public:
    virtual void* CastTo(const GUID& iid) = 0;
    virtual bool Read(FragmentRecord& fragment) = 0;
    virtual void Write(FragmentList& fragments) = 0;
    virtual ~WithFragments();
};

class WithFragmentsFactory {
public:
    using Creator = WithFragments* (*)();

    // Registers a creator under a class name (names compared exactly). A name registered again
    // gets the later creator.
    void Register(Creator creator, const char* name);
    // A new object of the named class (the caller deletes it), or null for an unknown name.
    WithFragments* Create(strptr name) const;
    // The class name of an object, or null when its class was not registered. The first call makes
    // one object of each registered class to learn their types.
    const char* FindName(const WithFragments& object);

private:
    struct Entry;
    std::vector<Entry*> entries_;
    bool typesKnown_ = false;
};

WithFragmentsFactory& GetWithFragmentsFactory();

// Writes `object` (null: a null data type).
void WriteDataType(BitStream& stream, WithFragments* object);
// Reads a data type: a new object (the caller deletes it) or null for a null data type.
WithFragments* ReadDataType(BitStream& stream);

} // namespace zel
