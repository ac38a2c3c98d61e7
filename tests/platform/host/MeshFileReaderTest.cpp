// The host's mesh-file reader on small files written into a temporary folder per test.
#include "platform/host/MeshFileReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/core/ErrorX.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

using MeshFileTest = test::TempFolderTest;

// Runs the mesh reader on small texts and byte buffers and checks what comes back or what is
// thrown. Two parameter tables drive the first tests: a good row gives the counts expected after
// reading, a bad row gives a piece of the ErrorX message. Later tests call ReadMeshFile,
// ReadMeshBytes or LoadMeshFile directly, the last of which builds a DuTrans. The material tests
// write libraries next to an OBJ and compare the parts with the warnings raised on the way. File
// tests write into the fixture's folder first, then read by the path they got from it.
struct GoodFile {
    const char* name;
    const char* text;
    // Counted after corners at equal positions are welded: splitcube.obj has 24 v lines and gives
    // 8.
    std::size_t vertices;
    // Counted after polygons are split: the one face of quad.obj has four corners and gives 2.
    std::size_t triangles;
    std::size_t texCoords; // 0: none
    // Triangles left out because welding made two of their corners equal. In collapsed.obj
    // vertices 1 and 4 are both at the origin, so "f 1 2 4" names one point twice and counts here,
    // not in triangles.
    std::size_t dropped;
};

// GoogleTest finds this overload through the argument's namespace and shows the file name for a
// failing case; without it the struct's raw bytes would be printed.
void PrintTo(const GoodFile& f, std::ostream* os) {
    *os << f.name;
}

// Joins the temporary folder to the table row, so a case can write its file before reading it.
class GoodFileTest : public MeshFileTest, public testing::WithParamInterface<GoodFile> {};

TEST_P(GoodFileTest, ReadsIndexedTriangles) {
    const GoodFile& k = GetParam();
    // The name matters as much as the text, because its extension selects the format; upper.OBJ
    // shows that case makes no difference.
    MeshFileData d = ReadMeshFile(folder_.Write(k.name, k.text));
    EXPECT_EQ(d.VertexCount(), k.vertices);
    EXPECT_EQ(d.TriangleCount(), k.triangles);
    EXPECT_EQ(d.TexCoordCount(), k.texCoords);
    EXPECT_EQ(d.droppedTriangles, k.dropped);
    EXPECT_EQ(d.HasTexCoords(), k.texCoords > 0);
    // Texture corners run parallel to the position corners, three for a triangle, or the array is
    // empty when the file has no texture coordinates.
    EXPECT_EQ(d.texTriangles.size(), k.texCoords ? d.triangles.size() : 0u);
    for (int32_t v : d.triangles) {
        // The sign is tested before the cast below, so that a negative index is reported as such
        // and not as a huge unsigned number.
        ASSERT_GE(v, 0);
        ASSERT_LT(std::size_t(v), d.VertexCount());
    }
    // No separate sign test is needed here: a negative index becomes a huge std::size_t and fails
    // the comparison.
    for (int32_t t : d.texTriangles)
        ASSERT_LT(std::size_t(t), d.TexCoordCount());
    // Triangle f owns entries 3f to 3f+2. Its corners must be three different welded vertices,
    // since the collapsed ones were to be dropped.
    for (std::size_t f = 0; f < d.TriangleCount(); ++f) {
        const int32_t* c = &d.triangles[3 * f];
        EXPECT_TRUE(c[0] != c[1] && c[1] != c[2] && c[2] != c[0]) << "triangle " << f;
    }
}

// A cube written with a corner of its own for every face corner, as exporters with per-corner normals do.
constexpr const char* kSplitCube =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "v 0 0 0\nv 0 1 0\nv 0 1 1\nv 0 0 1\n"
    "v 1 0 0\nv 1 1 0\nv 1 1 1\nv 1 0 1\n"
    "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\n"
    "v 0 1 0\nv 1 1 0\nv 1 1 1\nv 0 1 1\n"
    "f 4 3 2 1\nf 5 6 7 8\nf 9 12 11 10\nf 13 14 15 16\nf 17 18 19 20\nf 24 23 22 21\n";

// The rows also fix what is tolerated. In mixed.obj the point and line elements are passed over,
// and in material.obj a library that does not exist leaves the mesh readable. In mesh.off a
// triangle and a quad give 1 + 2 = 3 triangles, and the comment line does not disturb the counts
// that follow it.
INSTANTIATE_TEST_SUITE_P(
    Formats, GoodFileTest,
    testing::Values(
        GoodFile{"quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 4, 2, 0, 0},
        GoodFile{"upper.OBJ", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 3, 1, 0, 0},
        GoodFile{"textured.obj",
                 "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                 "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n",
                 4, 2, 4, 0},
        GoodFile{"splitcube.obj", kSplitCube, 8, 12, 0, 0},
        GoodFile{"mixed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1\nl 1 2\nf 1 2 3\n", 3, 1, 0, 0},
        GoodFile{"material.obj", "mtllib missing.mtl\nusemtl x\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 3, 1,
                 0, 0},
        GoodFile{"collapsed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 0\nf 1 2 3\nf 1 2 4\n", 3, 1, 0, 1},
        GoodFile{"mesh.off",
                 "OFF\n# a comment\n5 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 2 2\n3 0 1 2\n4 0 1 4 3\n", 5, 3, 0,
                 0},
        GoodFile{
            "mesh.ply",
            "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
            "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
            4, 2, 0, 0}),
    zel::test::CaseName());

struct BadFile {
    const char* name;
    const char* text; // null: no file is written
    // Searched for as a substring, so a row can give just the part of the message that tells its
    // cause.
    const char* message;
};

// Same purpose as the overload for GoodFile: failing cases are listed by file name.
void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.name;
}

// Needs the folder even for the row without text, because the path it asks for must lie somewhere
// known to be empty.
class BadFileTest : public MeshFileTest, public testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, RaisesErrorXNamingTheFile) {
    const BadFile& k = GetParam();
    // A null text gives a path at which nothing was written; otherwise the file is written and its
    // path used.
    std::string path = k.text ? folder_.Write(k.name, k.text) : folder_.In(k.name);
    try {
        ReadMeshFile(path);
        // Reached only if the read returns. FAIL does not throw ErrorX, so the handler below
        // cannot swallow it.
        FAIL() << "read without error";
    } catch (const ErrorX& x) {
        std::string m = x.what();
        // The quoted path must be in the message whatever the cause, so a user can tell which file
        // was refused.
        EXPECT_NE(m.find("Cannot read mesh file \"" + path + "\""), std::string::npos) << m;
        EXPECT_NE(m.find(k.message), std::string::npos) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    testing::Values(
        BadFile{"missing.obj", nullptr, "no such file"},
        BadFile{"model.stl", "solid x\nendsolid x\n", "unknown file type"},
        BadFile{"empty.obj", "", "the file is empty"},
        BadFile{"badindex.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", ""},
        BadFile{"points.obj", "v 0 0 0\nv 1 0 0\np 1 2\n", ""},
        BadFile{"nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "not a finite number"},
        BadFile{"inf.off", "OFF\n3 1 0\ninf 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "not a finite number"},
        BadFile{"huge.off", "OFF\n1000000000 1000000000 0\n0 0 0\n",
                "declares more elements than the file holds"},
        BadFile{"nokeyword.off",
                "\n2 1055555555555\xed"
                "55\n",
                "declares more elements than the file holds"},
        BadFile{"digitsfirst.off", "OFF\n9999999999junk 1 0\n", "declares more elements than the file holds"},
        BadFile{"huge.ply",
                "ply\nformat ascii 1.0\nelement vertex 4000000000\nproperty float x\nproperty float y\n"
                "property float z\nend_header\n0 0 0\n",
                "declares more elements than the file holds"},
        BadFile{
            "badindex.ply",
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 "
            "7\n",
            ""},
        BadFile{
            "hugelist.ply",
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 1\nproperty list uint int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
            "2147483647 0 1 2\n",
            "line 13: face 0: vertex_indices declares 2147483647 values, the line holds 3"},
        BadFile{
            "shortlist.ply",
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
            "200 0 1 2\n",
            "line 13: face 0: vertex_indices declares 200 values, the line holds 3"},
        BadFile{
            "shortrows.ply",
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 2\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
            "3 0 1 2\n",
            "the file ends after 1 of its 2 face rows"},
        BadFile{"badindex.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 5\n",
                "line 6: face 0 names vertex 5; the file has 3 vertices"},
        BadFile{"cut.off", "OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n3 0 1 2\n",
                "the file ends after 1 of its 2 faces"},
        BadFile{"shortface.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n",
                "line 6: face 0 declares 4 corners, the line holds 3"},
        BadFile{"badnumber.obj", "v 0 0 0\nv 1 0x 0\nv 0 1 0\nf 1 2 3\n",
                "line 2: a vertex coordinate is not a number"},
        BadFile{"zeroindex.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",
                "line 4: a face corner's vertex index"},
        BadFile{
            "short.ply",
            "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
            "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n\x01\x02",
            ""}),
    zel::test::CaseName());

TEST_F(MeshFileTest, RefusesWhatIsNotAFile) {
    // Only the exception type is checked for the bare folder, whose name need not end in a known
    // extension.
    EXPECT_THROW(ReadMeshFile(folder_.Dir().string()), ErrorX);
    // A directory with a mesh extension gets past the file-type check, so the refusal has to come
    // from the test for a regular file.
    fs::create_directories(folder_.Dir() / "folder.obj");
    try {
        ReadMeshFile(folder_.In("folder.obj"));
        FAIL();
    } catch (const ErrorX& x) {
        EXPECT_NE(std::string(x.what()).find("not a regular file"), std::string::npos) << x.what();
    }
}

TEST_F(MeshFileTest, KeepsPositionsAndTextureCornersApart) {
    // Two triangles share an edge in space but not in texture space (a seam): the positions weld,
    // the texture corners do not.
    MeshFileData d = ReadMeshFile(
        folder_.Write("seam.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                                  "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.5 0.5\nvt 0.6 0.5\nvt 0.5 0.6\nvt 0.6 0.6\n"
                                  "f 1/1 2/2 3/3\nf 2/5 4/7 3/6\n"));
    // Asserted first because the lines below index up to entry 5 of the corner arrays.
    ASSERT_EQ(d.TriangleCount(), 2u);
    EXPECT_EQ(d.VertexCount(), 4u);
    // The file has seven vt lines, but no face uses the fourth, so six remain.
    EXPECT_EQ(d.TexCoordCount(), 6u);
    // Corners 2 and 3 of the first triangle are corners 1 and 3 of the second in space ...
    EXPECT_EQ(d.triangles[1], d.triangles[3]);
    // Entries 0 to 2 belong to the first triangle and 3 to 5 to the second, whose corners are file
    // vertices 2, 4 and 3. File vertex 3 is thus at entries 2 and 5.
    EXPECT_EQ(d.triangles[2], d.triangles[5]);
    // ... but carry other texture coordinates there.
    EXPECT_NE(d.texTriangles[1], d.texTriangles[3]);
    // Entry 4 is the middle corner of the second triangle, written "4/7", so it must lead to the
    // seventh vt line, 0.6 0.6. Coordinates are stored in pairs, hence the factor 2.
    const float* uv = &d.texCoords[2 * std::size_t(d.texTriangles[4])];
    EXPECT_FLOAT_EQ(uv[0], 0.6f);
    EXPECT_FLOAT_EQ(uv[1], 0.6f);
}

TEST_F(MeshFileTest, LoadsAnObjectWithPositionsAndTextureCorners) {
    std::unique_ptr<DuTrans> object =
        LoadMeshFile(folder_.Write("tex.obj", "v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 1\n"
                                              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                              "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n"));
    // The counts are asserted because the table of expected values has exactly two rows of three
    // corners.
    ASSERT_EQ(object->GetNumFaces(), 2);
    ASSERT_EQ(object->GetNumVerts(), 4);
    EXPECT_TRUE(object->Invariant(true)) << object->InvariantMessage(true);
    // Every face corner carries the position and texture coordinate of its file corner.
    const float want[2][3][5] = {{{0, 0, 0, 0, 0}, {2, 0, 0, 1, 0}, {2, 3, 0, 1, 1}},
                                 {{0, 0, 0, 0, 0}, {2, 3, 0, 1, 1}, {0, 3, 1, 0, 1}}};
    // One index triple per face, looked up by the face's id.
    ASSERT_EQ(object->tcIdx.Count(), 2);
    // The walk does not rely on the order of the list: the expected row is chosen by f->id, which
    // is range-checked before it is used as an index.
    for (DuFace* f = object->GetFaceList(); f; f = f->next) {
        ASSERT_GE(f->id, 0);
        ASSERT_LT(f->id, 2);
        for (int k = 0; k < 3; ++k) {
            const FVector& p = object->verts[f->v[k]->id];
            // The triple has named members and no subscript here, so the corner number is mapped
            // to x, y or z by hand.
            const int t = k == 0   ? object->tcIdx[f->id].x
                          : k == 1 ? object->tcIdx[f->id].y
                                   : object->tcIdx[f->id].z;
            const FPoint& uv = object->tcoords[t];
            const float* w = want[f->id][k];
            // Exact comparison is fine because the expected values are small whole numbers, which
            // a float holds without rounding.
            EXPECT_EQ(p.x, w[0]);
            EXPECT_EQ(p.y, w[1]);
            EXPECT_EQ(p.z, w[2]);
            EXPECT_EQ(uv.x, w[3]);
            EXPECT_EQ(uv.y, w[4]);
        }
    }
}

TEST_F(MeshFileTest, LoadFailureNamesTheFile) {
    try {
        LoadMeshFile(folder_.In("gone.ply"));
        FAIL();
    } catch (const ErrorX& x) {
        // The closing quote and colon are part of the search, which ties the reason directly to
        // the end of the path.
        EXPECT_NE(std::string(x.what()).find("gone.ply\": no such file"), std::string::npos) << x.what();
    }
}

TEST(MeshBytesTest, ParsesFromMemoryAndChecksTheType) {
    const std::string off = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    // The extension is accepted with a leading dot and in capitals. The last argument is the name
    // used for the data in messages, not a path to open.
    MeshFileData d = ReadMeshBytes(off.data(), off.size(), ".OFF", "memory");
    EXPECT_EQ(d.TriangleCount(), 1u);
    // Positions are one flat array, with vertex i at 3i, 3i+1 and 3i+2.
    EXPECT_EQ(d.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_THROW(ReadMeshBytes(off.data(), off.size(), "dae", "memory"), ErrorX);
    EXPECT_TRUE(MeshFileExtensionQ("a/b/c.Ply"));
    // Only the last extension counts, so an OBJ packed as .gz is not taken for a mesh file.
    EXPECT_FALSE(MeshFileExtensionQ("c.obj.gz"));
    EXPECT_FALSE(MeshFileExtensionQ("noextension"));
}

// Every prefix of a good binary file is refused or read, never a crash (run under the sanitizers).
TEST(MeshBytesTest, TruncatedBinaryPlyNeverCrashes) {
    // The header promises 3 vertices of 12 bytes and one face row of 1 + 12 bytes, so 49 bytes of
    // body must follow it.
    std::string ply =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The floats go in as they lie in memory, which agrees with the header's little-endian format
    // on a little-endian machine.
    ply.append(reinterpret_cast<const char*>(p), sizeof p);
    const unsigned char n = 3;
    const int32_t idx[3] = {0, 1, 2};
    // The list length and the indices are appended one after the other, not as a struct, whose
    // padding would shift the indices.
    ply.append(reinterpret_cast<const char*>(&n), 1);
    ply.append(reinterpret_cast<const char*>(idx), sizeof idx);
    // Shows that the complete file is good; otherwise the loop below could pass by having every
    // prefix refused for another reason.
    EXPECT_EQ(ReadMeshBytes(ply.data(), ply.size(), "ply", "whole").TriangleCount(), 1u);
    // Starts at length 0 and stops one byte short of the whole file, so cuts fall inside the
    // header, the vertices and the face row.
    for (std::size_t len = 0; len < ply.size(); ++len) {
        // Both outcomes are accepted, but a result that is returned must have its indices in
        // range, and an exception of another type fails the test.
        try {
            MeshFileData d = ReadMeshBytes(ply.data(), len, "ply", "prefix");
            for (int32_t v : d.triangles)
                ASSERT_LT(std::size_t(v), d.VertexCount());
        } catch (const ErrorX&) {
        }
    }
}

// A binary PLY whose face list length, read as a 32-bit count, claims far more than the file holds.
TEST(MeshBytesTest, BinaryListLengthIsCheckedBeforeAnythingIsRead) {
    std::string ply =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nelement face 1\nproperty list uint int vertex_indices\nend_header\n";
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ply.append(reinterpret_cast<const char*>(p), sizeof p);
    // This is 2147483647, the largest signed 32-bit value. At 4 bytes an index it claims
    // 8589934588 bytes, a product that does not fit in 32 bits.
    const uint32_t n = 0x7fffffff;
    ply.append(reinterpret_cast<const char*>(&n), sizeof n);
    // Just three indices follow, 12 bytes, so the count must be refused by comparing it with what
    // is left.
    const int32_t idx[3] = {0, 1, 2};
    ply.append(reinterpret_cast<const char*>(idx), sizeof idx);
    try {
        ReadMeshBytes(ply.data(), ply.size(), "ply", "list.ply");
        FAIL() << "read without error";
    } catch (const ErrorX& x) {
        // The wording differs from the text format, which can say how many values the line holds;
        // binary rows have no line to count in.
        EXPECT_NE(std::string(x.what()).find(
                      "face 0: vertex_indices declares 2147483647 values, more than the file "
                      "holds"),
                  std::string::npos)
            << x.what();
    }
}

TEST(MeshBytesTest, ObjFacesOfOneOrTwoVerticesAreDroppedWithOneWarning) {
    // Gives the test a scope of its own for warnings, which are counted below.
    test::ScopedWarnings warnings;
    // Faces 1 and 4 give one triangle each; "f 1" and "f 2 3" have too few corners.
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 1\nf 2 3\nf 2 4 3\n";
    MeshFileData d = ReadMeshBytes(obj.data(), obj.size(), "obj", "short.obj");
    EXPECT_EQ(d.TriangleCount(), 2u);
    // Short faces have their own counter, separate from droppedTriangles, which the collapsed
    // triangles use.
    EXPECT_EQ(d.droppedShortFaces, 2u);
    std::vector<WarningRecord> w = GetWarnings();
    // One record for both faces, with the number in its text; asserted before w[0] is read.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(std::string(w[0].text.c_str()),
              "Mesh file \"short.obj\": 2 faces of fewer than three vertices left out");
}

TEST(MeshBytesTest, ObjPartsFollowTheMaterialsInOrderOfFirstUse) {
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nusemtl red\nf 2 4 3\nusemtl blue\n"
                            "f 1 3 4\nusemtl red\nf 1 2 4\n";
    // The first face comes before any usemtl and opens part 0, "default". Then red becomes 1 and
    // blue 2, and the second "usemtl red" returns to part 1 instead of adding a fourth.
    MeshFileData d = ReadMeshBytes(obj.data(), obj.size(), "obj", "parts.obj");
    ASSERT_EQ(d.parts.size(), 3u);
    EXPECT_EQ(d.parts[0].name, "default");
    EXPECT_EQ(d.parts[1].name, "red");
    EXPECT_EQ(d.parts[2].name, "blue");
    // One entry per triangle, in file order, holding an index into parts.
    EXPECT_EQ(d.triangleParts, (std::vector<int32_t>{0, 1, 2, 1}));
    for (const MeshFilePart& p : d.parts)
        EXPECT_FALSE(p.hasMaterial) << p.name; // no library
}

TEST(MeshBytesTest, PlyAndOffGiveOnePartNamedAfterTheFile) {
    const std::string off = "OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n3 0 1 2\n3 1 3 2\n";
    MeshFileData d = ReadMeshBytes(off.data(), off.size(), "off", "dir/plate.off");
    ASSERT_EQ(d.parts.size(), 1u);
    // The part name is the file name without its folder and extension: "dir/plate.off" gives
    // "plate".
    EXPECT_EQ(d.parts[0].name, "plate");
    EXPECT_EQ(d.triangleParts, (std::vector<int32_t>{0, 0}));
}

// Material libraries: only regular files inside the mesh's folder are read; anything else is named in a
// warning and the mesh loads without those materials.
class MaterialLibraryTest : public MeshFileTest {
protected:
    // A member, so it covers the whole test body, including the calls made through ReadNaming.
    test::ScopedWarnings warnings_;
    // Writes an OBJ naming `library` and answers the read data.
    MeshFileData ReadNaming(const std::string& library) {
        // The OBJ always has the same name, so the expected warning text can be built from one
        // path.
        const std::string obj = folder_.Write(
            "mesh.obj", "mtllib " + library + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n");
        return ReadMeshFile(obj);
    }
    // With any number of warnings other than one it answers the number in brackets, such as "(0
    // warnings)", so a failed comparison shows what happened.
    std::string OnlyWarning() {
        std::vector<WarningRecord> w = GetWarnings();
        return w.size() == 1 ? std::string(w[0].text.c_str()) : "(" + std::to_string(w.size()) + " warnings)";
    }
};

// The second "newmtl skin" has another Kd, to show which definition counts, and map_Kd carries an
// option with three numbers before the file name.
constexpr const char* kSkin = "newmtl skin\nKa 0.1 0.2 0.3\nKd 0.5 0.25 1\nKs 1 1 1\nNs 12\nd 0.75\n"
                              "map_Kd -s 1 1 1 skin.png\nnewmtl skin\nKd 0 0 0\n";

TEST_F(MaterialLibraryTest, ReadsTheColoursAndTextureOfALibraryInTheFolder) {
    folder_.Write("skin.mtl", kSkin);
    MeshFileData d = ReadNaming("skin.mtl");
    EXPECT_TRUE(GetWarnings().empty()) << OnlyWarning();
    // Asserted because parts[0] is read next.
    ASSERT_EQ(d.parts.size(), 1u);
    const MeshFilePart& p = d.parts[0];
    EXPECT_TRUE(p.hasMaterial);
    EXPECT_EQ(p.name, "skin");
    EXPECT_EQ(std::vector<float>(p.ambient, p.ambient + 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(std::vector<float>(p.diffuse, p.diffuse + 3),
              (std::vector<float>{0.5f, 0.25f, 1.0f})); // first wins
    EXPECT_EQ(p.shininess, 12.0f);
    // The library gives opacity, the part holds transparency: 1 - 0.75 = 0.25.
    EXPECT_EQ(p.transparency, 0.25f);
    // The -s option and its three values must be skipped, or they would end up in the name.
    EXPECT_EQ(p.diffuseTexture, "skin.png");
}

TEST_F(MaterialLibraryTest, RefusesWhatLiesOutsideTheFolderOrIsNoRegularFile) {
    fs::create_directories(folder_.Dir() / "inner");
    fs::create_directories(folder_.Dir() / "folder.mtl");
    folder_.Write("inner/skin.mtl", kSkin);
    // A sibling of the test's folder, named after it so that it does not meet the file of another
    // test folder.
    const fs::path outside =
        folder_.Dir().parent_path() / (folder_.Dir().filename().string() + "-outside.mtl");
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the link is made and the cases run.
    std::ofstream(outside) << kSkin;
    fs::create_symlink(outside, folder_.Dir() / "link.mtl");
    // Opening a pipe for reading waits for a writer, so a reader that opened it before checking
    // its type would hang this test.
    ASSERT_EQ(::mkfifo((folder_.Dir() / "pipe.mtl").c_str(), 0600), 0);
    {
        // The inner scope closes the stream, so its text is written out before the file is
        // resized.
        std::ofstream big(folder_.Dir() / "big.mtl");
        big << kSkin;
    }
    // Growing the file by resize keeps the valid text at its start and leaves the size, one byte
    // over the limit, as the reason to refuse it.
    fs::resize_file(folder_.Dir() / "big.mtl", kMaxMaterialLibraryBytes + 1);
    struct Case {
        std::string library;
        const char* why;
    };
    // The second case goes down into inner, back up to the mesh's folder and then one level above
    // it, so looking only at the start of the name would not catch it.
    const Case cases[] = {
        {outside.string(), "not a name relative to the mesh's folder"},
        {"inner/../../" + outside.filename().string(), "it climbs out of the mesh's folder"},
        {"link.mtl", "it leads out of the mesh's folder"},
        {"pipe.mtl", "not a regular file"},
        {"folder.mtl", "not a regular file"},
        {"big.mtl", "larger than 16 MiB"},
        {"missing.mtl", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // OnlyWarning expects exactly one record, so those of the previous case must go first.
        ClearWarnings();
        MeshFileData d = ReadNaming(c.library);
        // The triangle is read in every case: a refused library costs the material, not the mesh.
        EXPECT_EQ(d.TriangleCount(), 1u);
        ASSERT_EQ(d.parts.size(), 1u);
        EXPECT_FALSE(d.parts[0].hasMaterial);
        EXPECT_EQ(OnlyWarning(), "Mesh file \"" + (folder_.Dir() / "mesh.obj").string() +
                                     "\": material library \"" + c.library + "\" not read (" + c.why + ")");
    }
    // A link that stays inside the folder is followed.
    fs::create_symlink(folder_.Dir() / "inner" / "skin.mtl", folder_.Dir() / "inside.mtl");
    // Drops the warning left by the last case, so that the text shown on failure belongs to this
    // read.
    ClearWarnings();
    EXPECT_TRUE(ReadNaming("inside.mtl").parts[0].hasMaterial) << OnlyWarning();
    // This file lies outside the test's folder, so it is removed by hand.
    fs::remove(outside);
}

TEST_F(MaterialLibraryTest, FromMemoryNoLibraryIsRead) {
    // The library does exist in the folder, so the refusal comes from reading out of memory and
    // not from a file that cannot be found.
    folder_.Write("skin.mtl", kSkin);
    const std::string obj = "mtllib skin.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n";
    MeshFileData d = ReadMeshBytes(obj.data(), obj.size(), "obj", "memory.obj");
    EXPECT_FALSE(d.parts[0].hasMaterial);
    EXPECT_EQ(OnlyWarning(), "Mesh file \"memory.obj\": material library \"skin.mtl\" not read (materials "
                             "are not read for this mesh)");
}

TEST_F(MaterialLibraryTest, BuildsPartsWithSharedTexturesAndFaceParts) {
    // Materials a and b name the same image and c names none, which covers both sharing and the
    // absence of a texture.
    folder_.Write("two.mtl",
                  "newmtl a\nKd 1 0 0\nmap_Kd wood.jpg\nnewmtl b\nKd 0 1 0\nmap_Kd wood.jpg\nnewmtl c\n");
    const std::string obj =
        folder_.Write("mesh.obj", "mtllib two.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                                  "usemtl a\nf 1 2 3\nusemtl b\nf 2 4 3\nusemtl c\nf 1 3 4\n");
    std::unique_ptr<DuTrans> object = LoadMeshFile(obj);
    ASSERT_EQ(object->parts.Count(), 3);
    EXPECT_STREQ(object->parts[1].name.c_str(), "b");
    EXPECT_EQ(object->parts[0].diffuse.x, 1.0f);
    TxtInfo* wood = object->parts[0].GetTxt(TXT_TEXTURE);
    ASSERT_NE(wood, nullptr);
    EXPECT_STREQ(wood->name.c_str(), "wood.jpg");
    // Compares pointers: equal names must lead to one shared texture object, not to two with the
    // same content.
    EXPECT_EQ(object->parts[1].GetTxt(TXT_TEXTURE), wood);
    // One reference for each of the two parts; the pointers obtained through GetTxt above are not
    // counted.
    EXPECT_EQ(wood->RefCount(), 2);
    EXPECT_EQ(object->parts[2].GetTxt(TXT_TEXTURE), nullptr);
    // The three faces use a, b and c in that order, so a face's id equals the index of its part.
    for (DuFace* f = object->GetFaceList(); f; f = f->next)
        EXPECT_EQ(object->parts.GetFacePart(f), f->id);
    EXPECT_TRUE(object->Invariant(true)) << object->InvariantMessage(true);
}

} // namespace
} // namespace zel
