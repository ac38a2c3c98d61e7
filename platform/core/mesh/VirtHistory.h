#pragma once
// `VirtHistory`: the progressive history a mesh may carry, as the mesh sees it.
//
// The mesh only holds the pointer (DuTriang::SetHistory) and asks for the hidden faces and
// vertices, the position and the maximum position; the history itself (records, how a step is
// applied and undone) is implemented outside the core, in the file library. A history moves the
// mesh between levels of detail with Insert (one vertex back in) and Remove (one vertex out); both
// must follow the linking rules of CONVENTIONS.md exactly so that a step and its undo restore the
// mesh bit for bit.

#include <cstdint>

namespace zel {

struct DuFace;
struct DuVert;
struct DuEFace;
struct CTransform;
class DuTrans;

class VirtHistory {
public:
    virtual ~VirtHistory() = default;
    // The four-character type tag (for example 'hxmh').
    virtual uint32_t GetHistoryType() const = 0;
    // The current position: 0 is the coarsest level, GetMaxPos() the full resolution.
    virtual int GetPos() const = 0;
    virtual int GetMaxPos() const = 0;
    // Applies the record at the position (position + 1); answers a corner of the inserted vertex.
    virtual DuEFace* Insert() = 0;
    // Undoes the record before the position (position - 1).
    virtual void Remove() = 0;
    // A copy for a copied object: faceMap and vertMap map old ids to the copy's records (both of the
    // object's id span). Null when the history cannot be copied; the caller owns the result.
    virtual VirtHistory* Clone(DuFace* const* faceMap, DuVert* const* vertMap, void* unused,
                               DuTrans* target) = 0;
    virtual void ApplyXForm(const CTransform&) {}
    virtual void CropRight() {}
    virtual void CropLeft() {}
    virtual void Compact() {}
    virtual void AddMemUsage(double&, double&, double&) const {}
    // The number of faces the history currently hides, then the first of them; the hidden faces are
    // chained through their next links like the visible list. The same for the vertices.
    virtual int GetHiddenFaces() const = 0;
    virtual DuFace* GetFirstHiddenFace() const = 0;
    virtual int GetHiddenVerts() const = 0;
    virtual DuVert* GetFirstHiddenVert() const = 0;
};

} // namespace zel
