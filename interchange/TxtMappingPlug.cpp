/*
 * Carries the texture mappings of an object's parts to and from the history file and repairs them
 * after loading. Writing gathers the distinct mappings and one index per part, then streams both;
 * reading turns each supported version into the same MappingList, which is then cloned onto the
 * parts. Mappings whose size does not fit the texture's image are dropped when the read finishes.
 * MappingQuarantine is a separate pass over whole objects: it drops misfits, rebuilds camera
 * mappings from texture camera data, and removes that data only after every object has been
 * handled.
 */
#include "interchange/TxtMappingPlug.h"

#include "interchange/AggSlots.h"
#include "interchange/HalvornAgg.h"
#include "interchange/MappingTable.h"
#include "interchange/OrvFactories.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/file/HXMPlugs.h"
#include "platform/file/HistFilePlug.h"
#include "texture/ICameraMapping.h"
#include "texture/TextArgs.h"
#include "undo/PlugFactoryImpl.h"

#include <cmath>
#include <string>

namespace zel {

namespace {

constexpr int kNoIndex = -1;
constexpr int kPinsVersion = 1;
constexpr int kRefusedVersion = 2;
constexpr double kPi = 3.14159265358979323846;

const char* const kUnsupported = "MappingReader: Unsupported mapping version (#2).";
const char* const kTooNew = "MappingReader: Mapping IO version %1 too new.";
const char* const kDiscarded = "Discarded %1 invalid projective texture mappings";
const char* const kFixed = "Fixed %1 projective texture mapping inconsistencies";

IPoint ImageSize(const TxtInfo* t) {
    return t && !t->image.EmptyQ() ? IPoint(t->image.Width(), t->image.Height()) : IPoint(0, 0);
}

// The index of the first entry that Equals `m` (read mappings are fresh objects), or a new entry.
int ShareOrAdd(TAry<refptr<IProjMapping>>& list, IProjMapping* m) {
    for (int i = 0; i < list.Count(); i++)
        if (list[i].get() == m || list[i]->Equals(m)) return i;
    // The list keeps its own clone, so later changes to the caller's mapping do not reach the
    // entry.
    IProjMapping* clone = nullptr;
    m->CloneInto(&clone);
    list.Add(refptr<IProjMapping>(clone));
    return list.Count() - 1;
}

void ReadVersion3(BitStream& s, MappingList& l) {
    int32_t n = s.GetSig32();
    TAry<int> entryOf; // per mapping read: its place in l.mappings, -1 for a null entry
    for (int32_t i = 0; i < n; i++) {
        refptr<IProjMapping> m = ReadMapping(s);
        // Null entries are left out of l.mappings, so stream positions and list positions can
        // differ. Reading A, null, B gives entryOf 0, -1, 1, and a part index of 2 in the stream
        // becomes 1.
        entryOf.Add(m ? l.mappings.Count() : kNoIndex);
        if (m) l.mappings.Add(m);
    }
    int32_t p = s.GetSig32();
    for (int32_t i = 0; i < p; i++) {
        int32_t at = s.GetSig32();
        l.indices.Add(at >= 0 && at < entryOf.Count() ? entryOf[at] : kNoIndex);
    }
}

// Versions 0 and 1: `count` entries of a bit and a mapping; version 1 reads the points first and
// the pins' point indices after each mapping.
void ReadOlder(BitStream& s, int version, int32_t count, MappingList& l) {
    TAry<FVector> points;
    if (version == kPinsVersion) {
        int32_t k = s.GetSig32();
        for (int32_t i = 0; i < k; i++) {
            float x = s.GetFloat(), y = s.GetFloat(), z = s.GetFloat();
            points.Add(FVector(x, y, z));
        }
    }
    for (int32_t i = 0; i < count; i++) {
        refptr<IProjMapping> m = s.GetBit() ? ReadMapping(s) : refptr<IProjMapping>();
        // The pin list has the length the mapping was read with, and one index is taken from the
        // stream per pin, even when it is out of range; skipping one would shift everything read
        // after it.
        if (m && version == kPinsVersion) {
            if (auto* pins = static_cast<TAry<Pin>*>(m->CastTo(&IID_CameraMappingPins)))
                for (Pin& pin : *pins) {
                    int32_t at = s.GetSig32();
                    FVector v = at >= 0 && at < points.Count() ? points[at] : FVector(0, 0, 0);
                    pin.x = v.x;
                    pin.y = v.y;
                    pin.z = v.z;
                }
        }
        l.indices.Add(m ? ShareOrAdd(l.mappings, m.get()) : kNoIndex);
    }
}

} // namespace

void MappingReader::Read(BitStream& s, int numParts, MappingList& out) {
    // The result is collected in a local list and moved to `out` at the end, because the stream
    // readers can throw halfway.
    MappingList l;
    int32_t first = s.GetSig32();
    // The first word is either a count or a negated version: 5 means version 0 with five entries,
    // -1 means version 1, and -3 means version 3.
    l.version = first >= 0 ? 0 : -first;
    if (l.version == kRefusedVersion) throw ErrorX(kUnsupported);
    if (l.version > kMappingIOVersion)
        throw ErrorX(FillArgs(kTooNew, {cstring(std::to_string(l.version))}).str());
    // Version 0 has its entry count in the first word, but version 1 stores none, so numParts must
    // equal the part count at writing or the reads fall out of step.
    if (l.version == kMappingIOVersion)
        ReadVersion3(s, l);
    else
        ReadOlder(s, l.version, l.version == 0 ? first : int32_t(numParts), l);
    out.mappings = std::move(l.mappings);
    out.indices = std::move(l.indices);
    out.version = l.version;
}

void BuildMappingList(DuTrans* obj, MappingList& out) {
    out.mappings.Empty();
    out.indices.Empty();
    out.version = kMappingIOVersion;
    MappingTable table;
    for (int i = 0; i < obj->parts.Count(); i++) {
        const ObjPart& part = obj->parts[i];
        IProjMapping* m = part.GetTxt(TXT_TEXTURE) ? part.GetMapping() : nullptr;
        // Parts with equal mappings get the same table index: mappings A, none, A give indices 0,
        // -1, 0 and one list entry. The list is filled from the table afterwards, in table order,
        // so the indices stay valid.
        out.indices.Add(m ? table.IndexOf(m) : kNoIndex);
    }
    for (int i = 0; i < table.Count(); i++)
        out.mappings.Add(refptr<IProjMapping>(table.At(i)));
}

void WriteMappingList(BitStream& s, const MappingList& l) {
    // The version is written negated because the reader takes a first word of zero or more as a
    // version-0 count.
    s.PutSig32(-kMappingIOVersion);
    s.PutSig32(l.mappings.Count());
    for (const refptr<IProjMapping>& m : l.mappings)
        WriteMapping(s, m.get());
    s.PutSig32(l.indices.Count());
    for (int i : l.indices)
        s.PutSig32(i);
}

void ApplyMappingList(DuTrans* obj, const MappingList& l) {
    for (int i = 0; i < l.indices.Count() && i < obj->parts.Count(); i++) {
        int at = l.indices[i];
        if (at < 0 || at >= l.mappings.Count()) continue;
        // Each part gets a clone of its own even when several indices name the same entry, so
        // parts can be changed separately afterwards.
        IProjMapping* clone = nullptr;
        l.mappings[at]->CloneInto(&clone);
        obj->parts[i].SetMapping(clone);
    }
}

int DropMisfitMappings(DuTrans* obj) {
    int n = 0;
    for (int i = 0; i < obj->parts.Count(); i++) {
        ObjPart& part = obj->parts[i];
        TxtInfo* t = part.GetTxt(TXT_TEXTURE);
        // Without a texture or with an empty image there is no size to compare, so the mapping
        // stays.
        if (!part.GetMapping() || !t || t->image.EmptyQ()) continue;
        if (part.GetMapping()->SameSizeQ(ImageSize(t))) continue;
        part.SetMapping(nullptr);
        n++;
    }
    return n;
}

namespace {

// Step 2 of the quarantine for one part whose texture carries camera data.
void ConvertCameraData(ObjPart& part, TxtInfo* t, CHalvornAgg* cam, int& discarded, int& fixed) {
    const IPoint size = ImageSize(t);
    // DropMisfitMappings passes over textures with an empty image, so a mapping can still reach
    // this check; it is then compared with size 0 x 0.
    if (part.GetMapping() && !part.GetMapping()->SameSizeQ(size)) {
        part.SetMapping(nullptr);
        discarded++;
    }
    const CTransform inverse = cam->transform.Inverse();
    objptr<ICameraMapping> work;
    auto* existing = part.GetMapping()
                         ? static_cast<ICameraMapping*>(part.GetMapping()->CastTo(&IID_CameraMappingEquals))
                         : nullptr;
    if (existing) {
        work = existing->Clone();
        // This comparison must come before the setters below, which overwrite the values in
        // `work`. A camera mapping that differs from the stored camera data counts as discarded,
        // as does a mapping of another kind.
        if (!(work->GetFocalLength() == cam->focalLength && *work->GetTransform() == inverse)) discarded++;
    } else {
        if (part.GetMapping()) discarded++;
        work = CreateCameraMapping(size);
    }
    // The angle is that between the camera axis and the image's side edge, in degrees: width 2000
    // and focal length 1000 give atan(1), which is 45.
    work->SetFieldOfView(float(std::atan(double(size.x) / (2.0 * double(cam->focalLength))) * 180.0 / kPi));
    work->SetTransform(inverse);
    IProjMapping* clone = nullptr;
    work->CloneInto(&clone);
    part.SetMapping(clone);
    fixed++;
}

} // namespace

void MappingQuarantine(aryptr<DuTrans*> objs, bool report) {
    int discarded = 0, fixed = 0;
    for (DuTrans* obj : objs) {
        if (!obj) continue;
        // Runs before the conversion, so a misfit is cleared and counted once; ConvertCameraData
        // then finds no mapping on that part and does not count it again.
        discarded += DropMisfitMappings(obj);
        for (int i = 0; i < obj->parts.Count(); i++) {
            TxtInfo* t = obj->parts[i].GetTxt(TXT_TEXTURE);
            if (CHalvornAgg* cam = FindAgg<CHalvornAgg>(t))
                ConvertCameraData(obj->parts[i], t, cam, discarded, fixed);
        }
        if (FindAgg<CHalvornAggContainer>(obj)) {
            fixed++;
            obj->SetAgg(CHalvornAggContainer::GetAggID(), nullptr);
        }
    }
    // The camera data goes in a second loop because several parts or objects can share a texture.
    // Removing it during the first loop would leave the later ones without data to convert.
    for (DuTrans* obj : objs) {
        if (!obj) continue;
        for (int i = 0; i < obj->parts.Count(); i++)
            if (TxtInfo* t = obj->parts[i].GetTxt(TXT_TEXTURE)) t->SetAgg(CHalvornAgg::GetAggID(), nullptr);
    }
    if (discarded == 0 || !report) return;
    AddWarning(FillArgs(kDiscarded, {cstring(std::to_string(discarded))}).view(), true);
    if (fixed != 0) AddWarning(FillArgs(kFixed, {cstring(std::to_string(fixed))}).view(), true);
}

// ---- The plugs ----

namespace {

class TxtMappingIPlug final : public HXMISkippableHeaderPlug {
public:
    void ReadData(BitStream& s, void*, void*) override {
        MappingReader::Read(s, obj_->parts.Count(), list_);
        ApplyMappingList(obj_, list_);
    }
    // The size check needs the textures' images, so it is kept apart from ReadData, which only
    // places the mappings.
    void FinishRead(BitStream&) override { DropMisfitMappings(obj_); }

private:
    MappingList list_;
};

class TxtMappingOPlug final : public HXMOSkippableHeaderPlug {
public:
    void WriteData(BitStream& s, void*, void*) override {
        BuildMappingList(obj_, list_);
        WriteMappingList(s, list_);
    }

private:
    MappingList list_;
};

bool AnyPartMappedQ(const DuTrans* obj) {
    for (int i = 0; i < obj->parts.Count(); i++)
        if (obj->parts[i].GetMapping()) return true;
    return false;
}

struct TxtMappingPlugs {
    static void MakeReadPlug(QBIHXMPlug* filePlug, DuTrans* obj) {
        SimpleAttachRead(new TxtMappingIPlug, filePlug, obj, kTxtMappingPlugTag);
    }
    static void MakeWritePlug(QBOHXMPlug* filePlug, DuTrans* obj) {
        // This test ignores textures while BuildMappingList does not, so an object whose mapped
        // parts have no texture still gets a plug, with zero mappings and an index of -1 per part.
        if (!AnyPartMappedQ(obj)) return;
        SimpleAttachWrite(new TxtMappingOPlug, filePlug, obj, kTxtMappingPlugTag);
    }
};

} // namespace

HXMPlugFactory* CreateTxtMappingPlugFactory() {
    return new PlugFactoryImpl<TxtMappingPlugs>;
}

void RegisterTxtMappingPlugFactory() {
    RegisterOrvFactory(CreateTxtMappingPlugFactory());
}

} // namespace zel
