// The host's mesh-file writer: levels of simplified objects written and read back.
#include "platform/host/MeshFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "framework/HostRegistries.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostExe.h"
#include "tests/support/TempFolder.h"
#include "tools/SimplifyRun.h"
#include "tools/meshgen/MeshGen.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// A torus with texture coordinates per corner (a seam where u and v wrap) in two parts, the first
// textured.
MeshFileData TexturedTorus() {
    const int rings = 24, sides = 12;
    meshgen::TriMesh m = meshgen::MakeTorus(rings, sides);
    MeshFileData d;
    d.positions = m.positions;
    d.triangles.assign(m.indices.begin(), m.indices.end());
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= sides; ++s)
            d.texCoords.insert(d.texCoords.end(), {float(r) / rings, float(s) / sides});
    // The torus numbers vertex (r, s) as r * sides + s; its texture grid has one more row and column.
    for (std::size_t c = 0; c < d.triangles.size(); ++c) {
        const int v = d.triangles[c], r = v / sides, s = v % sides;
        d.texTriangles.push_back(r * (sides + 1) + s);
    }
    // Mend the seam: a triangle spanning the wrap takes the far row or column of the grid.
    for (std::size_t f = 0; f < d.TriangleCount(); ++f) {
        int rs[3][2];
        for (int k = 0; k < 3; ++k)
            rs[k][0] = d.triangles[3 * f + k] / sides, rs[k][1] = d.triangles[3 * f + k] % sides;
        for (int axis = 0; axis < 2; ++axis) {
            const int n = axis == 0 ? rings : sides;
            int hi = 0;
            for (auto& c : rs)
                hi = std::max(hi, c[axis]);
            if (hi != n - 1) continue;
            for (auto& c : rs)
                if (c[axis] == 0) c[axis] = n;
        }
        for (int k = 0; k < 3; ++k)
            d.texTriangles[3 * f + k] = rs[k][0] * (sides + 1) + rs[k][1];
    }
    d.parts.resize(2);
    d.parts[0].name = "skin";
    d.parts[0].diffuseTexture = "skin.png";
    d.parts[0].hasMaterial = true;
    d.parts[0].diffuse[0] = 0.5f;
    d.parts[1].name = "bare";
    for (std::size_t f = 0; f < d.TriangleCount(); ++f)
        d.triangleParts.push_back(f < d.TriangleCount() / 2 ? 0 : 1);
    return d;
}

using Corner = std::tuple<float, float, float, float, float>; // position, texture coordinate

std::vector<Corner> Corners(const MeshFileData& d, bool texture) {
    std::vector<Corner> out;
    for (std::size_t c = 0; c < d.triangles.size(); ++c) {
        const float* p = &d.positions[3 * std::size_t(d.triangles[c])];
        float u = 0, v = 0;
        if (texture && d.texTriangles[c] >= 0) {
            u = d.texCoords[2 * std::size_t(d.texTriangles[c])];
            v = d.texCoords[2 * std::size_t(d.texTriangles[c]) + 1];
        }
        out.emplace_back(p[0], p[1], p[2], u, v);
    }
    return out;
}

class MeshFileWriterTest : public test::TempFolderTest {
protected:
    void SetUp() override { SetOrvExe(&exe_); }
    void TearDown() override { SetOrvExe(nullptr); }
    host::HostExe exe_;
};

// Read, simplify, write a level in each format, read it back: the faces, vertices, positions, texture
// coordinates and parts are the level's.
TEST_F(MeshFileWriterTest, LevelsRoundTripThroughEveryFormat) {
    DuTrans object;
    BuildMeshObject(TexturedTorus(), object);
    ASSERT_TRUE(object.Invariant(true)) << object.InvariantMessage(true);
    orvtools::SimplifyOptions options;
    options.levels = {30};
    orvtools::SimplifyIntoHistory(object, options);
    ASSERT_TRUE(object.Invariant(true)) << object.InvariantMessage(true);
    const int full = object.GetPos();
    const int pos = orvtools::FindLevelPosition(object, object.GetNumFaces() * 3 / 10);
    ASSERT_LT(pos, full);
    const MeshFileData level = ExtractMeshData(object);
    EXPECT_EQ(int(level.TriangleCount()), object.GetNumFaces());
    EXPECT_EQ(int(level.VertexCount()), object.GetNumVerts()); // hidden vertices are not written
    object.SetPos(full);

    struct Format {
        const char* file;
        bool texture, parts;
    };
    for (const Format& f : {Format{"level.obj", true, true}, Format{"level.ply", true, false},
                            Format{"level.off", false, false}}) {
        SCOPED_TRACE(f.file);
        const std::string path = (folder_.Dir() / f.file).string();
        WriteMeshFile(path, level);
        const MeshFileData back = ReadMeshFile(path);
        EXPECT_EQ(back.TriangleCount(), level.TriangleCount());
        EXPECT_EQ(back.VertexCount(), level.VertexCount());
        EXPECT_EQ(back.HasTexCoords(), f.texture);
        // Every corner, in order, at exactly the position and texture coordinate written.
        EXPECT_EQ(Corners(back, f.texture), Corners(level, f.texture));
        if (f.parts) {
            // Parts come back in the order the faces first use them: compare them by name.
            ASSERT_EQ(back.parts.size(), 2u);
            auto skin = std::find_if(back.parts.begin(), back.parts.end(),
                                     [](const auto& p) { return p.name == "skin"; });
            ASSERT_NE(skin, back.parts.end());
            EXPECT_EQ(skin->diffuseTexture, "skin.png");
            EXPECT_EQ(skin->diffuse[0], 0.5f);
            ASSERT_EQ(back.triangleParts.size(), level.triangleParts.size());
            for (std::size_t t = 0; t < level.triangleParts.size(); ++t)
                EXPECT_EQ(back.parts[std::size_t(back.triangleParts[t])].name,
                          level.parts[std::size_t(level.triangleParts[t])].name)
                    << "triangle " << t;
        }
    }
    // The untextured part's faces were written without texture coordinates.
    EXPECT_NE(std::count(level.texTriangles.begin(), level.texTriangles.end(), -1), 0);
}

TEST_F(MeshFileWriterTest, AFailedWriteLeavesWhatWasThere) {
    MeshFileData d = TexturedTorus();
    const std::string kept = folder_.Write("kept.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    struct Case {
        std::string path;
        const char* why;
    };
    fs::create_directories(folder_.Dir() / "folder.obj");
    const Case cases[] = {
        {(folder_.Dir() / "missing" / "x.obj").string(), "cannot create a file in its folder"},
        {(folder_.Dir() / "folder.obj").string(), "cannot replace the file"},
        {(folder_.Dir() / "x.stl").string(), "unknown file type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            WriteMeshFile(c.path, d);
            FAIL() << "written";
        } catch (const ErrorX& x) {
            EXPECT_NE(std::string(x.what()).find("Cannot write mesh file \"" + c.path + "\": " + c.why),
                      std::string::npos)
                << x.what();
        }
    }
    EXPECT_TRUE(fs::is_directory(folder_.Dir() / "folder.obj"));
    EXPECT_THROW(WriteMeshFile(kept, MeshFileData{}), ErrorX); // nothing to write
    EXPECT_EQ(ReadMeshFile(kept).TriangleCount(), 1u);
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(folder_.Dir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

} // namespace
} // namespace zel
