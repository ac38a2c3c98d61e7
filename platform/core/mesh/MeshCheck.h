#pragma once
// Checks of the mesh conventions (CONVENTIONS.md), for tests after every operation and for repairs.
//
// CheckMeshMessage answers "" when every selected rule holds, else a message naming the first fault
// (face or vertex id and what is wrong). It never throws and never changes the mesh; its cost is
// linear in the records (plus the fan walks of non-mutual slots).

#include <cstdint>
#include <string>

namespace zel {

class DuTriang;
class DuTrans;

enum : unsigned {
    CHECK_LISTS = 1,   // list lengths match the counts, ids in span and unique, no freed record
    CHECK_LINKS = 2,   // vertex and neighbour slots name live records; every successor stands for
                       // the same vertex; every corner has exactly one predecessor (cycles);
                       // slots that point at each other lie across the same edge
    CHECK_BORDERS = 4, // a slot that does not point back names the start of an open fan
    CHECK_FLAGS = 8,   // no flag bit set that is neither fixed nor allocated; no live record flagged 2
    CHECK_TOPOLOGY = CHECK_LISTS | CHECK_LINKS,
    CHECK_ALL = CHECK_LISTS | CHECK_LINKS | CHECK_BORDERS | CHECK_FLAGS,
};

std::string CheckMeshMessage(const DuTriang& mesh, unsigned what);

// Throws ErrorX with the message of the first fault; `flags` selects the rules as above (0 means
// CHECK_TOPOLOGY); `value` is the object's own check value (kept for callers, not interpreted).
void CheckTriang(const DuTriang& mesh, unsigned flags, int value);
void CheckTriang(const DuTrans* obj, unsigned flags, int value);

} // namespace zel
