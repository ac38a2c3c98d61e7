// The mapping guard and the core's size watcher: dropping misfit mappings at start and stop, the
// warning text, mappings following a resample and a crop (also of a watched clone), a texture of
// several parts watched once, a mapping shared by two parts following once.

#include "texture/MappingGuard.h"

#include <gtest/gtest.h>

#include "platform/core/ErrorX.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/SnapSizeWatcher.h"
#include "platform/core/mesh/TxtInfoImpl.h"
#include "tests/support/FakeProjMapping.h"
#include "tests/support/TestSwitches.h"
#include "texture/ICameraMapping.h"

#include <memory>
#include <vector>

namespace zel {
namespace {

// Drives the size watcher and the mapping guard through small textures and objects built in
// memory. The watcher tests crop or resample a watched texture and read back the recorded change.
// The guard tests hand objects to StartWatchTxts, alter textures or parts, call StopWatchTxts and
// then look at the parts' mappings, the watch state and the recorded warnings. Each guard is
// declared after the objects it watches, so its destructor runs while they still exist.
refptr<TxtInfo> MakeTexture(int w, int h) {
    return refptr<TxtInfo>(new TxtInfoImpl(Snap(w, h, 3)));
}

// The list is read without being cleared, so a later call returns the earlier texts again. A test
// that calls it after both start and stop therefore sees the warnings of both.
std::vector<std::string> WarningTexts() {
    std::vector<std::string> out;
    for (const WarningRecord& w : GetWarnings()) {
        EXPECT_TRUE(w.flag);
        out.push_back(w.text.str());
    }
    return out;
}

// An object with one part per texture, each with a camera mapping for the given size.
struct PartSpec {
    TxtInfo* txt;
    IPoint mappingSize; // 0 x 0 for no mapping
};

// Parts are added in list order, so parts[i] belongs to entry i. One texture may appear in several
// entries and is then shared by those parts.
std::unique_ptr<DuTrans> MakeObject(const std::vector<PartSpec>& parts) {
    auto obj = std::make_unique<DuTrans>();
    for (const PartSpec& s : parts) {
        ObjPart& p = obj->parts.AddPart();
        p.SetTexture(s.txt);
        // Only x is tested, so {} and {0, 0} both leave the part without a mapping. The holder
        // that CreateCameraMapping returns ends with this statement, so the part itself has to
        // keep the mapping alive.
        if (s.mappingSize.x > 0) p.SetMapping(CreateCameraMapping(s.mappingSize).get());
    }
    return obj;
}

TEST(SnapSizeWatcherTest, RecordsLastCropAndMergedResamples) {
    refptr<TxtInfo> t = MakeTexture(64, 32);
    t->ResampleSnap({16, 16});
    EXPECT_EQ(GetResampleSnapInfo(t.get()), nullptr); // nothing watched: no records
    InstallSnapSizeWatcher(t.get());
    // Installing the watcher creates no record by itself, and the earlier resample to 16x16 is not
    // reported afterwards.
    EXPECT_EQ(GetResampleSnapInfo(t.get()), nullptr);
    EXPECT_EQ(GetCropSnapInfo(t.get()), nullptr);
    t->ResampleSnap({8, 8});
    t->ResampleSnap({4, 2});
    const ResampleSnapInfo* r = GetResampleSnapInfo(t.get());
    ASSERT_NE(r, nullptr);
    // The steps 16x16 to 8x8 to 4x2 are merged into one record with the first old size and the
    // last new size. The 8x8 in between is lost, which is enough for a mapping that only needs the
    // overall change.
    EXPECT_EQ(r->oldSize, IPoint(16, 16));
    EXPECT_EQ(r->newSize, IPoint(4, 2));
    t->CropSnap({1, 0}, {3, 2});
    const CropSnapInfo* c = GetCropSnapInfo(t.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->oldSize, IPoint(4, 2));
    EXPECT_EQ(c->from, IPoint(1, 0));
    EXPECT_EQ(c->to, IPoint(3, 2));
    // The second corner of the window is exclusive: 3 - 1 = 2 wide and 2 - 0 = 2 high.
    EXPECT_EQ(t->ImageSize(), IPoint(2, 2));
    // A clone is watched, without the records.
    refptr<TxtInfo> clone(t->Clone());
    EXPECT_TRUE(SnapSizeWatchedQ(clone.get()));
    EXPECT_EQ(GetCropSnapInfo(clone.get()), nullptr);
    RemoveSnapSizeWatcher(t.get());
    RemoveSnapSizeWatcher(t.get()); // a second removal does nothing
    EXPECT_FALSE(SnapSizeWatchedQ(t.get()));
    // Removing the watcher also discards the records, so they have to be read before the watch
    // ends.
    EXPECT_EQ(GetCropSnapInfo(t.get()), nullptr);
}

TEST(SnapSizeWatcherTest, CropKeepsThePixelsOfTheWindow) {
    refptr<TxtInfo> t = MakeTexture(4, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            t->image.At(x, y)[0] = uint8_t(10 * y + x);
    t->CropSnap({1, 1}, {3, 3});
    ASSERT_EQ(t->ImageSize(), IPoint(2, 2));
    // Each pixel holds 10 * y + x. The window starts at (1, 1), so its first pixel is 11, and its
    // pixel (1, 1) is the old (2, 2) with 22.
    EXPECT_EQ(t->image.At(0, 0)[0], 11);
    EXPECT_EQ(t->image.At(1, 1)[0], 22);
}

TEST(SnapSizeWatcherTest, BadWindowsAndSizesThrow) {
    refptr<TxtInfo> t = MakeTexture(4, 4);
    // The three windows fail for different reasons: a negative corner, a right edge of 5 in an
    // image 4 wide, and a width of 2 - 2 = 0.
    EXPECT_THROW(t->CropSnap({-1, 0}, {2, 2}), ErrorX);
    EXPECT_THROW(t->CropSnap({0, 0}, {5, 2}), ErrorX);
    EXPECT_THROW(t->CropSnap({2, 2}, {2, 3}), ErrorX);
    EXPECT_THROW(t->ResampleSnap({0, 4}), ErrorX);
    refptr<TxtInfo> none(new TxtInfoImpl);
    EXPECT_THROW(none->ResampleSnap({2, 2}), ErrorX);
    // A refused call must leave the image as it was, so the checks have to come before any change
    // to it.
    EXPECT_EQ(t->ImageSize(), IPoint(4, 4));
}

TEST(MappingGuardTest, FittingMappingsGiveNoWarning) {
    test::ScopedWarnings warnings;
    refptr<TxtInfo> t = MakeTexture(256, 256);
    auto obj = MakeObject({{t.get(), {256, 256}}});
    DuTrans* objs[] = {obj.get()};
    {
        MappingGuard g;
        g.StartWatchTxts(aryptr<DuTrans*>(objs, 1));
        EXPECT_TRUE(SnapSizeWatchedQ(t.get()));
    }
    EXPECT_FALSE(SnapSizeWatchedQ(t.get())); // the destructor stopped the watch
    EXPECT_NE(obj->parts[0].GetMapping(), nullptr);
    EXPECT_TRUE(WarningTexts().empty());
}

TEST(MappingGuardTest, StartDropsAMappingMadeForAnotherSize) {
    test::ScopedWarnings warnings;
    refptr<TxtInfo> t = MakeTexture(256, 256);
    // Both parts use the same texture but are judged one by one: the 512x512 mapping goes, the
    // 256x256 one stays.
    auto obj = MakeObject({{t.get(), {512, 512}}, {t.get(), {256, 256}}});
    DuTrans* objs[] = {obj.get()};
    MappingGuard g;
    g.StartWatchTxts(aryptr<DuTrans*>(objs, 1));
    EXPECT_EQ(obj->parts[0].GetMapping(), nullptr);
    EXPECT_NE(obj->parts[1].GetMapping(), nullptr);
    EXPECT_EQ(WarningTexts(),
              std::vector<std::string>{"MappingGuard::Start: Removed 1 incorrect mapping info(s)"});
    g.StopWatchTxts();
    // Still the one text from the start: stopping finds only the fitting mapping and adds no
    // warning.
    EXPECT_EQ(WarningTexts().size(), 1u);
}

TEST(MappingGuardTest, TextureWithoutImageCountsAsZeroSize) {
    test::ScopedWarnings warnings;
    refptr<TxtInfo> none(new TxtInfoImpl);
    auto obj = MakeObject({{none.get(), {0, 0}}});
    // MakeObject gives no mapping for 0 x 0, so this one has to be set by hand.
    obj->parts[0].SetMapping(CreateCameraMapping({0, 0}).get());
    auto other = MakeObject({{none.get(), {4, 4}}});
    // The null entry sits between two objects, so the guard must step over it and still reach the
    // last one.
    DuTrans* objs[] = {obj.get(), nullptr, other.get()};
    MappingGuard g;
    g.StartWatchTxts(aryptr<DuTrans*>(objs, 3));
    EXPECT_NE(obj->parts[0].GetMapping(), nullptr);
    EXPECT_EQ(other->parts[0].GetMapping(), nullptr);
}

TEST(MappingGuardTest, ResampledTextureKeepsItsFollowingMapping) {
    test::ScopedWarnings warnings;
    refptr<TxtInfo> t = MakeTexture(1024, 1024);
    auto obj = MakeObject({{t.get(), {1024, 1024}}});
    DuTrans* objs[] = {obj.get()};
    MappingGuard g;
    g.StartWatchTxts(aryptr<DuTrans*>(objs, 1));
    t->ResampleSnap({512, 512});
    g.StopWatchTxts();
    ASSERT_NE(obj->parts[0].GetMapping(), nullptr);
    // The mapping made for 1024x1024 would no longer fit at stop. It survives because the recorded
    // resample is applied to it before the sizes are compared.
    EXPECT_EQ(obj->parts[0].GetMapping()->GetImageSize(), IPoint(512, 512));
    EXPECT_TRUE(WarningTexts().empty());
    EXPECT_EQ(g.NumWatchedTxts(), 0);
}

TEST(MappingGuardTest, MappingsThatCannotFollowAreDroppedAtStop) {
    test::ScopedWarnings warnings;
    refptr<TxtInfo> t = MakeTexture(64, 64);
    // The part starts without a mapping, so the start has nothing to drop and the one warning
    // expected below can only come from the stop.
    auto obj = MakeObject({{t.get(), {}}});
    refptr<test::FakeProjMapping> fake(new test::FakeProjMapping);
    MappingGuard g;
    DuTrans* objs[] = {obj.get()};
    g.StartWatchTxts(aryptr<DuTrans*>(objs, 1));
    obj->parts[0].SetMapping(fake.get()); // set after start: it never fits (fake SameSizeQ is false)
    g.StopWatchTxts();
    EXPECT_EQ(obj->parts[0].GetMapping(), nullptr);
    EXPECT_EQ(WarningTexts(),
              std::vector<std::string>{"MappingGuard::Stop: Removed 1 incorrect mapping info(s)"});
}

TEST(MappingGuardTest, CroppedCloneCarriesTheCropToTheMapping) {
    test::ScopedWarnings warnings;
    refptr<TxtInfo> t = MakeTexture(256, 256);
    auto obj = MakeObject({{t.get(), {256, 256}}});
    IProjMapping* m = obj->parts[0].GetMapping();
    const FVector p{0.1f, 0.2f, -5.0f};
    const FPoint before = static_cast<ICameraMapping*>(m)->Project(p);
    DuTrans* objs[] = {obj.get()};
    MappingGuard g;
    g.StartWatchTxts(aryptr<DuTrans*>(objs, 1));
    // The clone is taken while the texture is watched, so it is watched too and keeps its own crop
    // record. The original is never cropped.
    refptr<TxtInfo> clone(t->Clone());
    clone->CropSnap({0, 0}, {128, 256});
    // The part changes its texture during the watch, so the stop has to go by the texture the part
    // has now, not by the one seen at the start.
    obj->parts[0].SetTexture(clone.get());
    g.StopWatchTxts();
    // The same pointer is expected because the mapping is adjusted in place; the later use of m
    // depends on that.
    ASSERT_EQ(obj->parts[0].GetMapping(), m);
    EXPECT_EQ(m->GetImageSize(), IPoint(128, 256));
    // The point seen at u in the full image is seen at 2u in the left half.
    const FPoint after = static_cast<ICameraMapping*>(m)->Project(p);
    // The crop keeps the left edge and halves the width, so u * 256 / 128 = 2u. The height stays
    // 256 and y with it.
    EXPECT_NEAR(after.x, 2 * before.x, 1e-4);
    EXPECT_NEAR(after.y, before.y, 1e-4);
    EXPECT_FALSE(SnapSizeWatchedQ(t.get()));
    EXPECT_FALSE(SnapSizeWatchedQ(clone.get()));
    EXPECT_TRUE(WarningTexts().empty());
}

TEST(MappingGuardTest, TextureOfThreePartsIsWatchedOnce) {
    refptr<TxtInfo> t = MakeTexture(32, 32);
    refptr<TxtInfo> u = MakeTexture(16, 16);
    // Together the two objects have four parts but only two different textures, which is why the
    // count below is 2.
    auto a = MakeObject({{t.get(), {}}, {t.get(), {}}});
    auto b = MakeObject({{u.get(), {}}, {t.get(), {}}});
    DuTrans* objs[] = {a.get(), b.get()};
    MappingGuard g;
    g.StartWatchTxts(aryptr<DuTrans*>(objs, 2));
    EXPECT_EQ(g.NumWatchedTxts(), 2);
    g.StartWatchTxts(aryptr<DuTrans*>(objs, 1)); // restarting stops the first watch
    EXPECT_EQ(g.NumWatchedTxts(), 1);
    EXPECT_FALSE(SnapSizeWatchedQ(u.get()));
}

TEST(MappingGuardTest, SharedMappingFollowsACropOnce) {
    refptr<TxtInfo> t = MakeTexture(256, 256);
    auto obj = MakeObject({{t.get(), {256, 256}}, {t.get(), {}}});
    obj->parts[1].SetMapping(obj->parts[0].GetMapping());
    DuTrans* objs[] = {obj.get()};
    MappingGuard g;
    g.StartWatchTxts(aryptr<DuTrans*>(objs, 1));
    t->CropSnap({64, 0}, {192, 256});
    g.StopWatchTxts();
    ASSERT_NE(obj->parts[1].GetMapping(), nullptr);
    // The window is 192 - 64 = 128 wide. Both parts reach the same mapping object, so adjusting it
    // once per part instead of once per mapping would apply the crop twice.
    EXPECT_EQ(obj->parts[1].GetMapping()->GetImageSize(), IPoint(128, 256));
}

} // namespace
} // namespace zel
