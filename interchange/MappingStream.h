#pragma once
// The mapping stream (the ".enh" file of the messages): what a scene loses when its objects go out
// through an exchange format without part names and texture mappings.
//
// ExportMapping gives every object and every part of a list a unique plain name in place of its
// own (UniqueNamer, fallbacks "object" and "region") and writes the old and new names with the
// texture mapping of each part; ImportMapping, given objects whose parts carry those new names
// again, gives the parts back their old names and mappings. Object names are not restored.
//
// Stream (32-bit words, strings by WriteString, mappings by WriteDataType):
//   version 3 | flag (version 3 only, 0 or 1) | object count
//   per object: new name, old name, part count;
//     per part: mapping index (-1: none), name index, new name
//   name count, the old part names | mapping count, the mappings (a null data type for a mapping
//   that cannot store itself).
// Versions 2 (no flag word) and 3 are read. Strings are zero-terminated (WriteString mode 0): a name
// is written up to its first zero byte.
//
// Mappings: the table holds one clone per distinct mapping (the same object, or one that Equals an
// entry, shares the entry); a part without a texture counts as having no mapping. On import each
// part gets a clone of its entry; an index outside the table, or an entry that is null (a mapping
// written as a null data type, or a data type that is not a mapping), clears the part's mapping.
// Runs on the caller's thread; no lock.

#include "platform/core/BitStream.h"
#include "platform/core/TAry.h"

namespace zel {

class DuTrans;

// The version ExportMapping writes.
inline constexpr int kMappingStreamVersion = 3;

// The message of ImportMapping for a version it does not read.
inline constexpr char kMappingStreamVersionError[] =
    "Incompatible versions of .enh file\nSome mapping information and names will not be restored";

// Renames the objects and their parts (they keep the new names) and writes the stream. Names are
// cut to `maxNameLength` characters; `flag` is only written. Null objects are left out. ErrorX
// from WriteDataType for a mapping whose class the fragment factory does not know.
void ExportMapping(aryptr<DuTrans*> objects, BitStream& stream, int maxNameLength, bool flag);

// Reads a stream and restores, for every part of `objects` whose name equals a recorded new name
// (the first record of a name wins), its old name (when the record's name index lies in the name
// table) and its mapping. Nothing changes until the whole stream has been read: a version other
// than 2 and 3 raises ErrorX with kMappingStreamVersionError, a stream that ends early the bit
// stream's ErrorX, and the objects are then as they were. Null objects are skipped.
void ImportMapping(aryptr<DuTrans*> objects, BitStream& stream);

} // namespace zel
