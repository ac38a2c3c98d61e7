#pragma once
// The "TxtMappingAgg" plug: the texture mappings of an object's parts in the history file (it keeps
// no aggregate), the reader of its versions (MappingReader) and the repair pass of loaded objects
// (MappingQuarantine).
//
// Stream, version 3 (written), 32-bit words and mappings as data types: -3, mapping count N, the N
// distinct mappings, part count P, P indices (the part's mapping in the list, -1 for none or for a
// part without a texture). Read only: version 0 (first word C >= 0, then C entries of a bit and,
// when set, a mapping) and version 1 (-1, point count K, K points of three floats, then per part of
// the object a bit and, when set, a mapping followed by one point index per pin of its pin list).
// -2 raises ErrorX "MappingReader: Unsupported mapping version (#2)."; below -3 raises
// "MappingReader: Mapping IO version %1 too new.".
//
// What the reader never follows: a null entry (a null data type or one that is not a mapping), an
// index outside the mapping list and an entry beyond the object's parts count as -1 (the part keeps
// what it has); a version-1 point index outside the points gives the pin (0, 0, 0). A version-1
// mapping gets its pins' points before it is compared and shared. Negative counts read nothing.
// On an ErrorX the parts are as they were. One thread; no lock.

#include "platform/core/BitStream.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/IProjMapping.h"

namespace zel {

class DuTrans;
class HXMPlugFactory;

constexpr const char* kTxtMappingPlugTag = "TxtMappingAgg";
constexpr int kMappingIOVersion = 3;

// The mapping list of one object as a stream holds it: the mappings and an index per part.
struct MappingList {
    TAry<refptr<IProjMapping>> mappings; // owned clones, none null
    TAry<int> indices;                   // per part: the place in `mappings`, or -1
    int version = kMappingIOVersion;     // the version read
};

class MappingReader {
public:
    // Reads a list for an object of `numParts` parts (the count version 1 relies on). ErrorX for a
    // refused version or bad data; `out` is then unchanged.
    static void Read(BitStream& s, int numParts, MappingList& out);
};

// The list of `obj` as written: distinct mappings (the same object or an Equals one shares an
// entry) and the indices; parts without a texture count as without a mapping.
void BuildMappingList(DuTrans* obj, MappingList& out);
void WriteMappingList(BitStream& s, const MappingList& list);
// Part i gets a clone of entry indices[i] when that is not -1; other parts keep what they have.
void ApplyMappingList(DuTrans* obj, const MappingList& list);
// Clears the mapping of every part whose texture has an image the mapping's size does not fit;
// answers the number cleared.
int DropMisfitMappings(DuTrans* obj);

// The repair pass: drops misfit mappings, turns the camera data of the "HalvornAgg" plug into
// camera mappings of the parts and removes it (container and texture aggregates). With `report`,
// and only when some mapping was discarded: the warnings "Discarded %1 invalid projective texture
// mappings" and then, when some were fixed, "Fixed %1 projective texture mapping inconsistencies".
// Null objects are skipped.
void MappingQuarantine(aryptr<DuTrans*> objs, bool report);

// A new TxtMappingPlugFactory with count 0; the executable-init link's function registers one.
HXMPlugFactory* CreateTxtMappingPlugFactory();
void RegisterTxtMappingPlugFactory();

} // namespace zel
