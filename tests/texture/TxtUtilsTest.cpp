// Texture utilities: lists per use, comparison and duplicates, cloning, loaded file names and the
// "_Alpha" rule, filters, stretching, selection over a scene host, the unselected-objects warning,
// loading by name (shared, refusing names that leave the folder) and coordinates across a seam.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/TxtHost.h"
#include "platform/core/RefPtr.h"
#include "platform/core/image/ImageFormat.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostScene.h"
#include "tests/support/ScopedSettings.h"
#include "tests/texture/ImageTestUtil.h"
#include "tests/texture/TexturedObjects.h"
#include "texture/LoadedFileName.h"
#include "texture/TxtCloning.h"
#include "texture/TxtCoordFinder.h"
#include "texture/TxtDuplicates.h"
#include "texture/TxtImages.h"
#include "texture/TxtLists.h"

namespace zel {
namespace {

// Textures held by the test, objects with parts whose slots name them.
class TxtUtilsTest : public ::testing::Test, protected test::TexturedObjects {
protected:
    // Sets w * bpp bytes in each row and leaves the padding of a wider stride as it was, so a test
    // can fill the padding on its own.
    static void Fill(TxtInfo* t, int w, int h, int bpp, uint8_t v, int stride = Snap::kPackedRows) {
        t->image.Resize(w, h, bpp, stride);
        for (int y = 0; y < h; y++)
            std::memset(t->image.Row(y), v, size_t(w) * bpp);
    }
};

TEST_F(TxtUtilsTest, TextureListListsOncePerUseWithKinds) {
    Obj({{"A", "", ""}, {"A", "L", ""}});
    Txt("A")->selected = 1;
    PtrTAry<TxtInfo> out;
    TAry<TxtListFlags> kinds;
    // This list keeps repeats: A in two parts and L give A, A, L with kinds 1, 1, 2. Adding 4
    // leaves the selected A alone, twice, each with kind 1 + 4 = 5.
    GetTextureList(All(), out, TxtListFlags(1 | 2), &kinds);
    ASSERT_EQ(out.Count(), 3);
    EXPECT_EQ(out[0], Txt("A"));
    EXPECT_EQ(out[1], Txt("A"));
    EXPECT_EQ(kinds[2].Value(), 2u);
    GetTextureList(All(), out, TxtListFlags(1 | 2 | 4), &kinds);
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(kinds[0].Value(), 5u);
    // The form with one list flushes once per use, so A gets two flushes; the form with two lists
    // spares the textures that the second list uses.
    FlushRendererInfo(All());
    EXPECT_EQ(Txt("A")->flushCount_, 2);
    EXPECT_EQ(Txt("L")->flushCount_, 1);
    FlushRendererInfo(All(), All());
    EXPECT_EQ(Txt("A")->flushCount_, 2) << "the same objects in both lists flush nothing";
}

TEST(TxtTypes, ListFlagsAndNames) {
    const struct {
        int type;
        unsigned flags;
        const char* name;
    } table[] = {{0, 0, ""},         {1, 1, "Texture"}, {2, 2, "Light Map"},
                 {3, 8, "Bump Map"}, {4, 0, ""},        {-1, 0, ""}};
    // Type 3 gives flag 8, not 4, because 4 is the selected-only bit of the same flag word. Types
    // outside 1 to 3, a negative one included, give no flag and an empty name.
    for (const auto& r : table) {
        EXPECT_EQ(TextureTypeToListFlags(TextureType(r.type)).Value(), r.flags) << r.type;
        EXPECT_EQ(ToString(TextureType(r.type)).str(), r.name) << r.type;
    }
}

// One pair of images to compare: width, height and bytes per pixel of a and b, the byte that fills
// each, and the sign expected for a against b. A width of 0 leaves that texture without an image.
struct CmpCase {
    const char* name;
    int aw, ah, abpp, bw, bh, bbpp;
    uint8_t av, bv;
    int want;
};

class TxtCmpTest : public TxtUtilsTest, public ::testing::WithParamInterface<CmpCase> {};

TEST_P(TxtCmpTest, OrdersByImage) {
    const CmpCase& c = GetParam();
    TxtInfo* a = Txt("a");
    TxtInfo* b = Txt("b");
    if (c.aw) Fill(a, c.aw, c.ah, c.abpp, c.av);
    // b's rows carry padding with other bytes: padding is never compared.
    if (c.bw) {
        Fill(b, c.bw, c.bh, c.bbpp, c.bv, c.bw * c.bbpp + 3);
        for (int y = 0; y < c.bh; y++)
            std::memset(b->image.Row(y) + c.bw * c.bbpp, 0xEE, 3);
    }
    EXPECT_EQ(TxtComparator::Cmp(a, b), c.want);
    // Swapping the arguments must turn the sign round, or the order could not be used for sorting
    // or searching.
    EXPECT_EQ(TxtComparator::Cmp(b, a), -c.want);
}

// The cases fix the order of the keys: no image comes first, then bytes per pixel, width, height
// and last the pixel bytes. So 9 x 9 at 1 byte sorts before 1 x 1 at 3 bytes, and 2 x 1 after 1 x
// 2 because widths are compared before heights.
INSTANTIATE_TEST_SUITE_P(Images, TxtCmpTest,
                         ::testing::Values(CmpCase{"BothWithoutImage", 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                           CmpCase{"NoImageFirst", 0, 0, 0, 2, 2, 1, 0, 0, -1},
                                           CmpCase{"BytesPerPixelFirst", 9, 9, 1, 1, 1, 3, 0, 0, -1},
                                           CmpCase{"WidthsDecide", 2, 1, 3, 1, 2, 3, 5, 5, 1},
                                           CmpCase{"HeightsDecide", 2, 1, 1, 2, 3, 1, 5, 5, -1},
                                           CmpCase{"PaddingIgnored", 3, 2, 3, 3, 2, 3, 7, 7, 0},
                                           CmpCase{"FirstDifferingByte", 3, 2, 3, 3, 2, 3, 9, 7, 1}),
                         [](const ::testing::TestParamInfo<CmpCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(TxtUtilsTest, CompareNullSamePointerAndParameters) {
    TxtInfo* a = Txt("a");
    TxtInfo* b = Txt("b");
    EXPECT_EQ(TxtComparator::Cmp(a, a), 0);
    EXPECT_EQ(TxtComparator::Cmp(nullptr, a), -1);
    EXPECT_EQ(TxtComparator::Cmp(a, nullptr), 1);
    // Neither texture has an image, so the masked parameters decide: param2 gives -5 < 3, and
    // TXTCMP_PARAM5 looks at quality, where a's default is above b's -1. With both bits param2
    // decides first, hence -1; with TXTCMP_PARAM1 the changed fields are not looked at and the
    // textures are equal.
    a->params.param2 = -5;
    b->params.param2 = 3;
    b->params.quality = -1;
    EXPECT_EQ(TxtComparator::CmpWithParams(a, b, TxtCompareMask(TXTCMP_PARAM1)), 0);
    EXPECT_EQ(TxtComparator::CmpWithParams(a, b, TxtCompareMask(TXTCMP_PARAM2)), -1);
    EXPECT_EQ(TxtComparator::CmpWithParams(a, b, TxtCompareMask(TXTCMP_PARAM5 | TXTCMP_PARAM2)), -1);
    EXPECT_EQ(TxtComparator::CmpWithParams(a, b, TxtCompareMask(TXTCMP_PARAM5)), 1);
}

TEST_F(TxtUtilsTest, DuplicatesMapToTheFirstAndCountReplacements) {
    // x, y and z get equal images, and other differs by its byte value alone. The first one asked
    // for stands for its equals, so the order of the calls decides that x is kept.
    for (const char* n : {"x", "y", "z"})
        Fill(Txt(n), 4, 4, 3, 10);
    Fill(Txt("other"), 4, 4, 3, 11);
    RemoveDuplicateTextures dedup(TxtListFlags(1));
    EXPECT_EQ(dedup(Txt("x")), Txt("x"));
    EXPECT_EQ(dedup(Txt("y")), Txt("x"));
    EXPECT_EQ(dedup(Txt("z")), Txt("x"));
    EXPECT_EQ(dedup(Txt("other")), Txt("other"));
    EXPECT_EQ(dedup.ReplacedCount(), 2);
    // Asking again gives the same answers without counting: the count is of textures replaced, y
    // and z, not of calls.
    EXPECT_EQ(dedup(Txt("x")), Txt("x"));
    EXPECT_EQ(dedup(Txt("y")), Txt("x"));
    EXPECT_EQ(dedup.ReplacedCount(), 2);
    EXPECT_EQ(dedup(nullptr), nullptr);
}

TEST_F(TxtUtilsTest, DuplicatesOverObjectsSkipPartsWithoutTexture) {
    Fill(Txt("x"), 2, 2, 1, 1);
    Fill(Txt("y"), 2, 2, 1, 1);
    Fill(Txt("lx"), 1, 1, 1, 4);
    Fill(Txt("ly"), 1, 1, 1, 4);
    // In part 1 y becomes x and ly becomes lx. Part 2 has ly but no texture, and such a part is
    // passed over whole, so ly stays in use there.
    DuTrans* o = Obj({{"x", "lx", ""}, {"y", "ly", ""}, {"", "ly", ""}});
    RemoveDuplicateTextures dedup(TxtListFlags(1 | 2));
    dedup(All());
    EXPECT_EQ(o->parts[1].GetTxt(TXT_TEXTURE), Txt("x"));
    EXPECT_EQ(o->parts[1].GetTxt(TXT_LIGHTMAP), Txt("lx"));
    EXPECT_EQ(o->parts[2].GetTxt(TXT_LIGHTMAP), Txt("ly")) << "a part without texture keeps its light map";
    RemoveDuplicateTextures selectedOnly(TxtListFlags(1 | 4));
    EXPECT_EQ(selectedOnly(Txt("y")), Txt("y"));
}

TEST_F(TxtUtilsTest, CloneTexturesSharesOneClonePerTexture) {
    DuTrans* o = Obj({{"A", "L", ""}, {"A", "", ""}, {"B", "", ""}});
    // B is selected before the first cloning, and its clone has to carry the mark over: the second
    // call, limited to selected textures, must clone that clone again.
    Txt("B")->selected = 1;
    CloneTextures(All(), TxtListFlags(1 | 2));
    TxtInfo* c = o->parts[0].GetTxt(TXT_TEXTURE);
    EXPECT_NE(c, Txt("A"));
    EXPECT_EQ(o->parts[1].GetTxt(TXT_TEXTURE), c);
    EXPECT_EQ(c->name.str(), "A");
    EXPECT_NE(o->parts[0].GetTxt(TXT_LIGHTMAP), Txt("L"));
    TxtInfo* b = o->parts[2].GetTxt(TXT_TEXTURE);
    CloneTextures(All(), TxtListFlags(1 | 4));
    EXPECT_NE(o->parts[2].GetTxt(TXT_TEXTURE), b);
    EXPECT_EQ(o->parts[0].GetTxt(TXT_TEXTURE), c) << "unselected textures stay";
}

TEST_F(TxtUtilsTest, SimpleClonerAnswersTheSameCloneUntilFlush) {
    SimpleTxtCloner cloner;
    TxtInfo* a = Txt("A");
    TxtInfo* c = cloner.Clone(a);
    EXPECT_NE(c, a);
    EXPECT_EQ(cloner.Clone(a), c);
    EXPECT_EQ(cloner.Clone(nullptr), nullptr);
    // One reference is the test's own, the other the cloner's, which keeps the original alive as
    // long as the cloner remembers it. Flush lets it go, and c is not used after that.
    EXPECT_EQ(a->RefCount(), 2);
    cloner.Flush();
    EXPECT_EQ(a->RefCount(), 1);
}

// Label and pattern alternate between single bars, and a double bar ends the text. The load filter
// opens with one entry for the known patterns together and has TIFF, which the save filter leaves
// out.
TEST(TxtFilters, ExactTexts) {
    EXPECT_EQ(
        GetImageFmtFilterLoad().str(),
        "All Known Formats|*.jpg;*.tga;*.bmp;*.ppm;*.mxn;*.tif|JPEG Files (*.jpg)|*.jpg|Targa Files "
        "(*.tga)|*.tga|Bitmap Files (*.bmp)|*.bmp|PPM Files (*.ppm)|*.ppm|Moxel NT Files (*.mxn)|*.mxn|TIFF "
        "Files (*.tif)|*.tif||");
    EXPECT_EQ(GetImageFmtFilterSave().str(),
              "JPEG Files (*.jpg)|*.jpg|Targa Files (*.tga)|*.tga|Bitmap Files "
              "(*.bmp)|*.bmp|PPM Files (*.ppm)|*.ppm|Moxel NT Files (*.mxn)|*.mxn||");
}

TEST(StretchToPower2, SameImageOrTheNextPowers) {
    Snap square(256, 256, 3);
    // A size that is already a power of 2 gives back the argument itself, not a copy, so a caller
    // must compare the pointers before deleting the result.
    EXPECT_EQ(StretchToPower2(&square), &square);
    Snap wide = SmoothImage(300, 100, 3);
    // A stretched image is a new one that the caller owns. Each side goes up on its own to the
    // next power: 300 to 512 and 100 to 128; below, 1 stays 1 and 5 becomes 8.
    std::unique_ptr<Snap> s(StretchToPower2(&wide));
    ASSERT_NE(s.get(), &wide);
    EXPECT_EQ(s->Width(), 512);
    EXPECT_EQ(s->Height(), 128);
    EXPECT_EQ(s->BytesPerPixel(), 3);
    Snap one(1, 5, 1);
    std::unique_ptr<Snap> t(StretchToPower2(&one));
    EXPECT_EQ(t->Width(), 1);
    EXPECT_EQ(t->Height(), 8);
}

struct AlphaNameCase {
    const char* name;
    const char* in;
    bool toAlpha;
    const char* out;
};

class AlphaFileNameTest : public ::testing::TestWithParam<AlphaNameCase> {};

TEST_P(AlphaFileNameTest, Derives) {
    EXPECT_EQ(AlphaFileName(GetParam().in, GetParam().toAlpha).str(), GetParam().out);
}

// An empty result means that no name can be derived. The suffix stands between title and
// extension; a name without an extension gives nothing, and neither does one whose title would be
// empty once the suffix is gone.
INSTANTIATE_TEST_SUITE_P(
    Names, AlphaFileNameTest,
    ::testing::Values(AlphaNameCase{"ToAlpha", "dir/wood.jpg", true, "dir/wood_Alpha.jpg"},
                      AlphaNameCase{"ToColourAnyCase", "dir/wood_ALPHA.jpg", false, "dir/wood.jpg"},
                      AlphaNameCase{"NoExtension", "dir/wood", true, ""},
                      AlphaNameCase{"AlreadyAlpha", "dir/wood_Alpha.jpg", true, ""},
                      AlphaNameCase{"NotAlpha", "dir/wood.jpg", false, ""},
                      AlphaNameCase{"TitleOnlySuffix", "dir/_Alpha.jpg", false, ""},
                      AlphaNameCase{"Empty", "", true, ""}),
    [](const ::testing::TestParamInfo<AlphaNameCase>& p) { return std::string(p.param.name); });

TEST_F(TxtUtilsTest, LoadedFileNamesDeriveCopyAndGo) {
    TxtInfo* t = Txt("t");
    // The second argument asks for the alpha name, the third allows it to be derived from the
    // other one. With just the colour name stored, the alpha name comes out when the third
    // argument is true and is empty when it is false.
    EXPECT_EQ(GetLoadedFileName(t, false, true).str(), "");
    SetLoadedFileName(t, "dir/wood.jpg", false);
    EXPECT_EQ(GetLoadedFileName(t, true, true).str(), "dir/wood_Alpha.jpg");
    EXPECT_EQ(GetLoadedFileName(t, true, false).str(), "");
    refptr<TxtInfo> clone(t->Clone());
    EXPECT_EQ(GetLoadedFileName(clone, false, false).str(), "dir/wood.jpg");
    // An empty name removes the stored one. The last slot may stay behind with a null in it or
    // there may be no slot, and the check accepts both.
    SetLoadedFileName(t, "", false);
    EXPECT_EQ(t->NumAggSlots() > 0 ? t->GetAgg(t->NumAggSlots() - 1) : nullptr, nullptr)
        << "the aggregate goes with the last name";
    SetLoadedFileName(t, "dir/wood_ALPHA.jpg", true);
    EXPECT_EQ(GetLoadedFileName(t, false, true).str(), "dir/wood.jpg");
    SetLoadedFileName(nullptr, "x", false);
    EXPECT_EQ(GetLoadedFileName(nullptr, false, true).str(), "");
}

TEST_F(TxtUtilsTest, SelectAllImagesListAndSceneForms) {
    Obj({{"A", "L", ""}});
    EXPECT_FALSE(SelectAllImages(All(), TXT_NONE, true));
    EXPECT_FALSE(SelectAllImages(aryptr<DuTrans*>(), TXT_TEXTURE, true));
    EXPECT_TRUE(SelectAllImages(All(), TXT_TEXTURE, true));
    EXPECT_FALSE(SelectAllImages(All(), TXT_TEXTURE, true)) << "already set";
    EXPECT_EQ(Txt("L")->selected, 0);

    host::HostScene scene;
    refptr<ITxtHost> th = CreateTxtHost(&scene);
    scene.SetTxtHost(th);
    scene.AddObject(raw[0]);
    th->GetTxtObject()->parts.AddPart().SetTxt(TXT_LIGHTMAP, Txt("S"));
    EXPECT_FALSE(SelectAllImages(static_cast<SceneHost*>(nullptr), TXT_LIGHTMAP, true));
    EXPECT_TRUE(SelectAllImages(&scene, TXT_LIGHTMAP, true));
    EXPECT_EQ(Txt("L")->selected, 1);
    EXPECT_EQ(Txt("S")->selected, 1) << "the scratch object's textures too";
}

TEST_F(TxtUtilsTest, UnselectedObjectsWarning) {
    host::HostScene scene;
    refptr<ITxtHost> th = CreateTxtHost(&scene);
    scene.SetTxtHost(th);
    DuTrans* sel = Obj({{"A", "", ""}});
    DuTrans* unsel = Obj({{"B", "", ""}, {"C", "", ""}});
    scene.AddObject(sel, true);
    scene.AddObject(unsel, false);
    th->SetTextureType(TXT_TEXTURE);
    // A belongs to the selected object, B and C to the unselected one, and the textures themselves
    // are selected in both. The call returns the 1 that can be worked on and warns about the other
    // 2.
    for (const char* n : {"A", "B", "C"})
        Txt(n)->selected = 1;
    ScopedWarnings warnings;
    EXPECT_EQ(CheckUnselObjsTxts(&scene, false, "Blur"), 1);
    auto w = warnings.Take();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text.str(),
              "'Blur' is not applied to 2 Texture(s), because they belong to unselected objects.");
    EXPECT_TRUE(w[0].flag);
    // With every object selected (a new texture host: the counts are cached per host).
    scene.SetSelected(unsel, true);
    refptr<ITxtHost> fresh = CreateTxtHost(&scene);
    scene.SetTxtHost(fresh);
    fresh->SetTextureType(TXT_TEXTURE);
    EXPECT_EQ(CheckUnselObjsTxts(&scene, false, "Blur"), 3);
    EXPECT_TRUE(warnings.Take().empty());
}

class LoadTexturesTest : public TxtUtilsTest {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("orv-load-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "scene");
        Snap s = SmoothImage(8, 4, 3);
        ASSERT_TRUE(WriteImage((root / "scene" / "wood.jpg").string(), &s, 90, false));
        // x.jpg exists one level above the scene's folder, so the checks on names that climb out
        // cannot pass merely because the file is missing.
        ASSERT_TRUE(WriteImage((root / "x.jpg").string(), &s, 90, false));
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

TEST_F(LoadTexturesTest, SharesByNameAndRefusesNamesLeavingTheFolder) {
    DuTrans* o = Obj({{"wood.jpg", "", ""}, {"", "", ""}, {"missing.jpg", "", ""}, {"../x.jpg", "", ""}});
    // A second texture of the same name in another part shares the first.
    txts.emplace_back(new TxtInfo);
    txts.back()->name = "wood.jpg";
    o->parts[1].SetTexture(txts.back().get());
    // Backslashes count as separators too: the second name goes one level down into sub and two
    // up, which ends at the existing x.jpg outside the folder.
    DuTrans* abs = Obj({{(root / "x.jpg").string(), "", ""}, {"sub\\..\\..\\x.jpg", "", ""}});
    const std::string scenePath = (root / "scene" / "scene.kst").string();
    LoadTextures(scenePath.c_str(), All());
    TxtInfo* wood = o->parts[0].GetTxt(TXT_TEXTURE);
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->image.Width(), 8);
    EXPECT_EQ(wood->ownsImage, 1);
    // One image change is noted although two parts name the file: the image is set once and then
    // shared.
    EXPECT_EQ(wood->SnapChangeCount(), 1);
    EXPECT_EQ(o->parts[1].GetTxt(TXT_TEXTURE), wood);
    EXPECT_EQ(o->parts[2].GetTxt(TXT_TEXTURE), nullptr);
    EXPECT_EQ(o->parts[3].GetTxt(TXT_TEXTURE), nullptr) << "../x.jpg climbs out of the folder";
    EXPECT_EQ(abs->parts[0].GetTxt(TXT_TEXTURE), nullptr) << "absolute names are refused";
    EXPECT_EQ(abs->parts[1].GetTxt(TXT_TEXTURE), nullptr);
}

// Two triangles of part 0 (x 0..1) and two of part 1 (x 1..2) meeting at the seam x = 1; each part
// has its own coordinates per corner: part 0 u = x / 2, part 1 u = 10 + x, v = y throughout.
class CoordFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const FVector pos[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
        const uint32_t idx[12] = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
        obj.BuildFromTriangles(aryptr<const FVector>(pos, 6), aryptr<const uint32_t>(idx, 12));
        obj.parts.AddPart();
        obj.parts.AddPart();
        obj.parts.faceParts = {0, 0, 1, 1};
        // Each face gets three coordinates of its own at 3f to 3f + 2, so the seam vertices hold
        // different values per part: vertex (1, 0) has u = 0.5 in face 0 and u = 11 in face 2.
        for (int f = 0; f < 4; f++) {
            const int part = f < 2 ? 0 : 1;
            for (int k = 0; k < 3; k++) {
                const FVector& p = pos[idx[3 * f + k]];
                obj.tcoords.Add(FPoint(part == 0 ? p.x / 2 : 10 + p.x, p.y));
            }
            obj.tcIdx.Add(IVector(3 * f, 3 * f + 1, 3 * f + 2));
        }
        for (DuFace* f = obj.GetFaceList(); f; f = f->next)
            faces[f->id] = f;
    }
    DuTrans obj;
    DuFace* faces[4] = {};
};

TEST_F(CoordFinderTest, StaysOnTheCornersPartAcrossASeam) {
    TxtCoordFinder finder(&obj);
    // Corner 1 of face 0 and corner 0 of face 2 are both the vertex (1, 0) on the seam.
    const FVector inside0(0.8f, 0.1f, 0), inside1(1.2f, 0.1f, 0);
    // (0.8, 0.1) lies in face 0, so u = 0.8 / 2 = 0.4; (1.2, 0.1) lies in face 2, so u = 10 + 1.2
    // = 11.2.
    FPoint a = finder.FindTxtCoord(inside0, MakeEFace(faces[0], 1));
    EXPECT_NEAR(a.x, 0.4f, 1e-5);
    EXPECT_NEAR(a.y, 0.1f, 1e-5);
    FPoint b = finder.FindTxtCoord(inside1, MakeEFace(faces[2], 0));
    EXPECT_NEAR(b.x, 11.2f, 1e-5);
    // A point over the seam, looked up from part 0's corner, keeps part 0's mapping.
    FPoint c = finder.FindTxtCoord(inside1, MakeEFace(faces[0], 1));
    // Part 0's u reaches 0.5 at the seam and part 1's starts at 11, so a limit of 1 tells the
    // mappings apart without fixing the value for a point outside the part.
    EXPECT_LT(c.x, 1.0f);
    // The point at the corner itself: the corner's coordinate.
    FPoint d = finder.FindTxtCoord(FVector(1, 0, 0), MakeEFace(faces[2], 0));
    EXPECT_NEAR(d.x, 11.0f, 1e-5);
    // Nothing stays flagged.
    for (DuFace* f : faces)
        EXPECT_EQ(f->flags & ~uint32_t(FACE_HIDDEN), 0u);
}

TEST_F(CoordFinderTest, ReachesFacesAroundTheCornerWithinThePointsDistance) {
    TxtCoordFinder finder(&obj);
    // From corner 0 of face 0 (vertex (0, 0)), a point in face 1: reached through face 0's edge.
    FPoint p = finder.FindTxtCoord(FVector(0.2f, 0.7f, 0), MakeEFace(faces[0], 0));
    // The point's y is greater than its x, so it lies above the diagonal in face 1, which shares
    // the corner's vertex; u = 0.2 / 2 = 0.1.
    EXPECT_NEAR(p.x, 0.1f, 1e-5);
    EXPECT_NEAR(p.y, 0.7f, 1e-5);
}

} // namespace
} // namespace zel
