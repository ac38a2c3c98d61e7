#pragma once
// How an object's normal set stores its corner normals, read from its fields (ObjNorms.h).

#include "platform/core/mesh/ObjNorms.h"

namespace zel {

enum class NormStorage {
    PerFace,   // no current stored normals: every corner takes its face normal
    PerVertex, // one stored normal per vertex, at the vertex id (angle >= 180 without ids)
    PerCorner, // stored normals named by the per-face index triples
};

// An object without smoothing information (angle 0, no ids) counts as PerFace whatever its arrays
// hold: its corners blend nothing.
inline NormStorage GetNormStorage(const ObjNorms& n) {
    if (!n.HasNormalsQ() || !n.normalsValid || n.normIdx.EmptyQ()) return NormStorage::PerFace;
    if (n.smoothIds.EmptyQ() && n.angle >= 180.0f) return NormStorage::PerVertex;
    return NormStorage::PerCorner;
}

} // namespace zel
