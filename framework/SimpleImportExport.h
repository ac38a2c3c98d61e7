#pragma once
// SimpleImporter and SimpleExporter: small counted descriptors of a file importer or exporter that
// the host lists beside the modules' own. Each has a primary interface (counting, its interface id,
// and answers the host may ask) and a secondary one that answers CastTo.
//
// Counted: the count starts at 0; the creators take the first reference and hand it out as a
// temp_refptr; Release at 0 deletes the object. The answers and flag bytes mean nothing to the
// library; they are what the host reads. Single-threaded.

#include <cstdint>

#include "platform/core/CString.h"
#include "platform/core/Guid.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"

inline constexpr zel::GUID IID_SimpleImporter = zel::MakeGuid("{ED434D41-20C0-4B34-A1A5-3EF69EDDCBAF}");
inline constexpr zel::GUID IID_SimpleExporter = zel::MakeGuid("{9D75B7D2-F38B-479E-B928-CAF877FC34E5}");

// The secondary interface of the descriptors.
class SimpleCast {
public:
    // The descriptor's primary interface for its own interface id, null for any other.
    virtual void* CastTo(const zel::GUID& iid) = 0;

protected:
    ~SimpleCast() = default;
};

class SimpleImporter {
public:
    explicit SimpleImporter(zel::strptr name);
    SimpleImporter(const SimpleImporter&) = delete;
    SimpleImporter& operator=(const SimpleImporter&) = delete;

    virtual int AddRef();
    // At 0 the object deletes itself; answers the new count.
    virtual int Release();
    // Writes IID_SimpleImporter into `iid` and answers it.
    virtual zel::GUID& GetIID(zel::GUID& iid);
    // Answers false.
    virtual bool Configure(void* owner);
    // Answers false.
    virtual bool ConfiguredQ();
    virtual ~SimpleImporter() = default;

    SimpleCast& Cast() { return cast_; }

    zel::cstring name;
    zel::cstring kind; // "Importer"
    uint8_t flags[4];  // 0, 1, 1, 1
    int refs = 0;

private:
    class Cast_ final : public SimpleCast {
    public:
        explicit Cast_(SimpleImporter& owner) : owner_(owner) {}
        void* CastTo(const zel::GUID& iid) override { return iid == IID_SimpleImporter ? &owner_ : nullptr; }

    private:
        SimpleImporter& owner_;
    };
    Cast_ cast_{*this};
};

class SimpleExporter {
public:
    explicit SimpleExporter(zel::strptr name);
    SimpleExporter(const SimpleExporter&) = delete;
    SimpleExporter& operator=(const SimpleExporter&) = delete;

    virtual int AddRef();
    virtual int Release();
    // Writes IID_SimpleExporter into `iid` and answers it.
    virtual zel::GUID& GetIID(zel::GUID& iid);
    // Answers false.
    virtual bool Configure(void* owner);
    // Answers true.
    virtual bool WritesFileQ();
    // Answers false.
    virtual bool ConfiguredQ();
    // Frees the list.
    virtual ~SimpleExporter();

    SimpleCast& Cast() { return cast_; }

    zel::cstring name;
    zel::cstring kind;      // "Exporter"
    uint8_t flagsA[2];      // 0, 1
    zel::TAry<int> entries; // empty; for the host
    uint8_t flagsB[2];      // 1, 1
    int refs = 0;

private:
    class Cast_ final : public SimpleCast {
    public:
        explicit Cast_(SimpleExporter& owner) : owner_(owner) {}
        void* CastTo(const zel::GUID& iid) override { return iid == IID_SimpleExporter ? &owner_ : nullptr; }

    private:
        SimpleExporter& owner_;
    };
    Cast_ cast_{*this};
};

// A new descriptor named `name`, with the one reference taken.
zel::temp_refptr<SimpleImporter> CreateSimpleImporter(zel::strptr name);
zel::temp_refptr<SimpleExporter> CreateSimpleExporter(zel::strptr name);
