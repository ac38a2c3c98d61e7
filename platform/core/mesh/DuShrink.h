#pragma once
// `DuShrink`: compacts an object: drops the faces and vertices that are not part of it any more and
// renumbers the rest densely.
//
// Dropped: faces of the list flagged removed (2), vertices of the list flagged removed that no kept
// face uses, and every record of the object's pools that is in no list (for example the faces a
// simplification relinked out of the lists). Kept records keep their addresses and their relative
// order of ids: ids become 0..n-1 in the order of the old ids, live and hidden records alike, and
// the per-id arrays and aggregates follow through DuTrans::RemapVertProps / RemapFaceProps (no
// recorder). Kept faces whose slots named a dropped face are relinked from their vertices.
// Invalidates: ids, and pointers to dropped records. Never throws (but for std::bad_alloc).

namespace zel {

class DuTrans;

// Answers whether anything was dropped or renumbered. Null does nothing.
bool DuShrink(DuTrans* obj);

} // namespace zel
