#pragma once
// The host's reader of mesh files: OBJ, OFF and PLY into indexed triangles with parts, and into a mesh
// object (`DuTrans`) built with the mesh model's own builder from indexed triangles.
//
// Reading files is the host's job, not the library's. The reader takes the whole file into memory and
// parses it there. Besides the mesh it opens one kind of file only: the material libraries an OBJ names
// (`mtllib`), and only when each is a regular file whose canonical path lies inside the mesh's folder
// (no absolute name, no "..", no link leading out) and is at most kMaxMaterialLibraryBytes long;
// anything else gets a warning naming it, and the mesh loads without those materials.
//
// What each format carries:
//   OBJ  positions; texture coordinates (u, v) per corner; parts by material (`usemtl`), each with the
//        colours and the diffuse texture name (`map_Kd`) of its material library entry; faces before
//        any `usemtl` form a part named "default".
//   PLY  positions; texture coordinates per vertex (u/v, s/t or texture_u/texture_v); one part.
//   OFF  positions; one part.
// Polygons are split into triangles (fans). Points and lines are dropped; OBJ faces of one or two
// vertices are dropped with one warning that counts them. All meshes of a file are joined into one, each
// moved by its node transforms. Vertices with exactly equal positions become one vertex, so that faces
// split apart by the file's per-corner attributes (normals, texture seams) meet again; a triangle that
// then names one vertex twice is dropped. Texture coordinates are kept, with their own per-corner
// indices, when every face of the file has them, or when the faces without them all lie in parts
// without a texture (those faces get -1 triples, as the mesh model keeps them).
//
// Every count the file claims (elements, list lengths, faces) is checked against what the rest of the
// file can hold before anything is allocated, and every index against what it indexes. Every failure
// throws zel::ErrorX with a message that names the file, and the line or element where one applies: a
// missing or unreadable file, something that is not a regular file, an unknown extension, a parse error,
// a face naming a vertex that does not exist, a file cut short, a file without triangles, non-finite
// coordinates, more vertices or triangles than 32-bit indices can name. Warnings go through
// zel::AddWarning. Reading time and memory are linear in the file's size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/mesh/DuTrans.h"

namespace zel {

// The longest material library an OBJ may name (a longer one is skipped with a warning).
constexpr std::size_t kMaxMaterialLibraryBytes = 16u << 20;

// A part of a mesh file: a material (OBJ) or the whole mesh (PLY, OFF).
struct MeshFilePart {
    std::string name;         // the material's name; for PLY and OFF the file's stem
    bool hasMaterial = false; // the colours below come from a material library
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    float transparency = 0.0f;  // 1 - the material's dissolve value
    std::string diffuseTexture; // the diffuse texture's file name as the file gives it; empty: none
};

// Indexed triangles as read from a file.
struct MeshFileData {
    std::vector<float> positions;       // x, y, z per vertex
    std::vector<int32_t> triangles;     // three vertex indices per triangle, each in 0..vertices-1
    std::vector<float> texCoords;       // u, v per texture vertex; empty when the file carries none
    std::vector<int32_t> texTriangles;  // three texture-vertex indices per triangle (corner order as in
                                        // `triangles`), or -1 for all three corners of a triangle
                                        // whose part has no texture; empty when texCoords is
    std::vector<int32_t> triangleParts; // part index per triangle, each in 0..parts-1
    std::vector<MeshFilePart> parts;    // at least one when there are triangles
    std::size_t droppedTriangles = 0;   // triangles left out because they name one vertex twice
    std::size_t droppedShortFaces = 0;  // OBJ faces of one or two vertices, left out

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
// with or without the dot); `name` is the file name used in messages. An OBJ's material libraries are
// looked for in `materialFolder` under the rules above; with an empty folder none is read (each named
// one gets the warning).
MeshFileData ReadMeshBytes(const void* bytes, std::size_t size, const std::string& extension,
                           const std::string& name, const std::string& materialFolder = std::string());

// Replaces the mesh of `object` by `data`: positions by vertex id, faces in file order, and, when the
// data has them, texture coordinates with per-corner indices (`tcoords`, `tcIdx`), the parts (name,
// colours, and a texture named by the diffuse texture name, without an image) and the part index of
// every face. Throws ErrorX when the data breaks the builder's rules (an index out of range); the object
// is then left as it was.
void BuildMeshObject(const MeshFileData& data, DuTrans& object);

// Reads the file at `path` into a new object owned by the caller.
std::unique_ptr<DuTrans> LoadMeshFile(const std::string& path);

} // namespace zel
