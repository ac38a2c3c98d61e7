#pragma once
// `TriangWithLinkRank`: holds a planar triangulation (DuPlaneTriang) and marks its faces by link
// rank. The link rank of a face is the least number of line sides crossed on a way from the outer
// region (the faces on the frame) to the face, each side counted with its multiplicity. For closed
// lines its parity is the even-odd rule: odd faces lie inside the lines, even ones outside.
//
// Ownership: a triangulation this object made itself (see TriangLine) is deleted with it unless it
// was detached; one handed in by the caller stays the caller's. Not thread-safe.

#include "platform/core/mesh/DuPlaneTriang.h"

#include <cstdint>
#include <vector>

namespace zel {

class TriangWithLinkRank {
public:
    // Works on `triang` (null: none yet); the caller keeps ownership of a given triangulation.
    explicit TriangWithLinkRank(DuPlaneTriang* triang = nullptr) : triang_(triang) {}
    TriangWithLinkRank(const TriangWithLinkRank&) = delete;
    TriangWithLinkRank& operator=(const TriangWithLinkRank&) = delete;
    virtual ~TriangWithLinkRank();

    // The triangulation, or null when there is none yet.
    DuPlaneTriang* GetTriang() const { return triang_; }
    // Hands the triangulation to the caller (who deletes it then) and forgets it; null when none.
    DuPlaneTriang* DetachTriang();

    // Sets `flag` on the faces the mode chooses and clears it on all others: mode 1 the faces of even
    // link rank (outside closed lines), mode 0 those of odd rank (inside). Other modes clear the flag
    // everywhere. Nothing without a triangulation.
    void Mark(uint32_t flag, int mode);
    // The link rank of a face as the last Mark computed it; -1 before any Mark.
    int LinkRank(const DuFace* f) const;

    static constexpr int kMarkOdd = 0;
    static constexpr int kMarkEven = 1;

protected:
    DuPlaneTriang* triang_;
    bool owns_ = false;      // triang_ was made here
    std::vector<int> ranks_; // by face id
};

} // namespace zel
