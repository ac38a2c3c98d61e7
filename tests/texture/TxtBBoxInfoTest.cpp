// Texture coverage and reduction: the measured boxes (with and without repeat), cropping with the
// coordinates moved into the crops (the power-of-two window, coordinates split between parts and
// between repeats), the maximum size, the reduction to a pixel budget, and camera mappings that keep
// projecting every vertex onto the texel it showed through all three operations.

#include "texture/TxtBBoxInfo.h"

#include <gtest/gtest.h>

#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfoImpl.h"
#include "platform/core/mesh/TxtRepeat.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSwitches.h"
#include "texture/ICameraMapping.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace zel {
namespace {

// The tests hold the returned reference in a local until they end, so `t.get()` can still be
// compared and measured after a part has been switched to another texture.
refptr<TxtInfo> MakeTexture(int w, int h) {
    return refptr<TxtInfo>(new TxtInfoImpl(Snap(w, h, 3)));
}

// A triangle of the fixture: three positions, three texture coordinates (each corner its own
// coordinate index unless `shared` names an earlier coordinate), and the part.
struct Tri {
    // Ignored for a corner whose `shared` entry is 0 or more; the reused coordinate supplies the
    // value.
    FPoint uv[3];
    int part = 0;
    // The index counts coordinates already added, in the order the face list is walked, so it must
    // belong to an earlier corner. Three are added per triangle without sharing: the last corner
    // of the second triangle is 5. A reused corner adds none, which lowers the indices of all
    // later ones.
    int shared[3] = {-1, -1, -1}; // coordinate index to reuse per corner, -1 for a new one
};

// An object of separate triangles in the plane z = -5 (vertex i of triangle t at a position from
// its index), with per-corner coordinate indices and one part per texture.
std::unique_ptr<DuTrans> MakeObject(const std::vector<Tri>& tris, const std::vector<TxtInfo*>& txts) {
    auto obj = std::make_unique<DuTrans>();
    std::vector<FVector> pos;
    std::vector<uint32_t> idx;
    for (size_t t = 0; t < tris.size(); t++)
        for (int k = 0; k < 3; k++) {
            // Triangles are copies of one shape shifted by 0.1 in x, so every face has the same
            // area in space (0.05 * 0.3 / 2 = 0.0075) and no two corners coincide. Tests that
            // compare texture densities rely on this: only the image size and the coordinates make
            // a difference.
            pos.push_back(
                FVector(-1.0f + 0.1f * float(t) + 0.05f * float(k), -0.5f + 0.3f * float(k == 2), -5.0f));
            idx.push_back(uint32_t(pos.size() - 1));
        }
    obj->BuildFromTriangles(aryptr<const FVector>(pos.data(), int(pos.size())),
                            aryptr<const uint32_t>(idx.data(), int(idx.size())));
    // One part per entry, in the order of `txts`, so `Tri::part` is an index into that list.
    for (TxtInfo* t : txts)
        obj->parts.AddPart().SetTexture(t);
    // Both per-face arrays need their full size before the loop, which writes to them by face id.
    // `tcoords` grows as corners are visited.
    obj->tcIdx.SetCount(int(tris.size()));
    obj->parts.faceParts.SetCount(int(tris.size()));
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        // Looked up by id rather than by position in the list, so each face gets its own
        // triangle's data whatever the list order.
        const Tri& tri = tris[size_t(f->id)];
        obj->parts.faceParts[f->id] = uint32_t(tri.part);
        for (int k = 0; k < 3; k++) {
            int c = tri.shared[k];
            if (c < 0) {
                c = obj->tcoords.Count();
                obj->tcoords.Add(tri.uv[k]);
            }
            obj->tcIdx[f->id][k] = c;
        }
    }
    return obj;
}

// Reads through the face's index, so it still finds the right value after an operation has given
// the corner a new coordinate of its own.
FPoint Coord(const DuTrans& obj, int face, int corner) {
    return obj.tcoords[obj.tcIdx[face][corner]];
}

TEST(TxtBBoxInfoTest, LeftHalfIsCroppedAndCoordinatesFillTheCrop) {
    refptr<TxtInfo> t = MakeTexture(256, 256);
    // Together the two triangles span u 0..0.5 and v 0..1, so the crop is 0.5 * 256 = 128 wide and
    // keeps all 256 rows. Coordinates in u double, v stays as it is.
    auto obj = MakeObject({{{{0, 0}, {0.5f, 0}, {0.5f, 1}}}, {{{0, 0}, {0.5f, 1}, {0, 1}}}}, {t.get()});
    DuTrans* objs[] = {obj.get()};
    RemoveUnusedPixels(aryptr<DuTrans*>(objs, 1), false, false);
    TxtInfo* now = obj->parts[0].GetTxt(TXT_TEXTURE);
    // Cropping puts a new texture into the part instead of changing the shared one, so the pointer
    // must differ before the sizes mean anything.
    ASSERT_NE(now, t.get());
    EXPECT_EQ(now->ImageSize(), IPoint(128, 256));
    EXPECT_EQ(t->ImageSize(), IPoint(256, 256)); // the original is left alone
    EXPECT_FLOAT_EQ(Coord(*obj, 0, 1).x, 1.0f);
    EXPECT_FLOAT_EQ(Coord(*obj, 0, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(Coord(*obj, 0, 2).y, 1.0f);
}

TEST(TxtBBoxInfoTest, PowerOfTwoWindowMovesInsideTheImage) {
    refptr<TxtInfo> t = MakeTexture(256, 256);
    // Pixels 10..110 across, 200..250 down: exact in binary.
    auto obj = MakeObject(
        {{{{10 / 256.f, 200 / 256.f}, {110 / 256.f, 200 / 256.f}, {110 / 256.f, 250 / 256.f}}}}, {t.get()});
    DuTrans* objs[] = {obj.get()};
    TxtBBoxInfo info;
    // The steps behind a crop, run one by one so that the record can be read afterwards: measure
    // the boxes, choose power-of-two windows, then clip. The window setting has to come before
    // `Clip`, which uses it.
    info.Init(aryptr<DuTrans*>(objs, 1), false);
    info.SetPowerOfTwo(true);
    TxtCloneMap map;
    info.Clip(map);
    // The map leads from the original texture to its crop.
    refptr<TxtInfo>* clone = map.Find(t.get());
    ASSERT_NE(clone, nullptr);
    // The used box is 100 by 50 pixels, rounded up to 128 by 64. Across, 10 + 128 = 138 fits, so
    // the window starts at 10. Down, 200 + 64 = 264 would pass the edge at 256, so the start moves
    // back to 192.
    EXPECT_EQ((*clone)->ImageSize(), IPoint(128, 64));
    const TxtBBoxRecord& r = info.Record(0);
    // u' = (256 u - 10) / 128, v' = (256 v - 192) / 64.
    EXPECT_FLOAT_EQ(r.scaleU, 2.0f);
    EXPECT_FLOAT_EQ(r.offsetU, -10.0f / 128);
    EXPECT_FLOAT_EQ(r.scaleV, 4.0f);
    EXPECT_FLOAT_EQ(r.offsetV, -3.0f);
}

struct BoxCase {
    const char* name;
    bool repeat;
    // The u of the three corners; v is fixed by the test at 0.2..0.4.
    float u0, u1, u2;
    // The expected extent in u after repeating or clamping.
    float minU, maxU;
};
// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}
class TxtBBoxBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(TxtBBoxBoxTest, MeasuredBox) {
    const BoxCase& c = GetParam();
    refptr<TxtInfo> t = MakeTexture(64, 64);
    // Only u takes the case's setting. v does not repeat and lies inside the image, so its box
    // must come out unchanged in every case.
    SetRepeat(*t, c.repeat, false);
    auto obj = MakeObject({{{{c.u0, 0.2f}, {c.u1, 0.3f}, {c.u2, 0.4f}}}}, {t.get()});
    DuTrans* objs[] = {obj.get()};
    TxtBBoxInfo info;
    info.Init(aryptr<DuTrans*>(objs, 1), false);
    const TPBBox<float> box = info.GetBBox(t.get());
    EXPECT_FLOAT_EQ(box.minx, c.minU);
    EXPECT_FLOAT_EQ(box.maxx, c.maxU);
    EXPECT_FLOAT_EQ(box.miny, 0.2f);
    EXPECT_FLOAT_EQ(box.maxy, 0.4f);
}

// Repeating subtracts the floor: 2.25 - 2 = 0.25, and below zero -0.75 + 1 = 0.25. Without repeat
// all three corners beyond 1 are clamped onto the edge, which leaves a box of zero width at 1.0.
INSTANTIATE_TEST_SUITE_P(
    Boxes, TxtBBoxBoxTest,
    ::testing::Values(BoxCase{"RepeatMovesIntoFirstRepeat", true, 2.25f, 2.75f, 2.5f, 0.25f, 0.75f},
                      BoxCase{"NoRepeatClamps", false, 2.25f, 2.75f, 2.5f, 1.0f, 1.0f},
                      BoxCase{"RepeatBelowZero", true, -0.75f, -0.25f, -0.5f, 0.25f, 0.75f},
                      BoxCase{"NoRepeatInside", false, 0.1f, 0.6f, 0.3f, 0.1f, 0.6f}),
    test::CaseName{});

// With no objects there is nothing to divide by, and the unused share must still be 0: a NaN from
// 0/0 would fail the comparison.
TEST(TxtBBoxInfoTest, UnusedTextureHasTheEmptyBox) {
    refptr<TxtInfo> t = MakeTexture(8, 8);
    TxtBBoxInfo info;
    info.Init(aryptr<DuTrans*>(), false);
    EXPECT_TRUE(info.GetBBox(t.get()).EmptyQ());
    EXPECT_EQ(info.GetTotalArea(), 0.0);
    EXPECT_EQ(info.GetUnusedPercentage(), 0.0);
}

TEST(TxtBBoxInfoTest, CoordinateSharedByTwoPartsIsSplit) {
    refptr<TxtInfo> a = MakeTexture(256, 256);
    refptr<TxtInfo> b = MakeTexture(256, 256);
    Tri left{{{0, 0}, {0.5f, 0}, {0.5f, 1}}, 0};
    Tri right{{{0, 0}, {0.75f, 0}, {0.5f, 1}}, 1};
    // Corner 2 of both faces now uses one stored coordinate, but each part gets a crop of its own
    // width. u = 0.5 must become 1.0 in the first and 0.667 in the second, which a single value
    // cannot hold, so the indices must part.
    right.shared[2] = 2; // the coordinate (0.5, 1) of the first face
    auto obj = MakeObject({left, right}, {a.get(), b.get()});
    DuTrans* objs[] = {obj.get()};
    RemoveUnusedPixels(aryptr<DuTrans*>(objs, 1), false, false);
    EXPECT_NE(obj->tcIdx[0][2], obj->tcIdx[1][2]);
    EXPECT_FLOAT_EQ(Coord(*obj, 0, 2).x, 1.0f);           // 0.5 in a crop of 0..0.5
    EXPECT_NEAR(Coord(*obj, 1, 2).x, 128.0f / 192, 1e-6); // 0.5 in a crop of 0..0.75
    EXPECT_EQ(obj->parts[0].GetTxt(TXT_TEXTURE)->ImageSize(), IPoint(128, 256));
    EXPECT_EQ(obj->parts[1].GetTxt(TXT_TEXTURE)->ImageSize(), IPoint(192, 256));
}

// The texel column a coordinate shows in a texture of width w (tiling when it repeats).
double TexelU(double u, int w, bool repeat) {
    // Subtracting the floor also handles negative u: -0.25 shows the column at 0.75 * w. A whole
    // number such as 1.0 gives column 0 when repeating but w when clamped, so a tiny rounding
    // error there could jump across the whole image.
    return repeat ? (u - std::floor(u)) * w : std::clamp(u, 0.0, 1.0) * w;
}

TEST(TxtBBoxInfoTest, RepeatingTextureAcrossRepeatsShowsTheSameTexels) {
    refptr<TxtInfo> t = MakeTexture(64, 64);
    SetRepeat(*t, true, true);
    // Taken back to the first repeat, the faces cover u 0.1..0.3, 0.1..1.0 and 0..0.2. Their union
    // is the full width, so only v (0.1..0.4) leaves anything to crop.
    Tri first{{{0.1f, 0.1f}, {0.3f, 0.1f}, {0.2f, 0.4f}}};
    Tri second{{{1.1f, 0.15f}, {1.3f, 0.2f}, {2.0f, 0.35f}}};
    Tri third{{{2.0f, 0.35f}, {2.2f, 0.2f}, {2.1f, 0.3f}}};
    // After the move this coordinate must be 1.0 for the second face and 0.0 for the third, so it
    // has to be split even though both faces use the same texture.
    third.shared[0] = 5; // u = 2.0: the end of the second repeat for one face, the start of the third
    auto obj = MakeObject({first, second, third}, {t.get()});
    // Recorded before the crop, because the operation rewrites the object's coordinates in place.
    // Each sample stores u, then v, and the second loop reads them back in that order.
    std::vector<double> before;
    for (int f = 0; f < 3; f++)
        for (int k = 0; k < 3; k++) {
            // A point inside each face, so that no texel boundary is on the edge of the test.
            const FPoint c = Coord(*obj, f, k), o = Coord(*obj, f, (k + 1) % 3),
                         p = Coord(*obj, f, (k + 2) % 3);
            before.push_back(TexelU(0.6 * c.x + 0.2 * o.x + 0.2 * p.x, 64, true));
            before.push_back((0.6 * c.y + 0.2 * o.y + 0.2 * p.y) * 64);
        }
    DuTrans* objs[] = {obj.get()};
    RemoveUnusedPixels(aryptr<DuTrans*>(objs, 1), false, false);
    TxtInfo* now = obj->parts[0].GetTxt(TXT_TEXTURE);
    ASSERT_NE(now, t.get()); // cropped along v
    // The used rows start at 0.1 * 64 = 6.4 and the crop at the whole row 6, so 6 is added to a
    // row in the crop to get the old one.
    const int y0 = int(0.1 * 64), w = now->image.Width(), h = now->image.Height();
    EXPECT_EQ(w, 64);
    size_t at = 0;
    for (int f = 0; f < 3; f++)
        for (int k = 0; k < 3; k++) {
            const FPoint c = Coord(*obj, f, k), o = Coord(*obj, f, (k + 1) % 3),
                         p = Coord(*obj, f, (k + 2) % 3);
            const double u = 0.6 * c.x + 0.2 * o.x + 0.2 * p.x, v = 0.6 * c.y + 0.2 * o.y + 0.2 * p.y;
            // Faces that lay in later repeats must have been shifted into the first one; the small
            // margin allows for float rounding at 1.0.
            EXPECT_GE(u, 0.0);
            EXPECT_LE(u, 1.0 + 1e-6);
            EXPECT_NEAR(TexelU(u, w, true), before[at++], 1e-3) << "face " << f;
            EXPECT_NEAR(v * h + y0, before[at++], 1e-3) << "face " << f;
        }
}

struct MaxSizeCase {
    const char* name;
    IPoint size, maximum, expect;
};
void PrintTo(const MaxSizeCase& c, std::ostream* os) {
    *os << c.name;
}
class ClipMaxTextureSizeTest : public ::testing::TestWithParam<MaxSizeCase> {};

TEST_P(ClipMaxTextureSizeTest, NewSize) {
    const MaxSizeCase& c = GetParam();
    refptr<TxtInfo> t = MakeTexture(c.size.x, c.size.y);
    auto obj = MakeObject({{{{0, 0}, {1, 0}, {1, 1}}}}, {t.get()});
    DuTrans* objs[] = {obj.get()};
    ClipMaxTextureSize(aryptr<DuTrans*>(objs, 1), c.maximum, false);
    // The image is resized inside the same texture object, unlike a crop, so the part's pointer
    // must not change.
    EXPECT_EQ(obj->parts[0].GetTxt(TXT_TEXTURE), t.get());
    EXPECT_EQ(t->ImageSize(), c.expect);
}

// Both sides shrink by one factor, set by the side that exceeds its limit most: 512 / 2048 = 1/4
// gives 512 x 256, and 512 / 1000 gives 51.2, so 51 x 512. An image within the limits is not
// enlarged, and a maximum of zero leaves the size alone.
INSTANTIATE_TEST_SUITE_P(Sizes, ClipMaxTextureSizeTest,
                         ::testing::Values(MaxSizeCase{"WideHalved", {2048, 1024}, {512, 512}, {512, 256}},
                                           MaxSizeCase{"SmallUntouched", {300, 300}, {512, 512}, {300, 300}},
                                           MaxSizeCase{"TallClipped", {100, 1000}, {512, 512}, {51, 512}},
                                           MaxSizeCase{"BadMaximumIgnored", {64, 64}, {0, 0}, {64, 64}}),
                         test::CaseName{});

TEST(TxtBBoxInfoTest, ReduceByOneChangesNothingAndByHalfShrinksEqualTextures) {
    refptr<TxtInfo> a = MakeTexture(100, 100);
    refptr<TxtInfo> b = MakeTexture(100, 100);
    refptr<TxtInfo> none(new TxtInfoImpl); // no image: never resampled, no NaN in the heap
    auto obj = MakeObject(
        {{{{0, 0}, {1, 0}, {1, 1}}, 0}, {{{0, 0}, {1, 0}, {1, 1}}, 1}, {{{0, 0}, {1, 0}, {1, 1}}, 2}},
        {a.get(), b.get(), none.get()});
    DuTrans* objs[] = {obj.get()};
    // Both calls work on the same object, so the first must leave the sizes intact for the second
    // to start from 20000 pixels.
    ReduceTextures(aryptr<DuTrans*>(objs, 1), 1.0f, false, false);
    EXPECT_EQ(a->ImageSize(), IPoint(100, 100));
    EXPECT_EQ(b->ImageSize(), IPoint(100, 100));
    ReduceTextures(aryptr<DuTrans*>(objs, 1), 0.5f, false, false);
    EXPECT_LT(a->image.Width(), 100);
    EXPECT_LT(b->image.Width(), 100);
    const double total =
        double(a->image.Width()) * a->image.Height() + double(b->image.Width()) * b->image.Height();
    // An even split leaves 5000 pixels each, a side of about 70.7. Two images of 71 x 71 make
    // 10082 and two of 70 x 70 make 9800, both within the tolerance.
    EXPECT_NEAR(total, 10000.0, 300.0); // about half of the 20000 pixels
    // The textures have equal density, so neither may be shrunk much ahead of the other.
    EXPECT_NEAR(a->image.Width(), b->image.Width(), 1);
    EXPECT_TRUE(none->image.EmptyQ());
}

TEST(TxtBBoxInfoTest, ReduceWithPowerOfTwoKeepsPowerOfTwoSides) {
    refptr<TxtInfo> a = MakeTexture(256, 128);
    auto obj = MakeObject({{{{0, 0}, {1, 0}, {1, 1}}}}, {a.get()});
    DuTrans* objs[] = {obj.get()};
    ReduceTextures(aryptr<DuTrans*>(objs, 1), 0.25f, false, true);
    // A quarter of the 32768 pixels is 8192, exactly 128 x 64: each side is halved once and the
    // proportions stay.
    EXPECT_EQ(a->ImageSize(), IPoint(128, 64));
}

TEST(TxtBBoxInfoTest, DenserTextureLosesPixelsFirst) {
    // Same surface, but texture b spends four times the pixels on it.
    refptr<TxtInfo> a = MakeTexture(50, 50);
    refptr<TxtInfo> b = MakeTexture(100, 100);
    auto obj = MakeObject({{{{0, 0}, {1, 0}, {1, 1}}, 0}, {{{0, 0}, {1, 0}, {1, 1}}, 1}}, {a.get(), b.get()});
    DuTrans* objs[] = {obj.get()};
    // The budget is 0.9 * 12500 = 11250, so 1250 pixels must go. Taking them all from b leaves it
    // 8750, still far denser than the 2500 of a on an equal surface, so a is never reached.
    ReduceTextures(aryptr<DuTrans*>(objs, 1), 0.9f, false, false);
    EXPECT_EQ(a->ImageSize(), IPoint(50, 50));
    EXPECT_LT(b->image.Width(), 100);
}

TEST(TxtBBoxInfoTest, TextureOfNoAreaInEitherSpaceIsReducedLast) {
    // Texture b's only face has no area in space or in the texture (0/0 density: infinite), so the
    // budget is taken from texture a alone.
    refptr<TxtInfo> a = MakeTexture(100, 100);
    refptr<TxtInfo> b = MakeTexture(100, 100);
    auto obj = MakeObject({{{{0, 0}, {1, 0}, {1, 1}}, 0}, {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 1}},
                          {a.get(), b.get()});
    for (int k = 0; k < 3; k++) // collapse the second triangle onto one point
        obj->verts[obj->GetFaceList()->next->v[k]->id] = FVector(0, 0, -5);
    DuTrans* objs[] = {obj.get()};
    TxtBBoxInfo info;
    info.Init(aryptr<DuTrans*>(objs, 1), false);
    info.UpdateCoverage();
    ASSERT_EQ(info.NumRecords(), 2);
    EXPECT_EQ(info.Record(1).worldArea, 0.0);
    EXPECT_EQ(info.Record(1).txtArea, 0.0);
    info.ScaleCoverage(0.75f);
    EXPECT_EQ(b->ImageSize(), IPoint(100, 100));
    // The budget is 0.75 * 20000 = 15000. b keeps its 10000, which leaves 5000 for a, a side of
    // about 70.7.
    EXPECT_NEAR(a->image.Width(), 70, 1); // 5000 of its 10000 pixels remain
}

// ---- Camera mappings follow all three operations ----

struct OperationCase {
    const char* name;
    int operation; // 0 crop, 1 reduce, 2 maximum size
    // Fixes the random coordinates, so a failing case can be repeated.
    unsigned seed;
};
void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.name;
}
class TxtMappingFollowsTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(TxtMappingFollowsTest, VerticesKeepTheirTexels) {
    const OperationCase& c = GetParam();
    test::ScopedWarnings warnings;
    std::mt19937 rng(c.seed);
    // Keeps the used box away from the image edges: nothing is clamped or repeated, and a crop has
    // something to remove on every side.
    std::uniform_real_distribution<float> in(0.2f, 0.6f);
    refptr<TxtInfo> a = MakeTexture(256, 128);
    refptr<TxtInfo> b = MakeTexture(200, 300);
    std::vector<Tri> tris;
    for (int t = 0; t < 8; t++)
        tris.push_back({{{in(rng), in(rng)}, {in(rng), in(rng)}, {in(rng), in(rng)}}, t % 2});
    auto obj = MakeObject(tris, {a.get(), b.get()});
    for (int p = 0; p < 2; p++)
        obj->parts[p].SetMapping(CreateCameraMapping(obj->parts[p].GetTxt(TXT_TEXTURE)->ImageSize()).get());
    // The pixel each vertex shows through its part's mapping.
    auto pixels = [&] {
        // Looks up the part's mapping and texture afresh at each call, so the same lambda serves
        // before and after an operation that replaces either of them.
        std::vector<FPoint> out;
        for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
            const ObjPart& part = obj->parts[obj->parts.GetFacePart(f)];
            auto* m = static_cast<ICameraMapping*>(part.GetMapping());
            // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
            // recorded here and the list is returned short.
            EXPECT_NE(m, nullptr);
            if (!m) return out;
            const IPoint size = part.GetTxt(TXT_TEXTURE)->ImageSize();
            for (int k = 0; k < 3; k++) {
                const FPoint q = m->Project(obj->verts[f->v[k]->id]);
                // `Project` gives fractions of the image; multiplying by the current size turns
                // them into pixels.
                out.push_back(FPoint(q.x * float(size.x), q.y * float(size.y)));
            }
        }
        return out;
    };
    const std::vector<FPoint> before = pixels();
    // Copied now because reducing and limiting resize a and b in place.
    std::vector<IPoint> oldSizes{a->ImageSize(), b->ImageSize()};
    DuTrans* objs[] = {obj.get()};
    if (c.operation == 0) RemoveUnusedPixels(aryptr<DuTrans*>(objs, 1), false, false);
    if (c.operation == 1) ReduceTextures(aryptr<DuTrans*>(objs, 1), 0.5f, false, false);
    if (c.operation == 2) ClipMaxTextureSize(aryptr<DuTrans*>(objs, 1), {128, 128}, false);
    EXPECT_TRUE(GetWarnings().empty());
    const std::vector<FPoint> after = pixels();
    ASSERT_EQ(after.size(), before.size());
    size_t at = 0;
    // Walks faces and corners in the same order as `pixels`, so `at` names the same vertex in both
    // lists.
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        const int p = obj->parts.GetFacePart(f);
        TxtInfo* now = obj->parts[p].GetTxt(TXT_TEXTURE);
        const IPoint size = now->ImageSize();
        for (int k = 0; k < 3; k++, at++) {
            if (c.operation == 0) {
                // The crop's origin: where coordinate 0 of the crop lies in the old image.
                const FPoint uv = obj->tcoords[obj->tcIdx[f->id][k]];
                // The coordinates before the crop survive only in `tris`; those in the object have
                // been rewritten.
                const FPoint old = tris[size_t(f->id)].uv[k];
                // A crop moves pixels without scaling them, so old and new positions differ by the
                // crop's origin. With u = 0.3 of 256 the old pixel is 76.8; if the crop starts at
                // 51, the new coordinate times the new width is 25.8, and the difference gives
                // back 51.
                const double x0 = old.x * oldSizes[size_t(p)].x - uv.x * size.x;
                const double y0 = old.y * oldSizes[size_t(p)].y - uv.y * size.y;
                EXPECT_NEAR(after[at].x + x0, before[at].x, 2e-2);
                EXPECT_NEAR(after[at].y + y0, before[at].y, 2e-2);
            } else {
                // Resizing scales pixel positions but keeps the fraction of the image: pixel 64 of
                // 256 becomes 32 of 128, both 0.25.
                EXPECT_NEAR(after[at].x / size.x, before[at].x / oldSizes[size_t(p)].x, 1e-4);
                EXPECT_NEAR(after[at].y / size.y, before[at].y / oldSizes[size_t(p)].y, 1e-4);
            }
        }
    }
}

// Each operation runs with two seeds, so with two different sets of triangles.
INSTANTIATE_TEST_SUITE_P(Operations, TxtMappingFollowsTest,
                         ::testing::Values(OperationCase{"Crop1", 0, 11}, OperationCase{"Crop2", 0, 12},
                                           OperationCase{"Reduce1", 1, 13}, OperationCase{"Reduce2", 1, 14},
                                           OperationCase{"MaxSize1", 2, 15},
                                           OperationCase{"MaxSize2", 2, 16}),
                         test::CaseName{});

} // namespace
} // namespace zel
