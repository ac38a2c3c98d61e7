// The texture projector on scenes made here: a box or a sphere and 2 to 6 photographs whose
// cameras come from CreateCameraMapping and SetTransform. Each face goes to the photograph in which
// it faces the camera and owns the most pixels (ties to the lower index); small clusters merge up
// to 2 % of the largest; sharp spikes flip; excluded faces keep their part; warnings; status texts;
// progress steps; cancelling. Also the picking camera over a mapping.

#include "texture/TextureProjector.h"

#include <gtest/gtest.h>

#include "framework/HostClients.h"
#include "framework/HostRegistries.h"
#include "meshedit/RenderPicker.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfoImpl.h"
#include "tests/support/CaseNames.h"
#include "tests/support/GeneratedMeshes.h"
#include "tests/support/SmallMeshes.h"
#include "tests/support/StubHistory.h"
#include "tests/support/TestSwitches.h"
#include "texture/MappingPickerCamera.h"
#include "tools/meshgen/MeshGen.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zel {
namespace {

constexpr float kPi = 3.14159265358979f;
// The camera mapping's default half angle of view (CreateCameraMapping), in degrees.
constexpr float kHalfFovDegrees = 20.0f;

// A photograph: a texture of the camera's image size and a camera looking from `eye` at `target`.
class Photo final : public IPhotoTexture {
public:
    Photo(const IPoint& size, const FVector& eye, const FVector& target, bool withTexture = true)
        : mapping_(CreateCameraMapping(size)) {
        if (withTexture) texture_ = refptr<TxtInfo>(new TxtInfoImpl(Snap(size.x, size.y, 3)));
        mapping_->SetTransform(LookAt(eye, target));
    }
    refptr<TxtInfo> GetTexture() override { return texture_; }
    ICameraMapping* GetCameraMapping() override { return mapping_.get(); }
    TxtInfo* Texture() const { return texture_.get(); }
    ICameraMapping* Mapping() const { return mapping_.get(); }

    // The transform from object to camera space for a camera at `eye` looking at `target` (the
    // camera looks along its -z).
    static CTransform LookAt(const FVector& eye, const FVector& target) {
        FVector d = target - eye;
        d = d / d.Length();
        const FVector minusZ(0.0f, 0.0f, -1.0f);
        FVector axis = Cross(d, minusZ);
        float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(d, minusZ))));
        if (axis.Length() < 1e-6f) axis = FVector(1.0f, 0.0f, 0.0f); // along the axis already (or opposite)
        CTransform t;
        t.rot = CRotation(axis, angle);
        t.trans = FVector() - t.rot.Apply(eye);
        return t;
    }

private:
    objptr<ICameraMapping> mapping_;
    refptr<TxtInfo> texture_;
};

std::unique_ptr<DuTrans> MakeMesh(const std::vector<FVector>& pos, const std::vector<uint32_t>& idx) {
    auto obj = std::make_unique<DuTrans>();
    obj->BuildFromTriangles(aryptr<const FVector>(pos.data(), int(pos.size())),
                            aryptr<const uint32_t>(idx.data(), int(idx.size())));
    obj->parts.AddPart().name = "old";
    return obj;
}

// The box [-1, 1]^3, two faces per side, counter-clockwise seen from outside; faces 2s and 2s + 1
// lie on side s of kSides.
std::unique_ptr<DuTrans> MakeBox() {
    std::vector<FVector> pos;
    for (int i = 0; i < 8; i++)
        pos.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    // Per side (+x, -x, +y, -y, +z, -z) a quad counter-clockwise from outside.
    const uint32_t quads[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                  {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    std::vector<uint32_t> idx;
    for (const auto& q : quads)
        for (uint32_t v : {q[0], q[1], q[2], q[0], q[2], q[3]})
            idx.push_back(v);
    return MakeMesh(pos, idx);
}

const FVector kSides[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// One photograph from each side of the box (in kSides order), at distance 6.
std::vector<std::unique_ptr<Photo>> SidePhotos(int count = 6) {
    std::vector<std::unique_ptr<Photo>> photos;
    for (int s = 0; s < count; s++)
        photos.push_back(std::make_unique<Photo>(IPoint(128, 128), kSides[s] * 6.0f, FVector()));
    return photos;
}

std::vector<IPhotoTexture*> Pointers(const std::vector<std::unique_ptr<Photo>>& photos) {
    std::vector<IPhotoTexture*> out;
    for (const auto& p : photos)
        out.push_back(p.get());
    return out;
}

DuFace* FaceById(DuTrans& obj, int id) {
    for (DuFace* f = obj.GetFaceList(); f; f = f->next)
        if (f->id == id) return f;
    return nullptr;
}

// The photograph whose texture the face's part carries, or -1 (no photograph's texture).
int PhotoOfFace(DuTrans& obj, const DuFace* f, const std::vector<std::unique_ptr<Photo>>& photos) {
    const ObjPart* part = obj.parts.GetPartOf(f);
    if (!part) return -1;
    for (size_t i = 0; i < photos.size(); i++)
        if (part->GetTxt(TXT_TEXTURE) == photos[i]->Texture()) return int(i);
    return -1;
}

bool Project(DuTrans& obj, const std::vector<std::unique_ptr<Photo>>& photos, unsigned flags = 0,
             int* steps = nullptr) {
    auto projector = CreateTextureProjector();
    if (steps) {
        ProjectorStepCallback cb;
        cb.step = [](void* target) { ++*static_cast<int*>(target); };
        cb.target = steps;
        projector->SetParams(cb);
    }
    std::vector<IPhotoTexture*> ptrs = Pointers(photos);
    return projector->Project(&obj, ptrs.data(), int(ptrs.size()), flags);
}

// ---- The picking camera ----

TEST(MappingPickerCameraTest, ProjectsIntoImagePixelsWithTheMappingsDepth) {
    Photo photo({200, 100}, {0, 0, 20}, {0, 0, 0});
    refptr<MappingPickerCamera> cam(new MappingPickerCamera(photo.Mapping()->Clone()));
    EXPECT_EQ(cam->GetViewport(), TRect<int>(0, 0, 200, 100));
    EXPECT_EQ(cam->GetScale(), 1.0f);
    EXPECT_FALSE(cam->Test());
    float x = 0, y = 0;
    cam->PointToWindow(FPoint(12.5f, 7.25f), x, y);
    EXPECT_EQ(x, 12.5f);
    EXPECT_EQ(y, 7.25f);
    EXPECT_EQ(cam->PixelToPoint(IPoint(3, 10)), FPoint(3.0f, 90.0f));

    auto obj = test::MakeUnitQuad();
    GenProjection out;
    ASSERT_TRUE(cam->ProjectMesh(obj.get(), out));
    EXPECT_TRUE(out.withDepths);
    ASSERT_EQ(out.points.Count(), obj->verts.Count());
    for (int i = 0; i < obj->verts.Count(); i++) {
        const FVector q = photo.Mapping()->ProjectWithDepth(obj->verts[i]);
        EXPECT_EQ(out.points[i], FVector(q.x * 200.0f, q.y * 100.0f, q.z));
        EXPECT_LT(out.points[i].z, 0.0f); // in front of the camera
    }
    ASSERT_EQ(out.corners.Count(), obj->GetFIndSpan());
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        EXPECT_EQ(out.corners[f->id], IVector(f->v[0]->id, f->v[1]->id, f->v[2]->id));
}

TEST(MappingPickerCameraTest, WithoutMappingItShowsNothing) {
    refptr<MappingPickerCamera> cam(new MappingPickerCamera());
    EXPECT_TRUE(cam->GetViewport().EmptyQ());
    auto obj = test::MakeUnitTriangle();
    GenProjection out;
    EXPECT_FALSE(cam->ProjectMesh(obj.get(), out));
    EXPECT_TRUE(out.points.EmptyQ());
}

TEST(MappingPickerCameraTest, TheTestCamerasLookAtTheirTarget) {
    for (const FVector& side : kSides) {
        Photo photo({64, 64}, side * 6.0f, FVector());
        const FVector eye = GetCameraPosition(photo.Mapping());
        EXPECT_NEAR((eye - side * 6.0f).Length(), 0.0f, 1e-4f);
        const FVector q = photo.Mapping()->ProjectWithDepth(FVector());
        EXPECT_NEAR(q.x, 0.5f, 1e-5f);
        EXPECT_NEAR(q.y, 0.5f, 1e-5f);
        EXPECT_LT(q.z, 0.0f);
    }
}

// ---- Assignment ----

TEST(TextureProjectorTest, EachBoxSideGoesToThePhotographFacingIt) {
    test::ScopedWarnings warnings;
    auto box = MakeBox();
    auto photos = SidePhotos();
    int steps = 0;
    ASSERT_TRUE(Project(*box, photos, 0, &steps));
    EXPECT_TRUE(box->Invariant(true)) << box->InvariantMessage(true);
    EXPECT_TRUE(GetWarnings().empty());
    ASSERT_EQ(box->parts.Count(), 6); // the old part lost every face
    for (DuFace* f = box->GetFaceList(); f; f = f->next) {
        const int side = f->id / 2;
        ASSERT_EQ(PhotoOfFace(*box, f, photos), side) << "face " << f->id;
        const ObjPart* part = box->parts.GetPartOf(f);
        EXPECT_EQ(part->name, cstring("old")); // copied properties
        ASSERT_NE(part->GetMapping(), nullptr);
        EXPECT_NE(part->GetMapping(), photos[size_t(side)]->Mapping()); // a clone
        EXPECT_TRUE(photos[size_t(side)]->Mapping()->Compare(part->GetMapping()));
        // The texture coordinates come from the photograph's mapping.
        ASSERT_EQ(box->tcIdx.Count(), box->GetFIndSpan());
        for (int k = 0; k < 3; k++) {
            const FPoint want = photos[size_t(side)]->Mapping()->Project(box->verts[f->v[k]->id]);
            const FPoint got = box->tcoords[box->tcIdx[f->id][k]];
            EXPECT_NEAR(got.x, want.x, 1e-6f);
            EXPECT_NEAR(got.y, want.y, 1e-6f);
            EXPECT_GT(got.x, 0.0f); // the side lies inside its photograph
            EXPECT_LT(got.x, 1.0f);
        }
    }
    // n examinations, the optimisation, the spike removal, six finalised photographs.
    EXPECT_EQ(steps, 2 * 6 + 2);
    EXPECT_LT(steps, ITextureProjector::NumProgressSteps(6));
}

TEST(TextureProjectorTest, NumProgressStepsIsTwoNPlusThree) {
    EXPECT_EQ(ITextureProjector::NumProgressSteps(0), 3);
    EXPECT_EQ(ITextureProjector::NumProgressSteps(1), 5);
    EXPECT_EQ(ITextureProjector::NumProgressSteps(6), 15);
}

TEST(TextureProjectorTest, EqualPixelCountsGoToTheLowerPhotograph) {
    auto box = MakeBox();
    // Two cameras in the same place, with textures of their own.
    std::vector<std::unique_ptr<Photo>> photos;
    photos.push_back(std::make_unique<Photo>(IPoint(128, 128), FVector(6, 0, 0), FVector()));
    photos.push_back(std::make_unique<Photo>(IPoint(128, 128), FVector(6, 0, 0), FVector()));
    int steps = 0;
    ASSERT_TRUE(Project(*box, photos, 0, &steps));
    for (DuFace* f = box->GetFaceList(); f; f = f->next) {
        const int want = f->id / 2 == 0 ? 0 : -1; // the +x side; the rest is seen by neither
        EXPECT_EQ(PhotoOfFace(*box, f, photos), want) << "face " << f->id;
    }
    EXPECT_EQ(box->parts.Count(), 2);
    EXPECT_EQ(steps, 2 + 2 + 1); // the second photograph received no face
}

TEST(TextureProjectorTest, SphereFacesGoToTheCameraTheyFaceMost) {
    const meshgen::TriMesh mesh = meshgen::MakeBumpySphere(3, 0.0f);
    const std::vector<FVector> pos = test::PositionsOf(mesh);
    auto sphere = MakeMesh(pos, mesh.indices);
    // Four cameras around the equator and one above.
    const FVector eyes[] = {{6, 0, 0}, {0, 6, 0}, {-6, 0, 0}, {0, -6, 0}, {0, 0, 6}};
    std::vector<std::unique_ptr<Photo>> photos;
    for (const FVector& e : eyes)
        photos.push_back(std::make_unique<Photo>(IPoint(160, 120), e, FVector()));
    ASSERT_TRUE(Project(*sphere, photos));
    EXPECT_TRUE(sphere->Invariant(true));
    int checked = 0;
    for (DuFace* f = sphere->GetFaceList(); f; f = f->next) {
        const FVector p0 = sphere->verts[f->v[0]->id], p1 = sphere->verts[f->v[1]->id],
                      p2 = sphere->verts[f->v[2]->id];
        const FVector c = (p0 + p1 + p2) / 3.0f;
        FVector n = Cross(p1 - p0, p2 - p0);
        n = n / n.Length();
        // The cosines towards each camera; where the best is clearly ahead, the face is its.
        float best = -2, second = -2;
        int bestIndex = -1;
        for (size_t i = 0; i < photos.size(); i++) {
            FVector d = eyes[i] - c;
            const float cosine = Dot(n, d / d.Length());
            if (cosine > best) {
                second = best;
                best = cosine;
                bestIndex = int(i);
            } else if (cosine > second) {
                second = cosine;
            }
        }
        const int got = PhotoOfFace(*sphere, f, photos);
        if (best > 0.0f && best - second > 0.3f) {
            EXPECT_EQ(got, bestIndex) << "face " << f->id;
            checked++;
        }
        if (best < -0.5f) {
            EXPECT_EQ(got, -1) << "face " << f->id;
        } // the bottom, seen by none
    }
    EXPECT_GT(checked, 400);
}

// ---- Merging small clusters ----

// A grid of nx by 2 unit cells in z = 0 seen from above by one photograph whose image ends half a
// cell before the last column: that column (4 faces, area 4) is seen by no photograph, the rest
// (area 4 (nx - 1)) by the one. The share of the unseen cluster is 1 / (nx - 1).
struct MergeCase {
    const char* name;
    int nx;
    bool merged;
};
void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class TextureProjectorMergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(TextureProjectorMergeTest, AnUnseenColumnMergesUpToTwoPercent) {
    const MergeCase& c = GetParam();
    constexpr int kRows = 2;
    const meshgen::TriMesh mesh = meshgen::MakeGrid(c.nx, kRows, double(c.nx), double(kRows));
    auto grid = MakeMesh(test::PositionsOf(mesh), mesh.indices);
    // The image spans x from -1 to nx - 1.5.
    const float left = -1.0f, right = float(c.nx) - 1.5f;
    const float halfWidth = (right - left) / 2.0f;
    const float height = halfWidth / std::tan(kHalfFovDegrees * kPi / 180.0f);
    std::vector<std::unique_ptr<Photo>> photos;
    photos.push_back(std::make_unique<Photo>(IPoint(512, 64), FVector(left + halfWidth, 1.0f, height),
                                             FVector(left + halfWidth, 1.0f, 0.0f)));
    ASSERT_TRUE(Project(*grid, photos));
    EXPECT_TRUE(grid->Invariant(true));
    for (DuFace* f = grid->GetFaceList(); f; f = f->next) {
        const bool lastColumn = f->id / 2 % c.nx == c.nx - 1; // MakeGrid: two faces per cell, row by row
        const int want = !lastColumn || c.merged ? 0 : -1;
        EXPECT_EQ(PhotoOfFace(*grid, f, photos), want) << "face " << f->id;
    }
}

const MergeCase kMergeCases[] = {
    {"exactly two percent merges", 51, true},
    {"a little more stays", 50, false},
    {"one percent merges", 101, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextureProjectorMergeTest, testing::ValuesIn(kMergeCases), test::CaseName());

// A photograph from straight above a grid of `rows` unit rows whose image spans x from `left` to
// `right` (and more than the rows in y).
std::unique_ptr<Photo> TopPhoto(float left, float right, int rows) {
    const float halfWidth = (right - left) / 2.0f;
    const float height = halfWidth / std::tan(kHalfFovDegrees * kPi / 180.0f);
    const float cx = left + halfWidth, cy = float(rows) / 2.0f;
    return std::make_unique<Photo>(IPoint(1024, 128), FVector(cx, cy, height), FVector(cx, cy, 0.0f));
}

// An unseen column between the regions of two photographs goes to the one with the larger product
// of neighbour area and border length (here the borders are equal: the larger region wins).
struct WinnerCase {
    const char* name;
    int leftColumns, rightColumns; // seen by photograph 0 (left) and 1 (right)
    int winner;
};
void PrintTo(const WinnerCase& c, std::ostream* os) {
    *os << c.name;
}

class TextureProjectorWinnerTest : public testing::TestWithParam<WinnerCase> {};

TEST_P(TextureProjectorWinnerTest, TheLargerNeighbourAbsorbsASmallCluster) {
    const WinnerCase& c = GetParam();
    constexpr int kRows = 2;
    const int nx = c.leftColumns + 1 + c.rightColumns;
    const meshgen::TriMesh mesh = meshgen::MakeGrid(nx, kRows, double(nx), double(kRows));
    auto grid = MakeMesh(test::PositionsOf(mesh), mesh.indices);
    const float gap = float(c.leftColumns); // the unseen column spans [gap, gap + 1]
    std::vector<std::unique_ptr<Photo>> photos;
    photos.push_back(TopPhoto(-1.0f, gap - 0.5f, kRows));
    photos.push_back(TopPhoto(gap + 1.5f, float(nx) + 1.0f, kRows));
    ASSERT_TRUE(Project(*grid, photos));
    EXPECT_TRUE(grid->Invariant(true));
    for (DuFace* f = grid->GetFaceList(); f; f = f->next) {
        const int column = f->id / 2 % nx;
        const int want = column < c.leftColumns ? 0 : column > c.leftColumns ? 1 : c.winner;
        EXPECT_EQ(PhotoOfFace(*grid, f, photos), want) << "face " << f->id;
    }
}

const WinnerCase kWinnerCases[] = {
    {"left larger", 60, 20, 0},
    {"right larger", 20, 60, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextureProjectorWinnerTest, testing::ValuesIn(kWinnerCases),
                         test::CaseName());

// ---- Spikes ----

// A spike F (tip K at x = 0.5, base at x = 4) between two faces H1, H2 that reach into the image
// of the one photograph (which ends at x = 0), and a face G beyond its base. F and G lie outside
// the image: seen by no photograph. F flips to the photograph when the tangent of its tip angle is
// below 0.5 (about 26.6 degrees).
struct SpikeCase {
    const char* name;
    float tipDegrees;
    bool flips;
};
void PrintTo(const SpikeCase& c, std::ostream* os) {
    *os << c.name;
}

class TextureProjectorSpikeTest : public testing::TestWithParam<SpikeCase> {};

TEST_P(TextureProjectorSpikeTest, AOneFaceSpikeTakesItsSurroundingsWhenSharp) {
    const SpikeCase& c = GetParam();
    const float baseX = 4.0f, tipX = 0.5f;
    const float h = (baseX - tipX) * std::tan(c.tipDegrees * 0.5f * kPi / 180.0f);
    const std::vector<FVector> pos = {
        {tipX, 0, 0},         // 0 K
        {baseX, -h, 0},       // 1 B1
        {baseX, h, 0},        // 2 B2
        {-5, -3, 0},          // 3 P1
        {-5, 3, 0},           // 4 P2
        {baseX + 3.0f, 0, 0}, // 5 Q
    };
    const std::vector<uint32_t> idx = {0, 1, 2,  // F
                                       0, 3, 1,  // H1
                                       0, 2, 4,  // H2
                                       1, 5, 2}; // G
    auto obj = MakeMesh(pos, idx);
    // The image spans x from -10 to 0 and y from -5 to 5.
    const float halfWidth = 5.0f;
    const float height = halfWidth / std::tan(kHalfFovDegrees * kPi / 180.0f);
    std::vector<std::unique_ptr<Photo>> photos;
    photos.push_back(
        std::make_unique<Photo>(IPoint(256, 256), FVector(-5.0f, 0.0f, height), FVector(-5.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(Project(*obj, photos));
    EXPECT_TRUE(obj->Invariant(true));
    EXPECT_EQ(PhotoOfFace(*obj, FaceById(*obj, 1), photos), 0);  // H1
    EXPECT_EQ(PhotoOfFace(*obj, FaceById(*obj, 2), photos), 0);  // H2
    EXPECT_EQ(PhotoOfFace(*obj, FaceById(*obj, 3), photos), -1); // G
    EXPECT_EQ(PhotoOfFace(*obj, FaceById(*obj, 0), photos), c.flips ? 0 : -1);
}

const SpikeCase kSpikeCases[] = {
    {"twenty degrees flips", 20.0f, true},
    {"thirty degrees stays", 30.0f, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextureProjectorSpikeTest, testing::ValuesIn(kSpikeCases), test::CaseName());

// ---- Exclusion ----

struct ExclusionCase {
    const char* name;
    uint32_t faceFlag; // set on the +x side
    unsigned callerFlags;
};
void PrintTo(const ExclusionCase& c, std::ostream* os) {
    *os << c.name;
}

class TextureProjectorExclusionTest : public testing::TestWithParam<ExclusionCase> {};

TEST_P(TextureProjectorExclusionTest, ExcludedFacesKeepTheirPart) {
    const ExclusionCase& c = GetParam();
    auto box = MakeBox();
    FaceById(*box, 0)->flags |= c.faceFlag;
    FaceById(*box, 1)->flags |= c.faceFlag;
    auto photos = SidePhotos();
    ASSERT_TRUE(Project(*box, photos, c.callerFlags));
    EXPECT_TRUE(box->Invariant(true));
    for (DuFace* f = box->GetFaceList(); f; f = f->next) {
        const int side = f->id / 2;
        const int want = side == 0 ? -1 : side;
        EXPECT_EQ(PhotoOfFace(*box, f, photos), want) << "face " << f->id;
        if (side == 0) {
            EXPECT_EQ(box->parts.GetPartOf(f)->name, cstring("old"));
        }
    }
}

const ExclusionCase kExclusionCases[] = {
    {"the callers flag", 64, 64},
    {"flag sixteen", FACE_UNSELECTABLE, 0},
    {"the callers flag among others", 128, 64 | 128},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextureProjectorExclusionTest, testing::ValuesIn(kExclusionCases),
                         test::CaseName());

TEST(TextureProjectorTest, AFlagTheCallerDidNotNameExcludesNothing) {
    auto box = MakeBox();
    FaceById(*box, 0)->flags |= 64;
    auto photos = SidePhotos();
    ASSERT_TRUE(Project(*box, photos, 128));
    EXPECT_EQ(PhotoOfFace(*box, FaceById(*box, 0), photos), 0);
}

// ---- Refusals ----

TEST(TextureProjectorTest, AnObjectWithHistoryIsLeftAlone) {
    test::ScopedWarnings warnings;
    auto box = MakeBox();
    box->SetHistory(new test::StubHistory(), true);
    auto photos = SidePhotos();
    EXPECT_FALSE(Project(*box, photos));
    ASSERT_EQ(GetWarnings().size(), 1u);
    EXPECT_EQ(GetWarnings()[0].text, cstring("Delete History First"));
    EXPECT_TRUE(GetWarnings()[0].flag);
    EXPECT_EQ(box->parts.Count(), 1);
    EXPECT_TRUE(box->tcoords.EmptyQ());
}

TEST(TextureProjectorTest, NoPhotographsIsRefused) {
    test::ScopedWarnings warnings;
    auto box = MakeBox();
    auto projector = CreateTextureProjector();
    EXPECT_FALSE(projector->Project(box.get(), nullptr, 0, 0));
    ASSERT_EQ(GetWarnings().size(), 1u);
    EXPECT_EQ(GetWarnings()[0].text, cstring("No textures selected"));
    EXPECT_TRUE(GetWarnings()[0].flag);
    EXPECT_EQ(box->parts.Count(), 1);
}

TEST(TextureProjectorTest, ABrokenMeshIsRefusedWithItsFault) {
    test::ScopedWarnings warnings;
    auto box = MakeBox();
    box->GetFaceList()->n[0] = nullptr; // its neighbour still points at it
    ASSERT_FALSE(box->Invariant(true));
    auto photos = SidePhotos();
    EXPECT_FALSE(Project(*box, photos));
    ASSERT_EQ(GetWarnings().size(), 1u);
    EXPECT_EQ(GetWarnings()[0].text, cstring(box->InvariantMessage(true)));
    EXPECT_EQ(box->parts.Count(), 1);
    EXPECT_TRUE(box->tcoords.EmptyQ());
}

TEST(TextureProjectorTest, APhotographWithoutTextureGivesNoPart) {
    auto box = MakeBox();
    std::vector<std::unique_ptr<Photo>> photos;
    photos.push_back(std::make_unique<Photo>(IPoint(128, 128), FVector(6, 0, 0), FVector(), false));
    photos.push_back(std::make_unique<Photo>(IPoint(128, 128), FVector(-6, 0, 0), FVector()));
    ASSERT_TRUE(Project(*box, photos));
    EXPECT_EQ(box->parts.GetPartOf(FaceById(*box, 0))->GetTxt(TXT_TEXTURE), nullptr);
    EXPECT_EQ(box->parts.GetPartOf(FaceById(*box, 0))->GetMapping(), nullptr);
    EXPECT_EQ(PhotoOfFace(*box, FaceById(*box, 2), photos), 1);
}

TEST(TextureProjectorTest, APhotographOfNoPixelsSeesNothing) {
    auto box = MakeBox();
    std::vector<std::unique_ptr<Photo>> photos;
    photos.push_back(std::make_unique<Photo>(IPoint(128, 128), FVector(6, 0, 0), FVector()));
    // An image without pixels after one with: it must not inherit the first one's counts.
    photos.push_back(std::make_unique<Photo>(IPoint(0, 0), FVector(6, 0, 0), FVector()));
    ASSERT_TRUE(Project(*box, photos));
    EXPECT_EQ(PhotoOfFace(*box, FaceById(*box, 0), photos), 0);
}

// ---- Status texts ----

class StatusRecorder final : public StatusTextClient {
public:
    StatusRecorder() { AddStatusTextClient(this); }
    ~StatusRecorder() override { RemoveStatusTextClient(this); }
    void OnStatusText(const char* text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

TEST(TextureProjectorTest, StatusTextsFollowTheStages) {
    SetStatusText("");
    auto box = MakeBox();
    auto photos = SidePhotos(3);
    std::vector<std::string> texts;
    {
        StatusRecorder recorder;
        ASSERT_TRUE(Project(*box, photos));
        texts = recorder.texts;
    }
    const std::string p = "Processing 3 Textures: ";
    std::vector<std::string> want = {p};
    for (const char* stage :
         {"Examine #1: ", "Examine #2: ", "Examine #3: ", "Assigning Faces ...", "Optimizing ...",
          "Removing spikes ...", "Finalizing #1: ", "Finalizing #2: ", "Finalizing #3: "}) {
        want.push_back(p + "  " + stage);
        want.push_back(p);
    }
    want.push_back("");
    EXPECT_EQ(texts, want);
    EXPECT_EQ(texts.at(1), "Processing 3 Textures:   Examine #1: ");
}

// ---- Cancelling ----

struct CancelCase {
    const char* name;
    int cancelAtPoll;       // the poll (from 1) that answers true; every other answers false
    std::vector<int> sides; // the photograph each side ends with (-1: its old part)
    int steps;
};
void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class TextureProjectorCancelTest : public testing::TestWithParam<CancelCase> {};

TEST_P(TextureProjectorCancelTest, ACancelLeavesASoundMesh) {
    const CancelCase& c = GetParam();
    int polls = 0;
    test::ScopedQueryEscape escape([&] { return ++polls == c.cancelAtPoll; });
    auto box = MakeBox();
    auto photos = SidePhotos();
    int steps = 0;
    ASSERT_TRUE(Project(*box, photos, 0, &steps)); // a cancelled run still answers true
    EXPECT_TRUE(box->Invariant(true)) << box->InvariantMessage(true);
    for (DuFace* f = box->GetFaceList(); f; f = f->next)
        EXPECT_EQ(PhotoOfFace(*box, f, photos), c.sides[size_t(f->id / 2)]) << "face " << f->id;
    EXPECT_EQ(steps, c.steps);
}

const CancelCase kCancelCases[] = {
    // Polls 1..6 come before the examinations; photographs 0 and 1 are examined.
    {"during examination", 3, {0, 1, -1, -1, -1, -1}, 2 + 2 + 2},
    {"before the first examination", 1, {-1, -1, -1, -1, -1, -1}, 0 + 2},
    // Poll 7 comes before the one part of the first finalised photograph; the rest go on.
    {"during finalisation", 7, {-1, 1, 2, 3, 4, 5}, 6 + 2 + 6},
    {"at the last part", 12, {0, 1, 2, 3, 4, -1}, 6 + 2 + 6},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextureProjectorCancelTest, testing::ValuesIn(kCancelCases),
                         test::CaseName());

} // namespace
} // namespace zel
