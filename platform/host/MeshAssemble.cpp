// The step every format reader ends with: from the file's own lists to welded, indexed triangles.
#include <limits>

#include "platform/core/Warnings.h"
#include "platform/host/MeshFileParse.h"

namespace zel::meshfile {
namespace {

// Kept when some face has them and the faces without them all lie in parts without a texture.
bool KeepTextureCoordinates(const RawMesh& raw) {
    // An untextured polygon rules the coordinates out only when its part index is in range and
    // that part names a texture. With an empty part list, as before Assemble adds its default
    // part, nothing is ruled out.
    bool any = false;
    for (const RawMesh::Polygon& p : raw.polygons) {
        if (p.textured)
            any = true;
        else if (std::size_t(p.part) < raw.parts.size() &&
                 !raw.parts[std::size_t(p.part)].diffuseTexture.empty())
            return false;
    }
    return any;
}

void CheckReferences(const RawMesh& raw, const std::string& name) {
    const std::size_t verts = raw.positions.size() / 3, texs = raw.texCoords.size() / 2;
    // References are 0-based: with 8 vertices, 0 to 7 pass and 8 is reported as vertex 9. Assemble
    // indexes its arrays without testing again, so this check has to come first.
    for (int64_t r : raw.posRefs)
        if (r < 0 || r >= int64_t(verts))
            Fail(name, "a face names vertex " + std::to_string(r + 1) + "; the file has " +
                           std::to_string(verts) + " vertices");
    // Only the upper bound is tested, because -1 marks a corner without a texture coordinate.
    for (int64_t r : raw.texRefs)
        if (r >= int64_t(texs))
            Fail(name, "a face names texture coordinate " + std::to_string(r + 1) + "; the file has " +
                           std::to_string(texs));
    if (verts > std::size_t(std::numeric_limits<int32_t>::max())) Fail(name, "too many vertices");
}

} // namespace

MeshFileData Assemble(RawMesh&& raw, const std::string& name) {
    CheckReferences(raw, name);
    const std::size_t verts = raw.positions.size() / 3, texs = raw.texCoords.size() / 2;
    MeshFileData data;
    Welder<3> welded(data.positions);
    // Maps a file vertex to its welded index, -1 until a face first uses it. Unused vertices
    // therefore never reach the result, and a repeated one costs no second hash lookup.
    std::vector<int32_t> vertexOf(verts, -1);
    auto vertex = [&](std::size_t v) {
        if (vertexOf[v] < 0)
            vertexOf[v] =
                welded.Add({raw.positions[3 * v], raw.positions[3 * v + 1], raw.positions[3 * v + 2]});
        return vertexOf[v];
    };
    const bool textured = KeepTextureCoordinates(raw);
    Welder<2> weldedTex(data.texCoords);
    // Left empty when coordinates are dropped; texture() is then never called, so nothing indexes
    // it.
    std::vector<int32_t> texOf(textured ? texs : 0, -1);
    auto texture = [&](std::size_t t) {
        if (texOf[t] < 0) texOf[t] = weldedTex.Add({raw.texCoords[2 * t], raw.texCoords[2 * t + 1]});
        return texOf[t];
    };
    if (raw.parts.empty()) raw.parts.push_back(MeshFilePart{}); // named by the caller

    for (const RawMesh::Polygon& poly : raw.polygons) {
        // A fan from the first corner.
        for (int32_t k = 1; k + 1 < poly.count; ++k) {
            // With first = 8 and count = 4, k = 1 gives corners 8, 9, 10 and k = 2 gives 8, 10,
            // 11.
            const std::size_t at[3] = {poly.first, poly.first + std::size_t(k),
                                       poly.first + std::size_t(k) + 1};
            int32_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = vertex(std::size_t(raw.posRefs[at[i]]));
            // Compared after welding, so two file vertices at the same position also count as one.
            // Vertices already added for a dropped triangle stay in the positions.
            if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
                ++data.droppedTriangles;
                continue;
            }
            // Caps the triangles at 715827882, so that three indices for each still fit an int,
            // which BuildMeshObject uses for its counts.
            if (data.triangles.size() / 3 >= std::size_t(std::numeric_limits<int32_t>::max()) / 3)
                Fail(name, "too many triangles");
            data.triangles.insert(data.triangles.end(), c, c + 3);
            data.triangleParts.push_back(poly.part);
            // Adds three entries per kept triangle, even for an untextured polygon, to keep
            // texTriangles in step with triangles.
            if (textured)
                for (int i = 0; i < 3; ++i)
                    data.texTriangles.push_back(poly.textured ? texture(std::size_t(raw.texRefs[at[i]]))
                                                              : -1);
        }
    }
    if (data.triangles.empty()) Fail(name, "the file contains no triangles");
    if (!textured) data.texCoords.clear();
    data.parts = std::move(raw.parts);
    data.droppedShortFaces = raw.shortFaces;
    if (raw.shortFaces)
        AddWarning(cstring("Mesh file \"" + name + "\": " + std::to_string(raw.shortFaces) +
                           (raw.shortFaces == 1 ? " face" : " faces") +
                           " of fewer than three vertices left out"),
                   true);
    return data;
}

} // namespace zel::meshfile
