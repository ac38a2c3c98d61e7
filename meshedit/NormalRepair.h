#pragma once
// Normal repair of one object: turning inward-facing objects outward and refining face normals so
// that they reproduce the stored corner normals.
//
// All four operations change the object in place on the caller's thread, raise nothing and accept
// null (doing nothing). After corners are swapped the neighbour slots are cleared and the mesh is
// relinked at once (the mesh keeps no null slots between operations).

namespace zel {

class DuTrans;

// Property flags that protect an object from InvertNormals.
inline constexpr unsigned kInvertProtectFlags = 0x1c00;
// MaybeInvertNormals inverts when the mean outward measure is below this.
inline constexpr double kInwardLimit = -0.05;

// Decides from the geometry whether the faces point inward (the area-weighted mean of how far the
// face normals point away from the area centre, scaled by the faces' spread, below kInwardLimit) and
// then inverts the object with InvertNormals. Objects without vertices or with per-face
// texture-coordinate indices are left alone. Answers true when it inverted the object.
bool MaybeInvertNormals(DuTrans* obj);

// Turns the object inside out: drops the history, negates the current stored normals and refined
// face normals, swaps the second and third entry of every per-face index triple and the second and
// third corner of every face, relinks and compacts the object. Nothing when the object carries any
// of kInvertProtectFlags or its required byte is clear.
void InvertNormals(DuTrans* obj);

// Reverses the corner order of every live face together with its per-face normal and
// texture-coordinate indices, and relinks; normals, history and flags are not touched.
void InvertFaces(DuTrans* obj);

// The measure MaybeInvertNormals compares with kInwardLimit; 0 when it is undefined (no vertices,
// zero area, zero spread). Exposed for tests and tools.
double OutwardMeasure(const DuTrans* obj);

} // namespace zel

// Adjusts the object's face normals so that, averaged with the corner weights around each shared
// normal, they reproduce the stored normals; marks them refined (ObjNorms::faceNormalsRefined) and
// the stored normals no longer current. Answers true when it refined; false when the object has no
// normals, its stored normals are not current or its face normals are already refined.
bool MaybeRefineFaceNormals(zel::DuTrans* obj);

namespace zel {

// One refinement run on an object whose face normals are computed: the passes of
// MaybeRefineFaceNormals, answering the number of passes that lowered the error and the last error.
struct RefineStats {
    int passes = 0;
    double lastError = 0.0;
    double firstError = 0.0;
};
RefineStats RefineFaceNormals(DuTrans* obj);

} // namespace zel
