// The "TxtMappingAgg" plug: its written version, the older versions from hand-built bytes, what the
// reader never follows, the finishing step, and the mapping quarantine.

#include <gtest/gtest.h>

#include "interchange/HalvornAgg.h"
#include "interchange/MappingTable.h"
#include "interchange/TxtMappingPlug.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/TxtInfo.h"
#include "tests/support/HistFileIO.h"
#include "tests/support/SmallMeshes.h"
#include "tests/support/TestPlugFactories.h"
#include "tests/support/TestSwitches.h"
#include "texture/ICameraMapping.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zel {
namespace {

using test::Bytes;
using test::HeldFactory;

objptr<ICameraMapping> Camera(int w, int h, float fov = 20.0f) {
    objptr<ICameraMapping> m = CreateCameraMapping(IPoint(w, h));
    m->SetFieldOfView(fov);
    return m;
}

TAry<Pin>& PinsOf(IProjMapping* m) {
    return *static_cast<TAry<Pin>*>(m->CastTo(&IID_CameraMappingPins));
}

refptr<TxtInfo> Texture(int w, int h) {
    refptr<TxtInfo> t(new TxtInfo);
    if (w && h) t->image.Resize(w, h, 3);
    return t;
}

// An object of `n` parts, each on texture `t` (null: no texture).
std::unique_ptr<DuTrans> Object(int n, TxtInfo* t) {
    auto obj = test::MakeUnitTriangle();
    for (int i = 0; i < n; i++)
        obj->parts.AddPart().SetTexture(t);
    return obj;
}

void SetMapping(DuTrans* obj, int part, IProjMapping* m) {
    IProjMapping* clone = nullptr;
    m->CloneInto(&clone);
    obj->parts[part].SetMapping(clone);
}

bool HoldsTag(const Bytes& b) {
    std::string all(b.begin(), b.end());
    return all.find(std::string(kTxtMappingPlugTag) + '\0') != std::string::npos;
}

std::vector<int32_t> LastWords(const Bytes& b, size_t n) {
    std::vector<int32_t> w;
    for (size_t i = b.size() - 4 * n; i < b.size(); i += 4)
        w.push_back(int32_t(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                            uint32_t(b[i + 3]) << 24));
    return w;
}

TEST(TxtMappingPlug, NoMappingNoPlug) {
    HeldFactory f(CreateTxtMappingPlugFactory());
    refptr<TxtInfo> t = Texture(64, 32);
    auto obj = Object(2, t.get());
    EXPECT_FALSE(HoldsTag(test::WriteHistFile({obj.get()}, {f.f})));
}

// Parts 0 and 1 with equal mappings share an entry; part 2 has its own; part 3 has a mapping but no
// texture. The frame ends with P = 4 and the indices; read back every part has a clone of its own.
TEST(TxtMappingPlug, WrittenVersionSharesEqualMappingsAndReadsBackClones) {
    HeldFactory f(CreateTxtMappingPlugFactory());
    refptr<TxtInfo> t = Texture(64, 32);
    auto obj = Object(3, t.get());
    obj->parts.AddPart();
    auto a = Camera(64, 32), b = Camera(64, 32), c = Camera(64, 32, 30.0f);
    SetMapping(obj.get(), 0, a.get());
    SetMapping(obj.get(), 1, b.get());
    SetMapping(obj.get(), 2, c.get());
    SetMapping(obj.get(), 3, c.get());
    Bytes bytes = test::WriteHistFile({obj.get()}, {f.f});
    ASSERT_TRUE(HoldsTag(bytes));
    EXPECT_EQ(LastWords(bytes, 5), (std::vector<int32_t>{4, 0, 0, 1, -1}));

    // The list as the writer builds it: -3, two mappings.
    MappingList l;
    BuildMappingList(obj.get(), l);
    EXPECT_EQ(l.mappings.Count(), 2);
    BitStream s;
    WriteMappingList(s, l);
    BitStream in(s.GetData(), s.GetByteCount());
    EXPECT_EQ(in.GetSig32(), -3);
    EXPECT_EQ(in.GetSig32(), 2);

    auto back = test::ReadHistFile(bytes, {f.f});
    const ObjParts& p = back[0]->parts;
    ASSERT_NE(p[0].GetMapping(), nullptr);
    ASSERT_NE(p[1].GetMapping(), nullptr);
    EXPECT_NE(p[0].GetMapping(), p[1].GetMapping());
    EXPECT_TRUE(p[0].GetMapping()->Equals(a.get()));
    EXPECT_TRUE(p[2].GetMapping()->Equals(c.get()));
    EXPECT_FALSE(p[2].GetMapping()->Equals(a.get()));
    EXPECT_EQ(p[3].GetMapping(), nullptr);
}

// FinishRead: a 512 x 512 mapping on a 256 x 256 texture is dropped once the object is read.
TEST(TxtMappingPlug, FinishingDropsMappingsOfTheWrongSize) {
    HeldFactory f(CreateTxtMappingPlugFactory());
    refptr<TxtInfo> small = Texture(256, 256), none = Texture(0, 0);
    auto obj = test::MakeUnitTriangle();
    obj->parts.AddPart().SetTexture(small.get());
    obj->parts.AddPart().SetTexture(small.get());
    obj->parts.AddPart().SetTexture(none.get());
    SetMapping(obj.get(), 0, Camera(512, 512).get());
    SetMapping(obj.get(), 1, Camera(256, 256).get());
    SetMapping(obj.get(), 2, Camera(512, 512).get()); // no image: kept
    auto back = test::ReadHistFile(test::WriteHistFile({obj.get()}, {f.f}), {f.f});
    EXPECT_EQ(back[0]->parts[0].GetMapping(), nullptr);
    EXPECT_NE(back[0]->parts[1].GetMapping(), nullptr);
    EXPECT_NE(back[0]->parts[2].GetMapping(), nullptr);
}

// ---- MappingReader from hand-built bytes ----

struct ReadResult {
    MappingList list;
    std::unique_ptr<DuTrans> obj;
};

// Reads `s` for an object of `parts` parts that each have a texture and the mapping `keep`, then
// applies the list.
ReadResult ReadFor(BitStream& s, int parts, IProjMapping* keep) {
    ReadResult r;
    static refptr<TxtInfo> t = Texture(64, 32);
    r.obj = Object(parts, t.get());
    for (int i = 0; i < parts; i++)
        SetMapping(r.obj.get(), i, keep);
    BitStream in(s.GetData(), s.GetByteCount());
    MappingReader::Read(in, parts, r.list);
    ApplyMappingList(r.obj.get(), r.list);
    return r;
}

TEST(MappingReader, VersionZeroEmptyChangesNothing) {
    auto keep = Camera(64, 32, 40.0f);
    BitStream s;
    s.Put32(0);
    ReadResult r = ReadFor(s, 2, keep.get());
    EXPECT_EQ(r.list.version, 0);
    EXPECT_EQ(r.list.indices.Count(), 0);
    for (int i = 0; i < 2; i++)
        EXPECT_TRUE(r.obj->parts[i].GetMapping()->Equals(keep.get()));
}

// Version 0 with three entries for two parts: set, missing, set (beyond the parts: not applied).
TEST(MappingReader, VersionZeroSharesAndNeverAppliesBeyondTheParts) {
    auto keep = Camera(64, 32, 40.0f);
    auto m = Camera(64, 32, 25.0f);
    BitStream s;
    s.Put32(3);
    s.PutBit(true);
    WriteMapping(s, m.get());
    s.PutBit(false);
    s.PutBit(true);
    WriteMapping(s, m.get());
    ReadResult r = ReadFor(s, 2, keep.get());
    EXPECT_EQ(r.list.mappings.Count(), 1); // the third entry equals the first
    EXPECT_EQ((std::vector<int>(r.list.indices.begin(), r.list.indices.end())), (std::vector<int>{0, -1, 0}));
    EXPECT_TRUE(r.obj->parts[0].GetMapping()->Equals(m.get()));
    EXPECT_TRUE(r.obj->parts[1].GetMapping()->Equals(keep.get()));
}

// Version 1: the pins get their points (an index outside the points gives (0, 0, 0)) before the
// mappings are compared, so two parts with equal cameras but different pins keep their own pins.
TEST(MappingReader, VersionOnePinsBeforeSharing) {
    auto keep = Camera(64, 32, 40.0f);
    auto m = Camera(64, 32, 25.0f);
    PinsOf(m.get()).Add(Pin{});
    PinsOf(m.get()).Add(Pin{});
    BitStream s;
    s.PutSig32(-1);
    s.PutSig32(2);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        s.PutFloat(v);
    s.PutBit(true);
    WriteMapping(s, m.get());
    s.PutSig32(1);
    s.PutSig32(7); // beyond the points
    s.PutBit(true);
    WriteMapping(s, m.get());
    s.PutSig32(0);
    s.PutSig32(-1);
    ReadResult r = ReadFor(s, 2, keep.get());
    EXPECT_EQ(r.list.version, 1);
    const TAry<Pin>& p0 = PinsOf(r.obj->parts[0].GetMapping());
    const TAry<Pin>& p1 = PinsOf(r.obj->parts[1].GetMapping());
    ASSERT_EQ(p0.Count(), 2);
    ASSERT_EQ(p1.Count(), 2);
    EXPECT_EQ(FVector(p0[0].x, p0[0].y, p0[0].z), FVector(4, 5, 6));
    EXPECT_EQ(FVector(p0[1].x, p0[1].y, p0[1].z), FVector(0, 0, 0));
    EXPECT_EQ(FVector(p1[0].x, p1[0].y, p1[0].z), FVector(1, 2, 3));
    EXPECT_EQ(FVector(p1[1].x, p1[1].y, p1[1].z), FVector(0, 0, 0));
}

// Version 3: a null entry and an index at or beyond the count count as -1; parts keep theirs.
TEST(MappingReader, VersionThreeNeverFollowsWhatIsNotThere) {
    auto keep = Camera(64, 32, 40.0f);
    auto m = Camera(64, 32, 25.0f);
    BitStream s;
    s.PutSig32(-3);
    s.PutSig32(2);
    WriteMapping(s, nullptr); // a null data type
    WriteMapping(s, m.get());
    s.PutSig32(5);
    for (int32_t i : {0, 1, 2, -7, 1})
        s.PutSig32(i);
    ReadResult r = ReadFor(s, 3, keep.get());
    EXPECT_EQ((std::vector<int>(r.list.indices.begin(), r.list.indices.end())),
              (std::vector<int>{-1, 0, -1, -1, 0}));
    EXPECT_TRUE(r.obj->parts[0].GetMapping()->Equals(keep.get()));
    EXPECT_TRUE(r.obj->parts[1].GetMapping()->Equals(m.get()));
    EXPECT_TRUE(r.obj->parts[2].GetMapping()->Equals(keep.get()));
}

struct VersionError {
    std::string name;
    int32_t first;
    std::string text;
};

class MappingReaderErrors : public ::testing::TestWithParam<VersionError> {};

TEST_P(MappingReaderErrors, RefusedVersionsLeaveTheListAsItWas) {
    BitStream s;
    s.PutSig32(GetParam().first);
    s.PutSig32(0);
    MappingList l;
    l.indices.Add(7);
    BitStream in(s.GetData(), s.GetByteCount());
    try {
        MappingReader::Read(in, 1, l);
        ADD_FAILURE() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().text);
    }
    ASSERT_EQ(l.indices.Count(), 1);
    EXPECT_EQ(l.indices[0], 7);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MappingReaderErrors,
    ::testing::Values(VersionError{"Two", -2, "MappingReader: Unsupported mapping version (#2)."},
                      VersionError{"Four", -4, "MappingReader: Mapping IO version 4 too new."},
                      VersionError{"Hundred", -100, "MappingReader: Mapping IO version 100 too new."}),
    [](const ::testing::TestParamInfo<VersionError>& i) { return i.param.name; });

TEST(MappingReader, TruncatedStreamsRaiseAndLeaveTheList) {
    auto m = Camera(64, 32, 25.0f);
    BitStream s;
    s.PutSig32(-3);
    s.PutSig32(1);
    WriteMapping(s, m.get());
    s.PutSig32(1);
    s.PutSig32(0);
    for (size_t n = 0; n < s.GetByteCount(); n++) {
        BitStream in(s.GetData(), n);
        MappingList l;
        EXPECT_THROW(MappingReader::Read(in, 1, l), ErrorX) << n;
        EXPECT_EQ(l.indices.Count(), 0);
    }
}

// ---- The quarantine ----

struct QuarantineCase {
    std::string name;
    bool camera; // the texture carries camera data (and the object a container)
    bool misfit; // part 0 has a mapping of another image size
    bool report;
    std::vector<std::string> warnings;
};

class MappingQuarantineTest : public ::testing::TestWithParam<QuarantineCase> {};

TEST_P(MappingQuarantineTest, ConvertsCameraDataAndWarnsOnlyWhenDiscarded) {
    const QuarantineCase& c = GetParam();
    std::vector<std::string> seen;
    test::ScopedWarnings guard([&](const WarningRecord& w) {
        EXPECT_TRUE(w.flag);
        seen.push_back(w.text.c_str());
    });
    refptr<TxtInfo> t = Texture(640, 480);
    auto obj = Object(1, t.get());
    if (c.misfit) SetMapping(obj.get(), 0, Camera(100, 100).get());
    CTransform pose;
    pose.rot = CRotation(FVector(1, 0, 0), 0.25f);
    pose.trans = FVector(0, 0, 50);
    if (c.camera) {
        CHalvornAgg::GetOrCreate(t.get())->Init(pose, 640, 480, 800.0f);
        CHalvornAggContainer::GetOrCreate(obj.get());
    }
    DuTrans* objs[2] = {obj.get(), nullptr};
    MappingQuarantine(aryptr<DuTrans*>(objs, 2), c.report);
    EXPECT_EQ(seen, c.warnings);
    EXPECT_EQ(obj->GetAgg(CHalvornAggContainer::GetAggID()), nullptr);
    EXPECT_EQ(t->GetAgg(CHalvornAgg::GetAggID()), nullptr);
    IProjMapping* got = obj->parts[0].GetMapping();
    if (!c.camera) {
        EXPECT_EQ(got == nullptr, true); // a misfit is dropped, nothing is made
        return;
    }
    ASSERT_NE(got, nullptr);
    auto* cam = static_cast<ICameraMapping*>(got->CastTo(&IID_ICameraMapping));
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(got->SameSizeQ(IPoint(640, 480)));
    EXPECT_EQ(*cam->GetTransform(), pose.Inverse());
    const float fov = float(std::atan(640.0 / (2.0 * 800.0)) * 180.0 / 3.14159265358979323846);
    EXPECT_NEAR(cam->GetFieldOfView(), fov, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MappingQuarantineTest,
    ::testing::Values(
        QuarantineCase{"NothingToDo", false, false, true, {}},
        QuarantineCase{"FixedWithoutDiscardNoWarning", true, false, true, {}},
        QuarantineCase{"DiscardedAndFixed",
                       true,
                       true,
                       true,
                       {"Discarded 1 invalid projective texture mappings",
                        "Fixed 2 projective texture mapping inconsistencies"}},
        QuarantineCase{"NotAsked", true, true, false, {}},
        QuarantineCase{
            "OnlyDiscarded", false, true, true, {"Discarded 1 invalid projective texture mappings"}}),
    [](const ::testing::TestParamInfo<QuarantineCase>& i) { return i.param.name; });

// A camera mapping that already matches the camera data is kept (a clone) and not counted.
TEST(MappingQuarantine, AMatchingMappingIsNotDiscarded) {
    std::vector<std::string> seen;
    test::ScopedWarnings guard([&](const WarningRecord& w) { seen.push_back(w.text.c_str()); });
    refptr<TxtInfo> t = Texture(640, 480);
    auto obj = Object(1, t.get());
    CTransform pose;
    pose.trans = FVector(1, 2, 3);
    auto m = Camera(640, 480);
    CHalvornAgg* cam = CHalvornAgg::GetOrCreate(t.get());
    cam->Init(pose, 640, 480, m->GetFocalLength());
    m->SetTransform(pose.Inverse());
    SetMapping(obj.get(), 0, m.get());
    DuTrans* objs[1] = {obj.get()};
    MappingQuarantine(aryptr<DuTrans*>(objs, 1), true);
    EXPECT_TRUE(seen.empty());
    // A mismatching transform counts one discarded.
    CHalvornAgg::GetOrCreate(t.get())->Init(pose, 640, 480, m->GetFocalLength() + 1.0f);
    MappingQuarantine(aryptr<DuTrans*>(objs, 1), true);
    EXPECT_EQ(seen, (std::vector<std::string>{"Discarded 1 invalid projective texture mappings",
                                              "Fixed 1 projective texture mapping inconsistencies"}));
}

} // namespace
} // namespace zel
