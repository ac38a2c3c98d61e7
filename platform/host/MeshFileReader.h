#pragma once
// The host's reader of mesh files: OBJ, OFF and PLY into indexed triangles, and into a mesh object
// (`DuTrans`) built with the mesh model's own builder from indexed triangles.
//
// Reading files is the host's job, not the library's. The reader takes the whole file into memory and
// parses it there, so that nothing inside a file can make it open another file (an OBJ's material
// library, for example, is not read). Polygons are split into triangles; points and lines are dropped;
// all meshes of a file are joined into one, each moved by its node transforms. Vertices with exactly
// equal positions become one vertex, so that faces split apart by the file's per-corner attributes
// (normals, texture seams) meet again; a triangle that then names one vertex twice is dropped.
// Texture coordinates (first channel, u and v) are kept, with their own per-corner indices, when every
// mesh of the file has them.
//
// Every failure throws zel::ErrorX with a message that names the file: a missing or unreadable file,
// something that is not a regular file, an unknown extension, a parse error, a file without triangles,
// non-finite coordinates, more vertices or triangles than 32-bit indices can name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/mesh/DuTrans.h"

namespace zel {

// Indexed triangles as read from a file.
struct MeshFileData {
    std::vector<float> positions;      // x, y, z per vertex
    std::vector<int32_t> triangles;    // three vertex indices per triangle, each in 0..vertices-1
    std::vector<float> texCoords;      // u, v per texture vertex; empty when the file carries none
    std::vector<int32_t> texTriangles; // three texture-vertex indices per triangle (corner order as in
                                       // `triangles`); empty when texCoords is
    std::size_t droppedTriangles = 0;  // triangles left out because they name one vertex twice

    std::size_t VertexCount() const { return positions.size() / 3; }
    std::size_t TriangleCount() const { return triangles.size() / 3; }
    std::size_t TexCoordCount() const { return texCoords.size() / 2; }
    bool HasTexCoords() const { return !texCoords.empty(); }
};

// True for the extensions the reader takes (".obj", ".off", ".ply", any case).
bool MeshFileExtensionQ(const std::string& path);

// Reads the file at `path`.
MeshFileData ReadMeshFile(const std::string& path);

// Parses `size` bytes of a file whose type is named by `extension` ("obj", "off" or "ply", any case,
// with or without the dot); `name` is the file name used in messages.
MeshFileData ReadMeshBytes(const void* bytes, std::size_t size, const std::string& extension,
                           const std::string& name);

// Replaces the mesh of `object` by `data`: positions by vertex id, faces in file order, and, when the
// data has them, texture coordinates with per-corner indices (`tcoords`, `tcIdx`). Throws ErrorX when
// the data breaks the builder's rules (an index out of range); the object is then left as it was.
void BuildMeshObject(const MeshFileData& data, DuTrans& object);

// Reads the file at `path` into a new object owned by the caller.
std::unique_ptr<DuTrans> LoadMeshFile(const std::string& path);

} // namespace zel
