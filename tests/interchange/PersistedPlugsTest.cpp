// The plugs persisted with objects: the registry after the executable-init chain and its release,
// the "PartsNames" plug, the camera-data aggregates and their "HalvornAgg" plug.

#include <gtest/gtest.h>

#include "framework/Chains.h"
#include "interchange/AnchorAgg.h"
#include "interchange/HalvornAgg.h"
#include "interchange/OrvFactories.h"
#include "interchange/PartsNamesPlug.h"
#include "interchange/TxtMappingPlug.h"
#include "interchange/VLAgg.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/file/HistFilePlug.h"
#include "tests/support/HistFileIO.h"
#include "tests/support/SmallMeshes.h"
#include "tests/support/TestPlugFactories.h"
#include "texture/ICameraMapping.h"
#include "undo/DuTransMultiState.h"
#include "undo/VertSelPlug.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zel {
namespace {

using test::Bytes;
using test::HeldFactory;
using test::ReadHistFile;
using test::WriteHistFile;

// A factory made for one test and held by it (the registry's factories are the library's).
// The tag of every plug a file holds for its first object, by writing with one factory and
// reading the frame tags back: the bytes of a tag follow the plug count.
bool FileHoldsTag(const Bytes& bytes, const char* tag) {
    std::string all(bytes.begin(), bytes.end());
    return all.find(std::string(tag) + '\0') != std::string::npos;
}

// ---- The registry ----

// The plug links of the executable-init chain, run in chain order (the chain's other links, which
// allocate flags, run once: StartLibraryOnce).
void RunPlugLinks() {
    using Fn = void (*)();
    const Fn plugs[] = {&RegisterTxtMappingPlugFactory, &RegisterPartsNamesPlugFactory,
                        &RegisterAnchorPlugFactory,     &RegisterVLPlugFactory,
                        &RegisterHalvornPlugFactory,    &RegisterVertSelPlugFactory,
                        &RegisterPresetsPlugFactory};
    for (FuncChainLink* l = GetExeInitFuncChain(); l; l = l->next)
        for (Fn f : plugs)
            if (l->func == f) l->func();
}

void StartLibraryOnce() {
    static const bool started = [] {
        ReleaseOrvFactories();
        CallChain(GetExeInitFuncChain());
        return true;
    }();
    (void)started;
}

// A reader that records the calls AddOrvFactories makes.
TEST(OrvRegistry, ExeInitChainGivesTheRegistryItsOrder) {
    StartLibraryOnce();
    ReleaseOrvFactories();
    {
        // Before the chain: no factory, but the reader's two set-up calls (its factories dropped,
        // unknown plugs skipped): a file with a plug reads without error.
        HeldFactory names(CreatePartsNamesPlugFactory());
        auto obj = test::MakeUnitTriangle();
        obj->parts.AddPart().name = cstring("p");
        Bytes bytes = WriteHistFile({obj.get()}, {names.f});
        BitStream s(bytes.data(), bytes.size());
        QBIHistFile in(&s);
        in.AddHXMPlugFactory(names.f);
        in.SkipUnknownPlugs(false);
        AddOrvFactories(in);
        EXPECT_EQ(GetOrvFactories().Count(), 0);
        PtrTAry<DuTrans> got;
        EXPECT_NO_THROW(in.ReadAll(got));
        ASSERT_EQ(got.Count(), 1);
        EXPECT_EQ(got[0]->parts[0].name.view(), strptr("")); // the factory added before was dropped
        got.DeleteAll();
    }
    RunPlugLinks();
    aryptr<HXMPlugFactory* const> reg = GetOrvFactories();
    // The tag of each factory: the read plug it attaches (read plugs are made for every object).
    auto obj = test::MakeUnitTriangle();
    std::vector<std::string> tags;
    for (HXMPlugFactory* f : reg) {
        QBIHXMPlug filePlug(obj.get(), aryptr<TxtInfo* const>());
        f->CreateReadPlug(&filePlug, obj.get());
        for (int i = 0; i < filePlug.Plugs().Count(); i++)
            tags.push_back(filePlug.Plugs().TagAt(i).c_str());
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"presets", "VertSel", "HalvornAgg", "vlagg", "orv_town_info",
                                              "PartsNames", "TxtMappingAgg"}));
    EXPECT_EQ(reg.Count(), 7);
    ReleaseOrvFactories();
    RunPlugLinks(); // leave the registry as the host would
}

TEST(OrvRegistry, ReleaseDeletesUnheldFactoriesKeepsTheBufferAndAddsNothingAfter) {
    StartLibraryOnce();
    ReleaseOrvFactories();
    test::FactoryLife held, unheld;
    auto* h = new test::CountingFactory(held);
    h->AddRef(); // the test's own reference
    RegisterOrvFactory(h);
    RegisterOrvFactory(new test::CountingFactory(unheld));
    EXPECT_EQ(held.refs, 2);
    EXPECT_EQ(unheld.refs, 1); // a new factory starts at 0
    const HXMPlugFactory* const* buffer = GetOrvFactories().Items();
    ReleaseOrvFactories();
    EXPECT_TRUE(unheld.destroyed);
    EXPECT_FALSE(held.destroyed);
    EXPECT_EQ(held.refs, 1);
    EXPECT_EQ(GetOrvFactories().Count(), 0);
    // The buffer stays for the next registration.
    RegisterOrvFactory(h);
    EXPECT_EQ(GetOrvFactories().Items(), buffer);
    ReleaseOrvFactories();
    // After the release a history file gets nothing.
    auto obj = test::MakeUnitTriangle();
    obj->parts.AddPart().name = cstring("n");
    BitStream s;
    QBOHistFile out(&s, false);
    AddOrvFactories(out);
    DuTrans* objs[1] = {obj.get()};
    out.Write(aryptr<DuTrans* const>(objs, 1), nullptr);
    EXPECT_FALSE(FileHoldsTag(Bytes(s.GetData(), s.GetData() + s.GetByteCount()), "PartsNames"));
    h->Release();
    EXPECT_TRUE(held.destroyed);
    RunPlugLinks();
}

// ---- Every plug in one file ----

// An object carrying the data of every interchange plug, written and read with the registry's
// factories: everything comes back, and every truncated prefix raises ErrorX.
TEST(PersistedPlugs, EveryPlugInOneFile) {
    StartLibraryOnce();
    refptr<TxtInfo> photo(new TxtInfo);
    photo->image.Resize(8, 4, 3);
    CTransform pose;
    CHalvornAgg::GetOrCreate(photo.get())->Init(pose, 8, 4, 100.0f);
    VLTxtAgg* vl = VLTxtAgg::GetOrCreate(photo.get());
    TAry<float> curve;
    for (int i = 0; i < VLTxtAgg::kCurveEntries; i++)
        curve.Add(float(i));
    vl->SetToneCurve(-1, curve);
    auto obj = test::MakeUnitQuad();
    obj->parts.AddPart().SetTexture(photo.get());
    obj->parts[0].name = cstring("front");
    IProjMapping* m = nullptr;
    CreateCameraMapping(IPoint(8, 4))->CloneInto(&m);
    obj->parts[0].SetMapping(m);
    CHalvornAggContainer::GetOrCreate(obj.get());
    VLAgg::GetOrCreate(obj.get());
    AnchorAgg::GetOrCreate(obj.get())->GetAnchors().Add(Anchor{1, 2, 3, 0xFE0000});

    BitStream out;
    {
        QBOHistFile file(&out, false);
        AddOrvFactories(file);
        DuTrans* objs[1] = {obj.get()};
        file.Write(aryptr<DuTrans* const>(objs, 1), nullptr);
    }
    Bytes bytes(out.GetData(), out.GetData() + out.GetByteCount());
    for (const char* tag : {"TxtMappingAgg", "PartsNames", "orv_town_info", "vlagg", "HalvornAgg"})
        EXPECT_TRUE(FileHoldsTag(bytes, tag)) << tag;

    auto read = [](const Bytes& b) {
        BitStream s(b.data(), b.size());
        QBIStdIOHistFile in(&s);
        AddOrvFactories(in);
        PtrTAry<DuTrans> got;
        in.ReadAll(got);
        std::vector<std::unique_ptr<DuTrans>> owned;
        for (DuTrans* o : got)
            owned.emplace_back(o);
        return owned;
    };
    auto back = read(bytes);
    ASSERT_EQ(back.size(), 1u);
    DuTrans* got = back[0].get();
    EXPECT_EQ(got->parts[0].name.view(), strptr("front"));
    ASSERT_NE(got->parts[0].GetMapping(), nullptr);
    EXPECT_TRUE(got->parts[0].GetMapping()->Equals(m));
    TxtInfo* t = got->parts[0].GetTxt(TXT_TEXTURE);
    EXPECT_NE(t->GetAgg(CHalvornAgg::GetAggID()), nullptr);
    EXPECT_NE(t->GetAgg(VLTxtAgg::GetAggID()), nullptr);
    EXPECT_NE(got->GetAgg(CHalvornAggContainer::GetAggID()), nullptr);
    EXPECT_NE(got->GetAgg(VLAgg::GetAggID()), nullptr);
    auto* anchors = static_cast<AnchorAgg*>(got->GetAgg(AnchorAgg::GetAggID()));
    ASSERT_NE(anchors, nullptr);
    EXPECT_EQ(anchors->GetAnchors().Count(), 1);
    for (size_t n = 0; n < bytes.size(); n++)
        EXPECT_THROW(read(Bytes(bytes.begin(), bytes.begin() + long(n))), ErrorX)
            << n << " of " << bytes.size();
}

// ---- The fixed answers of the library's plugs ----

TEST(PersistedPlugs, ReadPlugsDescribeThemselvesAsNoDescription) {
    HeldFactory names(CreatePartsNamesPlugFactory()), halvorn(CreateHalvornPlugFactory()),
        mapping(CreateTxtMappingPlugFactory());
    auto obj = test::MakeUnitTriangle();
    for (HXMPlugFactory* f : {names.f, halvorn.f, mapping.f}) {
        QBIHXMPlug filePlug(obj.get(), aryptr<TxtInfo* const>());
        f->CreateReadPlug(&filePlug, obj.get());
        ASSERT_EQ(filePlug.Plugs().Count(), 1);
        HXMIPlug* p = filePlug.Plugs().PlugAt(0);
        EXPECT_EQ(p->GetDescription().view(), strptr("No Description"));
        EXPECT_TRUE(p->SkippableQ());
        EXPECT_EQ(p->GetObj(), obj.get());
        EXPECT_EQ(p->GetFilePlug(), &filePlug);
    }
}

// ---- "PartsNames" ----

struct NamesCase {
    std::string name;
    std::vector<std::string> parts;
    bool plug; // a plug is written
};

class PartsNamesPlugTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(PartsNamesPlugTest, NamesTravelOnlyWhenOneIsNonEmpty) {
    HeldFactory f(CreatePartsNamesPlugFactory());
    auto obj = test::MakeUnitTriangle();
    for (const std::string& n : GetParam().parts)
        obj->parts.AddPart().name = cstring(n.c_str());
    Bytes bytes = WriteHistFile({obj.get()}, {f.f});
    EXPECT_EQ(FileHoldsTag(bytes, "PartsNames"), GetParam().plug);
    auto back = ReadHistFile(bytes, {f.f});
    ASSERT_EQ(back[0]->parts.Count(), int(GetParam().parts.size()));
    for (size_t i = 0; i < GetParam().parts.size(); i++)
        EXPECT_EQ(std::string(back[0]->parts[int(i)].name.c_str()), GetParam().parts[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Parts, PartsNamesPlugTest,
                         ::testing::Values(NamesCase{"ThreeWithEmptySecond", {"a", "", "c"}, true},
                                           NamesCase{"AllEmpty", {"", ""}, false},
                                           NamesCase{"NoParts", {}, false}, NamesCase{"One", {"x"}, true}),
                         [](const ::testing::TestParamInfo<NamesCase>& i) { return i.param.name; });

// The frame of three parts named a, empty and c: three zero-ended strings, the second empty.
TEST(PartsNamesPlug, FrozenBytesAndAShortFrame) {
    HeldFactory f(CreatePartsNamesPlugFactory());
    auto obj = test::MakeUnitTriangle();
    for (const char* n : {"a", "", "c"})
        obj->parts.AddPart().name = cstring(n);
    Bytes bytes = WriteHistFile({obj.get()}, {f.f});
    const Bytes frame = {'P', 'a', 'r', 't', 's', 'N', 'a', 'm', 'e', 's', 0, 5, 0, 0, 0, 'a', 0, 0, 'c', 0};
    ASSERT_GE(bytes.size(), frame.size());
    EXPECT_EQ(Bytes(bytes.end() - long(frame.size()), bytes.end()), frame);
    // A frame with fewer names than parts ends inside the plug: ErrorX.
    Bytes shorter(bytes.begin(), bytes.end() - 2);
    shorter[shorter.size() - 7] = 3; // the frame length: "a", "" and nothing of "c"
    EXPECT_THROW(ReadHistFile(shorter, {f.f}), ErrorX);
}

// ---- Camera data ----

void SetCamera(CHalvornAgg* a, float focal, int w, int h) {
    CTransform pose;
    pose.rot = CRotation(FVector(0, 1, 0), 0.3f);
    pose.trans = FVector(1, 2, 30);
    pose.scale = 1.0f;
    a->Init(pose, w, h, focal);
}

TEST(HalvornAgg, NewAggregateAndTheReflectName) {
    refptr<TxtInfo> t(new TxtInfo);
    CHalvornAgg* a = CHalvornAgg::GetOrCreate(t.get());
    EXPECT_EQ(CHalvornAgg::GetOrCreate(t.get()), a);
    EXPECT_EQ(a->transform, CTransform());
    EXPECT_EQ(a->width, 0);
    EXPECT_EQ(a->height, 0);
    EXPECT_EQ(a->focalLength, -1.0f);
    EXPECT_EQ(a->CastTo(IID_DuTransPlugAgg), nullptr);
    auto obj = test::MakeUnitTriangle();
    CHalvornAggContainer* c = CHalvornAggContainer::GetOrCreate(obj.get());
    AggInfo info;
    c->Reflect(info);
    EXPECT_EQ(info.text.view(), strptr("Halvorn Data"));
    EXPECT_EQ(c->CastTo(IID_DuTransPlugAgg), static_cast<DuTransPlugAgg*>(c));
    EXPECT_STREQ(CHalvornAggContainer::GetAggName(), "HalvornAgg");
}

struct AspectCase {
    std::string name;
    int width, height;
    float aspect;
};

class HalvornAspect : public ::testing::TestWithParam<AspectCase> {};

// The projection's aspect is width / height, 1.0 for a height below 1; the angle of view follows
// 2 atan2(height / 2, focal) in degrees (the Perspective of the core with zoom 1).
TEST_P(HalvornAspect, MatricesFollowTheImageSize) {
    refptr<TxtInfo> t(new TxtInfo);
    CHalvornAgg* a = CHalvornAgg::GetOrCreate(t.get());
    SetCamera(a, 800.0f, GetParam().width, GetParam().height);
    ProjMat proj;
    ViewMat view;
    a->GetMatrices(proj, view);
    float fov = 2.0f * std::atan2(float(GetParam().height) * 0.5f, 800.0f) * 180.0f / 3.1415927f;
    ProjMat expect = ProjMat::Perspective(fov, GetParam().aspect, 10.0f, 500.0f, 1.0f);
    EXPECT_EQ(std::memcmp(&proj, &expect, sizeof proj), 0);
    ViewMat v2(a->transform.Inverse());
    EXPECT_EQ(std::memcmp(&view, &v2, sizeof view), 0);
    int x0 = -1, y0 = -1, w = 0, h = 0;
    a->GetImageRect(x0, y0, w, h);
    EXPECT_EQ((std::vector<int>{x0, y0, w, h}),
              (std::vector<int>{0, 0, GetParam().width, GetParam().height}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HalvornAspect,
                         ::testing::Values(AspectCase{"Landscape", 640, 480, 640.0f / 480.0f},
                                           AspectCase{"HeightZero", 640, 0, 1.0f},
                                           AspectCase{"Square", 100, 100, 1.0f}),
                         [](const ::testing::TestParamInfo<AspectCase>& i) { return i.param.name; });

// A point on the camera's axis projects to the image centre once Init() filled the cache.
TEST(HalvornAgg, ProjectAfterInit) {
    refptr<TxtInfo> t(new TxtInfo);
    CHalvornAgg* a = CHalvornAgg::GetOrCreate(t.get());
    CTransform pose; // at the origin looking along -z
    a->Init(pose, 640, 480, 500.0f);
    a->Init();
    FPoint c = a->Project(FVector(0, 0, -100));
    EXPECT_NEAR(c.x, 0.5f, 1e-6f);
    EXPECT_NEAR(c.y, 0.5f, 1e-6f);
    // 100 units off the axis at depth 100 with focal 500 (height 480): x = 0.5 + 0.5 * f / (aspect ...)
    ProjMat proj;
    ViewMat view;
    a->GetMatrices(proj, view);
    float m[16];
    proj.Product(view, m);
    float x = 0, y = 0, w = 0;
    ProjMat::TransformXY(m, FVector(20, -10, -100), x, y, w);
    FPoint p = a->Project(FVector(20, -10, -100));
    EXPECT_EQ(p.x, (x * (1.0f / (w + 1.1754944e-38f)) + 1.0f) * 0.5f);
    EXPECT_EQ(p.y, (y * (1.0f / (w + 1.1754944e-38f)) + 1.0f) * 0.5f);
}

TEST(HalvornAgg, CloningATextureCopiesTheCamera) {
    refptr<TxtInfo> t(new TxtInfo);
    CHalvornAgg* a = CHalvornAgg::GetOrCreate(t.get());
    SetCamera(a, 700.0f, 320, 200);
    a->Init();
    refptr<TxtInfo> clone(t->Clone());
    CHalvornAgg* b = static_cast<CHalvornAgg*>(clone->GetAgg(CHalvornAgg::GetAggID()));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b, a);
    EXPECT_EQ(b->transform, a->transform);
    EXPECT_EQ(b->width, 320);
    EXPECT_EQ(b->height, 200);
    EXPECT_EQ(b->focalLength, 700.0f);
    EXPECT_EQ(std::memcmp(b->matrixCache, a->matrixCache, sizeof a->matrixCache), 0);
}

// The record, field by field (32-bit words, little-endian floats).
TEST(HalvornAgg, FrozenRecordAndPlug) {
    HeldFactory f(CreateHalvornPlugFactory());
    auto obj = test::MakeUnitTriangle();
    refptr<TxtInfo> photo(new TxtInfo), plain(new TxtInfo);
    CHalvornAgg* a = CHalvornAgg::GetOrCreate(photo.get());
    CTransform pose;
    pose.rot = CRotation(0.5f, 0.5f, 0.5f, 0.5f);
    pose.trans = FVector(1, 2, 3);
    pose.scale = 2.0f;
    a->Init(pose, 640, 480, 512.0f);
    obj->parts.AddPart().SetTexture(plain.get());
    obj->parts.AddPart().SetTexture(photo.get());
    obj->parts.AddPart().SetTexture(photo.get());
    CHalvornAggContainer::GetOrCreate(obj.get());
    Bytes bytes = WriteHistFile({obj.get()}, {f.f});
    auto w = [](uint32_t v) {
        return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    auto fl = [&](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return w(u);
    };
    Bytes record;
    for (const Bytes& b : {w(0), fl(0.5f), fl(0.5f), fl(0.5f), fl(0.5f), fl(1), fl(2), fl(3), fl(2), w(640),
                           w(480), fl(512.0f)})
        record.insert(record.end(), b.begin(), b.end());
    Bytes data;
    for (const Bytes& b : {w(0), w(2), w(1), record, w(1), record}) // photo is texture 1 of the file
        data.insert(data.end(), b.begin(), b.end());
    ASSERT_GE(bytes.size(), data.size());
    EXPECT_EQ(Bytes(bytes.end() - long(data.size()), bytes.end()), data);

    // Read back: one aggregate on the shared texture with those values; a container on the object.
    auto back = ReadHistFile(bytes, {f.f});
    TxtInfo* t = back[0]->parts[1].GetTxt(TXT_TEXTURE);
    ASSERT_EQ(t, back[0]->parts[2].GetTxt(TXT_TEXTURE));
    auto* got = static_cast<CHalvornAgg*>(t->GetAgg(CHalvornAgg::GetAggID()));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->transform, pose);
    EXPECT_EQ(got->width, 640);
    EXPECT_EQ(got->height, 480);
    EXPECT_EQ(got->focalLength, 512.0f);
    EXPECT_EQ(back[0]->parts[0].GetTxt(TXT_TEXTURE)->GetAgg(CHalvornAgg::GetAggID()), nullptr);
    EXPECT_NE(back[0]->GetAgg(CHalvornAggContainer::GetAggID()), nullptr);
    TAry<int> parts;
    CHalvornAggContainer::GetTxtInfos(back[0].get(), parts);
    EXPECT_EQ((std::vector<int>(parts.begin(), parts.end())), (std::vector<int>{1, 2}));

    // Every truncated frame raises ErrorX.
    for (size_t n = 1; n <= data.size(); n++) {
        Bytes cut(bytes.begin(), bytes.end() - long(n));
        EXPECT_THROW(ReadHistFile(cut, {f.f}), ErrorX) << n;
    }
}

TEST(HalvornAgg, EmptyContainerWritesCountZeroAndNoContainerNoPlug) {
    HeldFactory f(CreateHalvornPlugFactory());
    auto obj = test::MakeUnitTriangle();
    Bytes none = WriteHistFile({obj.get()}, {f.f});
    EXPECT_FALSE(FileHoldsTag(none, "HalvornAgg"));
    auto back = ReadHistFile(none, {f.f});
    EXPECT_EQ(back[0]->GetAgg(CHalvornAggContainer::GetAggID()), nullptr);

    CHalvornAggContainer::GetOrCreate(obj.get());
    Bytes empty = WriteHistFile({obj.get()}, {f.f});
    EXPECT_EQ(Bytes(empty.end() - 8, empty.end()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
    back = ReadHistFile(empty, {f.f});
    EXPECT_NE(back[0]->GetAgg(CHalvornAggContainer::GetAggID()), nullptr);
}

// A texture id the file does not hold: ErrorX "Corrupted HalvornAgg data".
TEST(HalvornAgg, UnknownTextureIdIsCorrupted) {
    HeldFactory f(CreateHalvornPlugFactory());
    auto obj = test::MakeUnitTriangle();
    refptr<TxtInfo> photo(new TxtInfo);
    CHalvornAgg::GetOrCreate(photo.get());
    obj->parts.AddPart().SetTexture(photo.get());
    CHalvornAggContainer::GetOrCreate(obj.get());
    Bytes bytes = WriteHistFile({obj.get()}, {f.f});
    const size_t idAt = bytes.size() - 48 - 4; // the record is 12 words
    ASSERT_EQ(bytes[idAt], 0);
    for (uint8_t bad : {uint8_t(1), uint8_t(0xFF)}) {
        Bytes b = bytes;
        for (int i = 0; i < 4; i++)
            b[idAt + size_t(i)] = bad;
        try {
            ReadHistFile(b, {f.f});
            ADD_FAILURE() << "no error";
        } catch (const ErrorX& e) {
            EXPECT_STREQ(e.what(), "Corrupted HalvornAgg data");
        }
    }
}

TEST(HalvornAgg, CopyGivesTheCopyAContainer) {
    auto a = test::MakeUnitTriangle();
    auto b = test::MakeUnitTriangle();
    CHalvornAggContainer* c = CHalvornAggContainer::GetOrCreate(a.get());
    DuTriangCopyInfo info;
    c->Copy(info, a.get(), b.get());
    EXPECT_NE(b->GetAgg(CHalvornAggContainer::GetAggID()), nullptr);
    EXPECT_NE(b->GetAgg(CHalvornAggContainer::GetAggID()), c);
}

} // namespace
} // namespace zel
