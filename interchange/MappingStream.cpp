/*
 * Renames objects and parts to unique plain names on export and records what is needed to give the
 * parts their names and mappings back on import. While it renames, ExportMapping writes one record
 * per part and collects the old part names and the distinct mappings in two tables, which follow
 * the records in the stream. ImportMapping reads these sections in the same order into
 * ImportTables, and Restore then finds each part's record by its current name. The new name is the
 * only link between the two runs, so it must come through the exchange unchanged.
 */
#include "interchange/MappingStream.h"

#include "interchange/MappingTable.h"

#include <memory>

#include "interchange/UniqueNamer.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Fragments.h"
#include "platform/core/Maps.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

constexpr int kVersionWithoutFlag = 2;
constexpr int32_t kNoMapping = -1;

void PutString(BitStream& s, const cstring& text) {
    WriteString(s, text.c_str());
}

cstring GetString(BitStream& s) {
    cstring text;
    ReadString(s, text);
    return text;
}

// ---- Import: the records as read ----

struct PartRecord {
    int32_t mappingIndex;
    int32_t nameIndex;
    cstring newName;
};

struct ImportTables {
    TAry<PartRecord> parts; // over all objects, in stream order
    TAry<cstring> names;
    TAry<refptr<IProjMapping>> mappings; // null entries stand for no mapping
};

// Reads the version and skips the flag word; ErrorX for a version that is not read.
void ReadHeader(BitStream& s) {
    const int32_t version = s.GetSig32();
    // The flag word must be consumed before the object count can be read; version 2 goes straight
    // on to the count.
    if (version > kVersionWithoutFlag) s.Get32();
    if (version != kVersionWithoutFlag && version != kMappingStreamVersion)
        throw ErrorX(kMappingStreamVersionError);
}

// Entries are appended as they arrive: no count sizes anything before its data are read.
void ReadObjectRecords(BitStream& s, ImportTables& t) {
    const uint32_t objectCount = s.Get32();
    for (uint32_t i = 0; i < objectCount; i++) {
        // Both strings are read only to move the stream on to the part count.
        GetString(s); // the new object name
        GetString(s); // the old object name: object names are not restored
        const uint32_t partCount = s.Get32();
        for (uint32_t j = 0; j < partCount; j++) {
            PartRecord r;
            r.mappingIndex = s.GetSig32();
            r.nameIndex = s.GetSig32();
            r.newName = GetString(s);
            t.parts.Add(std::move(r));
        }
    }
}

void ReadNames(BitStream& s, ImportTables& t) {
    const uint32_t count = s.Get32();
    for (uint32_t i = 0; i < count; i++)
        t.names.Add(GetString(s));
}

void ReadMappings(BitStream& s, ImportTables& t) {
    const uint32_t count = s.Get32();
    for (uint32_t i = 0; i < count; i++)
        t.mappings.Add(ReadMapping(s));
}

// Gives the parts whose names were recorded their old names and mappings.
void Restore(aryptr<DuTrans*> objects, const ImportTables& t) {
    StrMap<int> byNewName;
    for (int i = 0; i < t.parts.Count(); i++) {
        bool isNew = false;
        int* slot = byNewName.AddNoValue(t.parts[i].newName, isNew);
        if (isNew) *slot = i; // the first record of a name wins
    }
    for (DuTrans* obj : objects) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); p++) {
            ObjPart& part = obj->parts[p];
            const int* found = byNewName.Find(part.name);
            if (!found) continue;
            const PartRecord& r = t.parts[*found];
            // The unsigned comparison rejects negative indices as well: -1 becomes 4294967295,
            // which is not below the count. The part then keeps its present name.
            if (uint32_t(r.nameIndex) < uint32_t(t.names.Count())) part.name = t.names[r.nameIndex];
            const bool inTable = uint32_t(r.mappingIndex) < uint32_t(t.mappings.Count());
            IProjMapping* entry = inTable ? t.mappings[r.mappingIndex].get() : nullptr;
            // Stays null when the record has no usable mapping. SetMapping runs in either case, so
            // a matched part does not keep the mapping it came with.
            IProjMapping* clone = nullptr;
            if (entry) entry->CloneInto(&clone);
            part.SetMapping(clone);
        }
    }
}

} // namespace

void ExportMapping(aryptr<DuTrans*> objects, BitStream& stream, int maxNameLength, bool flag) {
    UniqueNamer objectNamer("object", maxNameLength);
    UniqueNamer regionNamer("region", maxNameLength);
    MappingTable mappings;
    TAry<cstring> names;

    // The count goes out ahead of the records, so nulls are left out here just as in the loop
    // below; a mismatch would make the reader misplace every later field.
    int count = 0;
    for (DuTrans* obj : objects)
        count += obj ? 1 : 0;
    stream.Put32(uint32_t(kMappingStreamVersion));
    stream.Put32(flag ? 1u : 0u);
    stream.Put32(uint32_t(count));

    for (DuTrans* obj : objects) {
        if (!obj) continue;
        // Copied before the rename, since both names are written.
        const cstring oldName = obj->name;
        obj->name = objectNamer.MakeUnique(oldName);
        PutString(stream, obj->name);
        PutString(stream, oldName);
        stream.Put32(uint32_t(obj->parts.Count()));
        for (int p = 0; p < obj->parts.Count(); p++) {
            ObjPart& part = obj->parts[p];
            IProjMapping* m = part.GetTxt(TXT_TEXTURE) ? part.GetMapping() : nullptr;
            const int32_t mappingIndex = m ? mappings.IndexOf(m) : kNoMapping;
            const cstring oldPartName = part.name;
            part.name = regionNamer.MakeUnique(oldPartName);
            // Equal old names share one entry: with two parts called wall, both records hold the
            // same name index but different new names.
            int nameIndex = names.Find(oldPartName);
            if (nameIndex < 0) {
                nameIndex = names.Count();
                names.Add(oldPartName);
            }
            stream.PutSig32(mappingIndex);
            stream.PutSig32(nameIndex);
            PutString(stream, part.name);
        }
    }

    // Both tables are complete only after the last part, which is why they come after the records.
    stream.Put32(uint32_t(names.Count()));
    for (const cstring& n : names)
        PutString(stream, n);
    mappings.Write(stream);
}

void ImportMapping(aryptr<DuTrans*> objects, BitStream& stream) {
    ImportTables tables;
    ReadHeader(stream);
    ReadObjectRecords(stream, tables);
    ReadNames(stream, tables);
    ReadMappings(stream, tables);
    Restore(objects, tables);
}

} // namespace zel
