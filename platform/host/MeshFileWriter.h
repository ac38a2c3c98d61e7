#pragma once
// The host's writer of mesh files: an object's live mesh out as OBJ, PLY or OFF.
//
// ExtractMeshData takes what an object shows at its present history position: the live faces in face
// list order, the vertices they use renumbered compactly in order of first use (vertices hidden behind
// the history, or used by no live face, are not written), texture coordinates per corner (from the
// per-corner indices, or per vertex; -1 triples for faces of untextured parts) and the parts with the
// part index of every face.
//
// WriteMeshFile writes by the file's extension (any case):
//   OBJ  positions, texture coordinates, parts as materials (`usemtl` where the part changes); when a
//        part has colours or a texture, a material library "<stem>.mtl" beside the file, named by
//        `mtllib`.
//   PLY  binary little-endian: positions and, with texture coordinates, u and v per vertex (a vertex
//        is written once per texture coordinate it carries; faces of untextured parts get (0, 0));
//        no parts.
//   OFF  positions only.
// Each file is written to a new temporary file in the target folder, flushed to disk and renamed over
// the target, so a failed write never leaves a half file and an existing file is replaced only when
// the write succeeded. Throws zel::ErrorX "Cannot write mesh file "<path>": <why>" on every failure
// (unknown extension, no data, the folder not writable, the disk full).

#include <string>

#include "platform/host/MeshFileReader.h"

namespace zel {

MeshFileData ExtractMeshData(const DuTrans& object);

void WriteMeshFile(const std::string& path, const MeshFileData& data);

} // namespace zel
