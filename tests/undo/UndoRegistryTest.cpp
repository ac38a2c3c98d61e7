// The undo registry after start-up, smart undo over several channels, and the part-mask
// conversions.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <typeinfo>

#include "framework/ObjChannels.h"
#include "tests/support/CaseNames.h"
#include "tests/undo/ChannelScene.h"
#include "undo/ChannelUndo.h"
#include "undo/ManyObjUndoes.h"
#include "undo/PartMask.h"
#include "undo/PartPropsUndo.h"
#include "undo/ReplaceUndo.h"
#include "undo/TxtInfoUndo.h"
#include "undo/UndoRegistry.h"

namespace zel::test {
namespace {

// A record over a test channel that counts how it is made and asked.
struct ProbeCounts {
    int made = 0;
    int noAnimation = 0;
};
// Global because the registry takes plain function pointers, which cannot carry a test's state.
// Counts pile up across tests, so a test that reads them resets them first.
ProbeCounts gProbe;

// Only the channel and the two counts matter here. The value methods are stubs, and Differs
// reports no change.
class ProbeUndo final : public ObjKeyedUndo<int> {
public:
    ProbeUndo(SceneHost* h, ObjMask ch) : ObjKeyedUndo<int>(h), channel(ch) { ++gProbe.made; }
    ObjMask GetChannels() override { return channel; }
    void NoAnimation() override { ++gProbe.noAnimation; }
    void Get(DuTrans*, int* v) override { *v = 0; }
    void Set(DuTrans*, const int*) override {}
    void Swap(DuTrans*, int*, bool) override {}
    bool Differs(DuTrans*, const int*) override { return false; }

private:
    ObjMask channel;
};

// A channel registered through the custom-undo chain by this test program.
ObjMask ChainTestChannel() {
    // Allocated on the first call and then kept, so callers get the same mask whatever order
    // static objects are built in.
    static const ObjMask ch = GetObjChannels().Alloc("Registry Test Chain Channel");
    return ch;
}
ObjUndo* CreateChainProbe(SceneHost* h) {
    return new ProbeUndo(h, ChainTestChannel());
}
void RegisterChainProbe() {
    RegisterObjUndo(ChainTestChannel(), &CreateChainProbe);
}
// Pushed at load after the library's own links, so it is the head and runs first.
FuncChainLink gChainProbeLink(GetCustomUndoInitFuncs(), &RegisterChainProbe);

// A channel registered at run time.
ObjMask RunTimeChannel() {
    static const ObjMask ch = GetObjChannels().Alloc("Registry Test Run-time Channel");
    return ch;
}
ObjUndo* CreateRunTimeProbe(SceneHost* h) {
    return new ProbeUndo(h, RunTimeChannel());
}
// Claims transform, which a built-in entry already has, together with geometry, to show that an
// earlier entry wins.
ObjUndo* CreateOverlapProbe(SceneHost* h) {
    return new ProbeUndo(h, OBJ_TRANSFORM | OBJ_GEOMETRY);
}

class UndoRegistryTest : public ChannelScene {};

TEST_F(UndoRegistryTest, BuiltInsThenTheCustomUndoChain) {
    // A null creator claims a channel without producing a record for it. The order counts, because
    // smart undo returns its records in registry order.
    struct Expected {
        ObjMask mask;
        ObjUndoCreator creator;
    } const builtIns[13] = {
        {OBJ_TRANSFORM, &CreateTransformUndo},
        {GetRenderChannel(), nullptr},
        {GetTextureTypeChannel(), nullptr},
        {OBJ_RESOLUTION, nullptr},
        {OBJ_SELECT, &CreateSelectUndo},
        {OBJ_NORMALS, &CreateNormalsUndo},
        {OBJ_REPLACE, &CreateObjReplaceUndo},
        {GetFitToScreenChannel(), &CreateFitToScreenUndo},
        {OBJ_SURFACE_PROPERTIES, &CreateSurfacePropsUndo},
        {OBJ_TEXTURE_PARAMS, &CreateTxtParamsUndo},
        {OBJ_IMAGE_NAME, &CreateImageNameUndo},
        {OBJ_MATERIAL_ID, &CreateMaterialIdUndo},
        {OBJ_TEXTURE_SELECT, &CreateTxtSelectUndo},
    };
    aryptr<const ObjUndoEntry> reg = GetObjUndoRegistry();
    // The 13 built-ins plus this program's own link. The check has to stop the test, since the
    // indexing below relies on it.
    ASSERT_GE(reg.Count(), 14);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(reg[i].mask, builtIns[i].mask) << "entry " << i + 1;
        EXPECT_EQ(reg[i].creator, builtIns[i].creator) << "entry " << i + 1;
    }
    // The chain ran once, head first: this program's link, then the library's links, whose
    // records come in the order geometry, texture coordinates, the two id records.
    EXPECT_EQ(reg[13].mask, ChainTestChannel());
    EXPECT_EQ(reg[13].creator, &CreateChainProbe);
    // Each link is taken to file one entry, so the chain fills indexes 13 to 12 + links. The count
    // bounds the loop below and keeps out entries registered later at run time.
    int links = 0;
    for (FuncChainLink* l = GetCustomUndoInitFuncs(); l; l = l->next)
        ++links;
    const ObjMask libraryOrder[4] = {OBJ_GEOMETRY, OBJ_TEXTURE_COORDS, OBJ_KST3_ID_TEXTURE,
                                     OBJ_KST3_ID_OBJECT};
    int next = 0;
    for (int i = 14; i < reg.Count() && i < 13 + links; ++i) {
        // next only moves forward, so the entries must follow libraryOrder, though some may be
        // absent. Geometry followed by OBJ_KST3_ID_OBJECT passes: next goes to 1, skips to 3 and
        // ends at 4. A repeated or misplaced mask runs next up to 4 and fails.
        while (next < 4 && libraryOrder[next] != reg[i].mask)
            ++next;
        EXPECT_LT(next, 4) << "entry " << i + 1 << " out of the chain's order";
        ++next;
    }
    // A second run of the chain would file this channel again and show up as a count of 2.
    int chainEntries = 0;
    for (int i = 13; i < reg.Count(); ++i)
        if (reg[i].mask == ChainTestChannel()) ++chainEntries;
    EXPECT_EQ(chainEntries, 1) << "the chain runs once";
}

TEST_F(UndoRegistryTest, SubsystemStartsAfterItsDependencies) {
    Subsystem* custom = GetSubsystemManager().Find("Custom Undo Subsystem");
    ASSERT_NE(custom, nullptr);
    // Stops the test on a wrong size, since elements 0 and 1 are read next.
    ASSERT_EQ(custom->GetDependencies().size(), 2u);
    EXPECT_EQ(custom->GetDependencies()[0].str(), "Object Channels Subsystem");
    EXPECT_EQ(custom->GetDependencies()[1].str(), "App Init Instance");
    EXPECT_TRUE(custom->InitializedQ());
    std::vector<cstring> order = GetSubsystemManager().InitOrder();
    auto at = [&order](const char* name) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i].str() == name) return int(i);
        return -1;
    };
    // at answers -1 for an absent name, which would pass the comparison on the next line, so
    // presence is checked first.
    EXPECT_GE(at("Object Channels Subsystem"), 0);
    EXPECT_LT(at("Object Channels Subsystem"), at("Custom Undo Subsystem"));
    EXPECT_LT(at("App Init Instance"), at("Custom Undo Subsystem"));
}

TEST_F(UndoRegistryTest, ChannelGettersAreNamedAndStable) {
    EXPECT_EQ(GetObjChannels().FindChannel("Render"), GetRenderChannel().Value());
    EXPECT_EQ(GetObjChannels().FindChannel("TextureType"), GetTextureTypeChannel().Value());
    EXPECT_EQ(GetObjChannels().FindChannel("Fit To Screen"), GetFitToScreenChannel().Value());
    EXPECT_TRUE(GetFitToScreenChannel().AnyQ());
    // This getter joins two channels in one mask, and calling it again must not allocate or change
    // anything in the result.
    EXPECT_EQ(GetTxtSelectChannel(), GetTextureTypeChannel() | OBJ_TEXTURE_SELECT);
    EXPECT_EQ(GetTxtSelectChannel(), GetTxtSelectChannel());
}

// The shape of a smart-undo result: record kinds in child order.
std::string Shape(ObjUndo* rec) {
    if (!rec) return "null";
    // Children are described recursively and in order, so Many[Transform,Select] and
    // Many[Select,Transform] are different shapes.
    if (auto* many = dynamic_cast<ManyObjUndoesImpl*>(rec)) {
        std::string s = "Many[";
        for (int i = 0; i < many->GetChildren().Count(); ++i)
            s += (i ? "," : "") + Shape(many->GetChildren()[i]);
        return s + "]";
    }
    if (auto* parts = dynamic_cast<PartPropsUndo*>(rec)) {
        char buf[32];
        // Prints at least four hex digits: parts 0x0403 give PartProps(0x0403), 17 characters and
        // well within the buffer.
        std::snprintf(buf, sizeof buf, "PartProps(0x%04x)", unsigned(parts->GetRequestedParts().Value()));
        return buf;
    }
    if (dynamic_cast<TransformUndo*>(rec)) return "Transform";
    if (dynamic_cast<SelectUndo*>(rec)) return "Select";
    if (dynamic_cast<NormalsUndo*>(rec)) return "Normals";
    if (dynamic_cast<SurfacePropsUndo*>(rec)) return "SurfaceProps";
    if (dynamic_cast<MaterialIdUndo*>(rec)) return "MaterialId";
    if (dynamic_cast<TxtParamsUndo*>(rec)) return "TxtParams";
    if (dynamic_cast<ImageNameUndo*>(rec)) return "ImageName";
    if (dynamic_cast<TxtSelectUndo*>(rec)) return "TxtSelect";
    if (dynamic_cast<ObjReplaceUndo*>(rec)) return "Replace";
    if (dynamic_cast<FitToScreenUndo*>(rec)) return "FitToScreen";
    if (dynamic_cast<ProbeUndo*>(rec)) return "Probe";
    // A kind not listed above shows its type name, so the failure message tells what came instead.
    return typeid(*rec).name();
}

struct SmartCase {
    const char* name;
    // A function and not a mask, so channels such as GetRenderChannel() are asked for when the
    // test body runs and not when the table of cases is built.
    ObjMask (*request)();
    const char* shape;
};

void PrintTo(const SmartCase& c, std::ostream* os) {
    *os << c.name;
}

class SmartUndoShapeTest : public UndoRegistryTest, public ::testing::WithParamInterface<SmartCase> {};

TEST_P(SmartUndoShapeTest, RecordsInRegistryOrder) {
    AddQuad();
    AddQuad();
    // With two quads in the scene, a separate record for each object would show up in the shape.
    temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, All(), GetParam().request());
    EXPECT_EQ(Shape(rec.get()), GetParam().shape);
}

// The order of the result comes from the registry and not from the request, with the part record
// ahead of both Transform and Select in PartsFirst. A Many wrapper appears only for two or more
// records: in ResolutionClaimedWithoutRecord the resolution entry makes none, so Select comes back
// alone.
INSTANTIATE_TEST_SUITE_P(
    Requests, SmartUndoShapeTest,
    ::testing::Values(
        SmartCase{"Empty", [] { return OBJ_NONE; }, "null"},
        SmartCase{"Unclaimed", [] { return OBJ_TOPOLOGY; }, "null"},
        SmartCase{"ClaimedWithoutRecord", [] { return GetRenderChannel(); }, "null"},
        SmartCase{"Transform", [] { return OBJ_TRANSFORM; }, "Transform"},
        SmartCase{"TransformAndSelect", [] { return OBJ_TRANSFORM | OBJ_SELECT; }, "Many[Transform,Select]"},
        SmartCase{"SelectAndTransform", [] { return OBJ_SELECT | OBJ_TRANSFORM; }, "Many[Transform,Select]"},
        SmartCase{"Materials", [] { return OBJ_MATERIALS; }, "PartProps(0x03e0)"},
        SmartCase{"PartsFirst", [] { return OBJ_SELECT | OBJ_TEXTURE_POINTERS | OBJ_TRANSFORM; },
                  "Many[PartProps(0x0403),Transform,Select]"},
        SmartCase{"AllPartData", [] { return OBJ_PART_DATA; }, "PartProps(0x0fff)"},
        SmartCase{"ResolutionClaimedWithoutRecord", [] { return OBJ_RESOLUTION | OBJ_SELECT; }, "Select"},
        SmartCase{"FitToScreenInOrder", [] { return GetFitToScreenChannel() | OBJ_TRANSFORM; },
                  "Many[Transform,FitToScreen]"},
        SmartCase{"Replace", [] { return OBJ_REPLACE; }, "Replace"},
        SmartCase{"EveryValueChannel",
                  [] {
                      // Named in exactly the reverse of registry order, while the expected shape
                      // has them in registry order.
                      return OBJ_TEXTURE_SELECT | OBJ_MATERIAL_ID | OBJ_IMAGE_NAME | OBJ_TEXTURE_PARAMS |
                             OBJ_SURFACE_PROPERTIES | OBJ_NORMALS;
                  },
                  "Many[Normals,SurfaceProps,TxtParams,ImageName,MaterialId,TxtSelect]"},
        SmartCase{"ChainEntry", [] { return ChainTestChannel() | OBJ_SELECT; }, "Many[Select,Probe]"}),
    zel::test::CaseName());

TEST_F(UndoRegistryTest, OneRecordHoldsEveryObject) {
    AddQuad();
    AddQuad();
    // A single kind comes back bare, without a Many wrapper, and the one record holds both quads.
    temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, All(), OBJ_TRANSFORM);
    auto* t = dynamic_cast<TransformUndo*>(rec.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetObjs().Count(), 2);
    temp_refptr<ObjUndo> many = CreateSmartUndo(&scene, All(), OBJ_TRANSFORM | OBJ_SELECT);
    auto* m = dynamic_cast<ManyObjUndoesImpl*>(many.get());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetChildren().Count(), 2);
    EXPECT_EQ(dynamic_cast<TransformUndo*>(m->GetChildren()[0])->GetObjs().Count(), 2);
    EXPECT_EQ(dynamic_cast<SelectUndo*>(m->GetChildren()[1])->GetObjs().Count(), 2);
}

TEST_F(UndoRegistryTest, RunTimeEntriesTakeEffectBehindEarlierClaims) {
    // Lands behind the built-in transform entry, so a transform request is answered there and
    // makes no probe.
    RegisterObjUndo(OBJ_TRANSFORM | OBJ_GEOMETRY, &CreateOverlapProbe);
    RegisterObjUndo(RunTimeChannel(), &CreateRunTimeProbe);
    AddQuad();
    // Other tests make probes too, so the counts start again from zero here.
    gProbe = {};
    temp_refptr<ObjUndo> t = CreateSmartUndo(&scene, All(), OBJ_TRANSFORM);
    EXPECT_EQ(Shape(t.get()), "Transform");
    EXPECT_EQ(gProbe.made, 0);
    // Geometry reaches the overlapping entry only when no earlier entry claims it.
    bool earlierGeometry = false;
    // Stops at the overlapping entry itself, so only claims that come before it count.
    for (const ObjUndoEntry& e : GetObjUndoRegistry()) {
        if (e.creator == &CreateOverlapProbe) break;
        earlierGeometry = earlierGeometry || e.mask.AnyQ(OBJ_GEOMETRY);
    }
    // Checks only that the probe was not made, not what the earlier entry gives. Without such an
    // entry, geometry may rightly reach the probe.
    if (earlierGeometry) {
        temp_refptr<ObjUndo> g = CreateSmartUndo(&scene, All(), OBJ_GEOMETRY);
        EXPECT_EQ(gProbe.made, 0);
    }
    temp_refptr<ObjUndo> probe = CreateSmartUndo(&scene, All(), RunTimeChannel());
    // No earlier entry claims this channel, so the new entry answers as soon as it is registered,
    // and makes one record.
    EXPECT_EQ(Shape(probe.get()), "Probe");
    EXPECT_EQ(gProbe.made, 1);
}

TEST_F(UndoRegistryTest, FitToScreenSwitchesAnimationOffForEveryRecord) {
    AddQuad();
    gProbe = {};
    // The switch reaches the probe made beside the fit-to-screen record, once. The second request
    // below leaves that channel out, and the probe is not told to drop its animation.
    temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, All(), GetFitToScreenChannel() | ChainTestChannel());
    EXPECT_EQ(Shape(rec.get()), "Many[FitToScreen,Probe]");
    EXPECT_EQ(gProbe.noAnimation, 1);
    gProbe = {};
    temp_refptr<ObjUndo> plain = CreateSmartUndo(&scene, All(), ChainTestChannel());
    EXPECT_EQ(gProbe.noAnimation, 0);
}

// ---- part masks

struct PartMaskCase {
    unsigned short parts;
    uint64_t channels;   // PartMaskToObjMask(parts)
    // Can be wider than parts, since several part bits share one channel: 0x0001 becomes
    // OBJ_TEXTURE_POINTERS, and that comes back as 0x0403.
    unsigned short back; // ObjMaskToPartMask of those channels
};

void PrintTo(const PartMaskCase& c, std::ostream* os) {
    *os << "parts " << std::hex << std::showbase << c.parts;
}

class PartMaskTest : public ::testing::TestWithParam<PartMaskCase> {};

TEST_P(PartMaskTest, ConvertsRowByRow) {
    const PartMaskCase& c = GetParam();
    ObjMask channels = PartMaskToObjMask(PartMask(c.parts));
    EXPECT_EQ(channels.Value(), c.channels);
    EXPECT_EQ(ObjMaskToPartMask(channels).Value(), c.back);
}

// The groups 0x0403, 0x0004, 0x0008, 0x0010, 0x03E0 and 0x0800 do not overlap and join to 0x0FFF,
// the whole of OBJ_PART_DATA. Bits above that, as in 0xF000, have no channel and vanish.
INSTANTIATE_TEST_SUITE_P(Rows, PartMaskTest,
                         ::testing::Values(PartMaskCase{0x0000, 0, 0x0000},
                                           PartMaskCase{0x0001, OBJ_TEXTURE_POINTERS.Value(), 0x0403},
                                           PartMaskCase{0x0002, OBJ_TEXTURE_POINTERS.Value(), 0x0403},
                                           PartMaskCase{0x0400, OBJ_TEXTURE_POINTERS.Value(), 0x0403},
                                           PartMaskCase{0x0004, OBJ_TEXTURE_MAPPING.Value(), 0x0004},
                                           PartMaskCase{0x0008, OBJ_KST3_ID_PART.Value(), 0x0008},
                                           PartMaskCase{0x0010, OBJ_PARTS_NAMES.Value(), 0x0010},
                                           PartMaskCase{0x0040, OBJ_MATERIALS.Value(), 0x03E0},
                                           PartMaskCase{0x0800, OBJ_OBJ_PARTS.Value(), 0x0800},
                                           PartMaskCase{0x0FFF, OBJ_PART_DATA.Value(), 0x0FFF},
                                           PartMaskCase{0xF000, 0, 0x0000}),
                         zel::test::PrintedName());

TEST(PartMaskChannelsTest, OtherChannelsAreIgnored) {
    EXPECT_EQ(ObjMaskToPartMask(OBJ_TOPOLOGY).Value(), 0);
    EXPECT_EQ(ObjMaskToPartMask(OBJ_PART_DATA | OBJ_TRANSFORM).Value(), 0x0FFF);
    // Starting from channels, the way there and back is exact here; starting from single part bits
    // it can widen, as the rows above show.
    EXPECT_EQ(PartMaskToObjMask(ObjMaskToPartMask(OBJ_PART_DATA)), OBJ_PART_DATA);
    // The groups simply join: 0x03E0 for the materials and 0x0800 for the object parts make
    // 0x0BE0.
    EXPECT_EQ(ObjMaskToPartMask(OBJ_MATERIALS | OBJ_OBJ_PARTS).Value(), 0x0BE0);
}

} // namespace
} // namespace zel::test
