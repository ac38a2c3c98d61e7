// VL aggregates and tone tables: the VLTxtAgg record and its errors, the "vlagg" plug, tone curves
// and IntensityTable, transforms and clones.

#include <gtest/gtest.h>

#include "interchange/IntensityTable.h"
#include "interchange/VLAgg.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/TxtInfo.h"
#include "tests/support/HistFileIO.h"
#include "tests/support/SmallMeshes.h"
#include "tests/support/TestPlugFactories.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel {
namespace {

using test::Bytes;
using test::HeldFactory;

// Gives n evenly spaced values from 0 to last. Ramp(511, 1.0f) has 255 / 510 = 0.5 in the middle.
// n must be at least 2, since the step divides by n - 1.
TAry<float> Ramp(int n, float last) {
    TAry<float> c;
    for (int i = 0; i < n; i++)
        c.Add(last * float(i) / float(n - 1));
    return c;
}

// A std::vector copy lets gtest compare two curves entry by entry and print them when they differ.
std::vector<float> Items(const TAry<float>& a) {
    return std::vector<float>(a.begin(), a.end());
}

// Gives the texture's aggregate values that differ from those of a new one, so a field lost in a
// record or a clone shows up. The four rotation parts of 0.5 have squares that sum to 1, a unit
// rotation. The pointer returned belongs to the texture and must not outlive it.
VLTxtAgg* Filled(TxtInfo* t) {
    VLTxtAgg* a = VLTxtAgg::GetOrCreate(t);
    a->transform.rot = CRotation(0.5f, 0.5f, 0.5f, 0.5f);
    a->transform.trans = FVector(1, 2, 3);
    a->transform.scale = 2.0f;
    a->width = 640;
    a->height = 480;
    a->focalLength = 700.0f;
    a->auxValue = 0.25f;
    a->refPoint = FVector(4, 5, 6);
    TAry<float> c = Ramp(511, 1.0f);
    // Channel -1 stores one curve that serves channels 0 to 2, so toneCurves holds a single entry
    // here.
    a->SetToneCurve(-1, c);
    return a;
}

TEST(VLTxtAgg, NewAggregateAndFixedAnswers) {
    refptr<TxtInfo> t(new TxtInfo);
    VLTxtAgg* a = VLTxtAgg::GetOrCreate(t.get());
    // A second call finds the aggregate already on the texture instead of replacing it, so
    // pointers from earlier calls stay good.
    EXPECT_EQ(VLTxtAgg::GetOrCreate(t.get()), a);
    EXPECT_EQ(a->version, 1);
    EXPECT_EQ(VLTxtAgg::GetCurrentVersion(), 1);
    EXPECT_EQ(a->width, 0);
    EXPECT_EQ(a->focalLength, -1.0f);
    EXPECT_EQ(a->auxValue, -1.0f);
    EXPECT_EQ(a->toneCurves.Count(), 0);
    EXPECT_EQ(a->refPoint, FVector(0, 0, 0));
    EXPECT_EQ(a->CastTo(IID_DuTransPlugAgg), nullptr);
    auto obj = test::MakeUnitTriangle();
    AggInfo info;
    VLAgg::GetOrCreate(obj.get())->Reflect(info);
    EXPECT_EQ(info.text.view(), strptr("Vellumin Info"));
    EXPECT_STREQ(VLAgg::GetAggName(), "vlagg");
}

// The record as written, then read back into a new aggregate.
TEST(VLTxtAgg, FrozenRecordAndRoundTrip) {
    // The expected stream is built by hand, so a change of order, width or type in Write fails
    // here even if Read were changed to match. The record is 18 words (version, 8 transform
    // values, width, height, 5 floats, curve count, entry count) and then 511 entries: 529 x 4 =
    // 2116 bytes.
    refptr<TxtInfo> t(new TxtInfo);
    VLTxtAgg* a = Filled(t.get());
    BitStream s;
    a->Write(s);
    BitStream e;
    e.PutSig32(1);
    for (float f : {0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 2.0f, 3.0f, 2.0f})
        e.PutFloat(f);
    e.PutSig32(640);
    e.PutSig32(480);
    for (float f : {700.0f, 0.25f, 4.0f, 5.0f, 6.0f})
        e.PutFloat(f);
    e.PutSig32(1);
    e.PutSig32(511);
    for (float f : a->toneCurves[0])
        e.PutFloat(f);
    // The sizes must agree before memcmp runs, as it would otherwise read past the end of a
    // shorter expected stream.
    ASSERT_EQ(s.GetByteCount(), e.GetByteCount());
    EXPECT_EQ(std::memcmp(s.GetData(), e.GetData(), s.GetByteCount()), 0);

    refptr<TxtInfo> u(new TxtInfo);
    VLTxtAgg* b = VLTxtAgg::GetOrCreate(u.get());
    BitStream in(s.GetData(), s.GetByteCount());
    b->Read(in);
    EXPECT_EQ(b->transform, a->transform);
    EXPECT_EQ(b->refPoint, a->refPoint);
    EXPECT_EQ(b->auxValue, 0.25f);
    ASSERT_EQ(b->toneCurves.Count(), 1);
    EXPECT_EQ(Items(b->toneCurves[0]), Items(a->toneCurves[0]));
}

// One damaged record, the error text it must raise, and what the aggregate holds after the failed
// read.
struct ReadErrorCase {
    std::string name;
    std::function<void(BitStream&)> write;
    std::string text;
    int version;    // the version left
    int curves;     // curves left
    int firstCount; // entries of the first curve left (-1: no curve)
};

class VLTxtAggReadErrors : public ::testing::TestWithParam<ReadErrorCase> {};

// Writes a record up to, but not including, the number of curves: the version, 8 transform floats,
// a 1 x 1 size and 5 more floats. What a case puts next is taken as the curve count.
void Head(BitStream& s, int version) {
    s.PutSig32(version);
    for (int i = 0; i < 8; i++)
        s.PutFloat(1.0f);
    s.PutSig32(1);
    s.PutSig32(1);
    for (int i = 0; i < 5; i++)
        s.PutFloat(1.0f);
}

// A failed Read is not undone completely: the version from the stream stays in the aggregate even
// when it is refused, so 0 and 2 are expected there. The three curves set beforehand must still be
// counted.
TEST_P(VLTxtAggReadErrors, TextAndTheStateLeft) {
    refptr<TxtInfo> t(new TxtInfo);
    VLTxtAgg* a = VLTxtAgg::GetOrCreate(t.get());
    TAry<float> old = Ramp(511, 1.0f);
    a->SetToneCurve(0, old); // three curves, the first full
    BitStream s;
    GetParam().write(s);
    BitStream in(s.GetData(), s.GetByteCount());
    try {
        a->Read(in);
        ADD_FAILURE() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().text);
    }
    EXPECT_EQ(a->version, GetParam().version);
    EXPECT_EQ(a->toneCurves.Count(), GetParam().curves);
    if (GetParam().firstCount >= 0) {
        EXPECT_EQ(a->toneCurves[0].Count(), GetParam().firstCount);
    }
}

// One curve and three curves are valid counts, and two is refused. The last case gets through a
// full first curve and then fails on the second one's count of 510, as a stored curve must have
// 511 entries.
INSTANTIATE_TEST_SUITE_P(
    Records, VLTxtAggReadErrors,
    ::testing::Values(ReadErrorCase{"VersionZero", [](BitStream& s) { s.PutSig32(0); },
                                    "VLTxtAgg::Read: Invalid version", 0, 3, 511},
                      ReadErrorCase{"VersionTwo", [](BitStream& s) { s.PutSig32(2); },
                                    "VLTxtAgg::Read: Version too new", 0, 3, 511},
                      ReadErrorCase{"TwoCurves",
                                    [](BitStream& s) {
                                        Head(s, 1);
                                        s.PutSig32(2);
                                    },
                                    "VLTxtAgg::Read: Bad number of tone curves", 1, 3, 511},
                      ReadErrorCase{"SecondCurveShort",
                                    [](BitStream& s) {
                                        Head(s, 1);
                                        s.PutSig32(3);
                                        s.PutSig32(511);
                                        for (int i = 0; i < 511; i++)
                                            s.PutFloat(float(i));
                                        s.PutSig32(510);
                                    },
                                    "VLTxtAgg::Read: Tone Curve data corrupt", 1, 3, 511}),
    [](const ::testing::TestParamInfo<ReadErrorCase>& i) { return i.param.name; });

// ---- The plug ----

// Two parts on one texture write two records; a part texture without an aggregate or with a curve
// the reader refuses writes none, and the count is the records written.
TEST(VLAgg, PlugWritesOnlyStorableRecordsAndReadsThemBack) {
    // The six parts cover the ways a part can lack a record: no texture, no aggregate, no curve,
    // or a curve of the wrong length.
    HeldFactory f(CreateVLPlugFactory());
    refptr<TxtInfo> shared(new TxtInfo), bare(new TxtInfo), odd(new TxtInfo), none(new TxtInfo);
    Filled(shared.get());
    VLTxtAgg* o = Filled(odd.get());
    TAry<float> c = Ramp(256, 1.0f);
    // A curve of 256 entries can be used for a tone table but not stored, because a record holds
    // curves of 511 entries.
    o->SetToneCurve(-1, c);
    VLTxtAgg::GetOrCreate(none.get()); // no curve
    auto obj = test::MakeUnitTriangle();
    for (TxtInfo* t : {shared.get(), bare.get(), shared.get(), odd.get(), none.get()})
        obj->parts.AddPart().SetTexture(t);
    obj->parts.AddPart();
    VLAgg::GetOrCreate(obj.get());
    // This counts the five parts with a texture, bare included, so it is not the number of
    // records, which is 2.
    EXPECT_EQ(VLAgg::NumVLAggs(obj.get()), 5);
    Bytes bytes = test::WriteHistFile({obj.get()}, {f.f});
    std::string all(bytes.begin(), bytes.end());
    size_t at = all.find(std::string("vlagg") + '\0');
    ASSERT_NE(at, std::string::npos);
    // Skips the tag with its closing zero (6 bytes) and the 4 bytes behind it. The plug's own data
    // starts here with the record count, low byte first.
    const size_t data = at + 6 + 4;
    EXPECT_EQ(bytes[data], 2); // two records

    auto back = test::ReadHistFile(bytes, {f.f});
    TxtInfo* t = back[0]->parts[0].GetTxt(TXT_TEXTURE);
    auto* got = static_cast<VLTxtAgg*>(t->GetAgg(VLTxtAgg::GetAggID()));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->focalLength, 700.0f);
    EXPECT_EQ(back[0]->parts[1].GetTxt(TXT_TEXTURE)->GetAgg(VLTxtAgg::GetAggID()), nullptr);
    EXPECT_EQ(back[0]->parts[3].GetTxt(TXT_TEXTURE)->GetAgg(VLTxtAgg::GetAggID()), nullptr);
    EXPECT_NE(back[0]->GetAgg(VLAgg::GetAggID()), nullptr);
    // Cuts 1, 98, 195, ... bytes off the end while at least one byte of the plug's data is left.
    // As 97 is one more than a multiple of 4, the cuts fall at each position within a 4-byte word.
    for (size_t n = 1; n + data < bytes.size(); n += 97)
        EXPECT_THROW(test::ReadHistFile(Bytes(bytes.begin(), bytes.end() - long(n)), {f.f}), ErrorX) << n;

    // A texture id the file does not hold.
    Bytes bad = bytes;
    // The count fills the first 4 bytes of the data, so this is the low byte of the first record's
    // texture id.
    bad[data + 4] = 0x7F;
    try {
        test::ReadHistFile(bad, {f.f});
        ADD_FAILURE() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_STREQ(e.what(), "Corrupted VLAgg data");
    }
}

// The shared texture sits on parts 0 and 2. Moving it once per part would shift it twice and put
// the reference point at x = 24, not at 4 + 10 = 14.
TEST(VLAgg, ApplyXFormMovesASharedTextureOnceAndCopyNeedsATexture) {
    refptr<TxtInfo> shared(new TxtInfo), bare(new TxtInfo);
    VLTxtAgg* a = Filled(shared.get());
    auto obj = test::MakeUnitTriangle();
    obj->parts.AddPart().SetTexture(shared.get());
    obj->parts.AddPart().SetTexture(bare.get());
    obj->parts.AddPart().SetTexture(shared.get());
    VLAgg::GetOrCreate(obj.get());
    CTransform x;
    x.trans = FVector(10, 0, 0);
    // The expected transform is worked out on a copy before ApplyXForm, which changes the
    // aggregate in place.
    CTransform expect = a->transform;
    expect.WorldTransform(x);
    obj->ApplyXForm(x);
    EXPECT_EQ(a->transform, expect);
    EXPECT_EQ(a->refPoint, FVector(14, 5, 6));
    // Moving the object must not create an aggregate on a texture that had none.
    EXPECT_EQ(bare->GetAgg(VLTxtAgg::GetAggID()), nullptr);
    // The unit transform changes nothing.
    a->ApplyXForm(CTransform());
    EXPECT_EQ(a->refPoint, FVector(14, 5, 6));

    auto to = test::MakeUnitTriangle();
    DuTriangCopyInfo info;
    VLAgg::GetOrCreate(obj.get())->Copy(info, obj.get(), to.get());
    EXPECT_NE(to->GetAgg(VLAgg::GetAggID()), nullptr);
    // The source does have a VLAgg here but no textured part, and Copy then leaves the target
    // without one.
    auto plain = test::MakeUnitTriangle(), to2 = test::MakeUnitTriangle();
    VLAgg::GetOrCreate(plain.get())->Copy(info, plain.get(), to2.get());
    EXPECT_EQ(to2->GetAgg(VLAgg::GetAggID()), nullptr);
}

// Cloning the texture must carry its aggregate along as a separate object.
TEST(VLTxtAgg, CloneCopiesEveryFieldDeeply) {
    refptr<TxtInfo> t(new TxtInfo);
    VLTxtAgg* a = Filled(t.get());
    refptr<TxtInfo> clone(t->Clone());
    auto* b = static_cast<VLTxtAgg*>(clone->GetAgg(VLTxtAgg::GetAggID()));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b, a);
    EXPECT_EQ(b->transform, a->transform);
    EXPECT_EQ(b->auxValue, a->auxValue);
    EXPECT_EQ(b->refPoint, a->refPoint);
    EXPECT_EQ(b->width, 640);
    // Changing the original after the clone shows whether the curve storage is shared: if it were,
    // the clone would read 99 too.
    a->toneCurves[0][3] = 99.0f;
    EXPECT_NE(b->toneCurves[0][3], 99.0f);
}

// ---- Tone curves ----

TEST(VLTxtAgg, ToneCurveChannels) {
    refptr<TxtInfo> t(new TxtInfo);
    VLTxtAgg* a = VLTxtAgg::GetOrCreate(t.get());
    IntensityTable<float> table;
    EXPECT_FALSE(a->GetToneCurve(0, table, 255)); // no curve
    TAry<float> one = Ramp(256, 2.0f);
    a->SetToneCurve(-1, one);
    IntensityTable<float> t0, t1, t2;
    EXPECT_TRUE(a->GetToneCurve(0, t0, 255));
    EXPECT_TRUE(a->GetToneCurve(1, t1, 255));
    EXPECT_TRUE(a->GetToneCurve(2, t2, 255));
    EXPECT_EQ(Items(t0.cToI), Items(t2.cToI));
    EXPECT_EQ(Items(t1.midpoints), Items(t2.midpoints));
    EXPECT_FALSE(a->GetToneCurve(3, table, 255));
    // Channel -1 has a meaning for SetToneCurve alone; asking for it gives false.
    EXPECT_FALSE(a->GetToneCurve(-1, table, 255));

    // SetToneCurve(1, c) on one curve: the old one, c, an empty one.
    TAry<float> c = Ramp(511, 1.0f);
    // Setting one channel turns the single shared curve into three. Channel 0 keeps the old curve,
    // and channel 2 does not inherit it but becomes empty.
    a->SetToneCurve(1, c);
    ASSERT_EQ(a->toneCurves.Count(), 3);
    EXPECT_EQ(Items(a->toneCurves[0]), Items(one));
    EXPECT_EQ(Items(a->toneCurves[1]), Items(c));
    EXPECT_EQ(a->toneCurves[2].Count(), 0);
    EXPECT_THROW(a->GetToneCurve(2, table, 255), ErrorX); // the empty third curve
    // Another channel changes nothing.
    a->SetToneCurve(5, one);
    a->SetToneCurve(-2, one);
    ASSERT_EQ(a->toneCurves.Count(), 3);
    EXPECT_EQ(Items(a->toneCurves[1]), Items(c));
}

// A 256-entry curve ending in 2.0: cToI halved, midpoints halfway between neighbours.
TEST(IntensityTable, TwoHundredFiftySixEntries) {
    TAry<float> c;
    for (int i = 0; i < 256; i++)
        c.Add(2.0f * float(i) / 255.0f);
    IntensityTable<float> t;
    t.Set_C_to_I(c, false);
    ASSERT_EQ(t.cToI.Count(), 256);
    ASSERT_EQ(t.midpoints.Count(), 255);
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(t.cToI[i], c[i] * (1.0f / 2.0f)) << i;
    // With 256 entries the curve has no values between codes, so the 255 midpoints are averages of
    // the scaled neighbours, one for each pair.
    for (int i = 0; i < 255; i++)
        EXPECT_EQ(t.midpoints[i], (t.cToI[i] + t.cToI[i + 1]) * 0.5f) << i;
}

// 511 entries are 256 codes and the 255 points between them. Even entries go to cToI, up to c[510]
// for code 255, and odd ones are taken as midpoints without averaging. The last value 4.0 gives
// the scale 0.25.
TEST(IntensityTable, FiveHundredElevenEntriesInterleave) {
    TAry<float> c = Ramp(511, 4.0f);
    IntensityTable<float> t;
    t.Set_C_to_I(c, false);
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(t.cToI[i], 0.25f * c[2 * i]);
    for (int i = 0; i < 255; i++)
        EXPECT_EQ(t.midpoints[i], 0.25f * c[2 * i + 1]);
}

// maxVal 255 and the curve 0, 1, ..., 255: boundary c is 255 (c + 0.5) / 255 truncated to c, so
// intensity k < 255 gets code k + 1 and 255 gets 255.
TEST(IntensityTable, LookupAsStated) {
    TAry<float> c;
    for (int i = 0; i < 256; i++)
        c.Add(float(i));
    IntensityTable<float> t;
    t.Set_C_to_I(c, false);
    // Builds the reverse table with maxVal + 1 entries, here 256. Intensity 0 is not below
    // boundary 0, which truncates from 0.5 to 0, so it already gets code 1.
    t.SetMaxVal(255, true);
    ASSERT_EQ(t.iToC.Count(), 256);
    for (int k = 0; k < 255; k++)
        EXPECT_EQ(int(t.iToC[k]), k + 1) << k;
    // There is no code above 255, so the largest intensity stays at 255 instead of following the k
    // + 1 pattern.
    EXPECT_EQ(int(t.iToC[255]), 255);
}

struct TableError {
    std::string name;
    std::vector<float> curve;
    std::string text;
};

class IntensityTableErrors : public ::testing::TestWithParam<TableError> {};

// A refused curve must leave cToI empty, so the table is not left half filled.
TEST_P(IntensityTableErrors, Texts) {
    TAry<float> c;
    for (float f : GetParam().curve)
        c.Add(f);
    IntensityTable<float> t;
    try {
        t.Set_C_to_I(c, true);
        ADD_FAILURE() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().text);
    }
    EXPECT_EQ(t.cToI.Count(), 0);
}

// The order of the checks matters for the text. The decreasing curve also has a wrong size, yet it
// gets the monotonic error, so that check comes first. The equal neighbours 1, 1 in the last case
// pass it and reach the size check.
INSTANTIATE_TEST_SUITE_P(
    Curves, IntensityTableErrors,
    ::testing::Values(TableError{"Empty", {}, "IntensityTable::Set_C_to_I: Input table is empty"},
                      TableError{"Decreasing",
                                 {0.0f, 2.0f, 1.0f},
                                 "IntensityTable::Set_C_to_I: Table must be monotonic (increasing)"},
                      TableError{"WrongSize",
                                 {0.0f, 1.0f, 1.0f},
                                 "IntensityTable::Set_C_to_I: Table must have size 256 or 511"}),
    [](const ::testing::TestParamInfo<TableError>& i) { return i.param.name; });

struct MaxCase {
    std::string name;
    int value;
    bool ok;
};

class IntensityTableMaxVal : public ::testing::TestWithParam<MaxCase> {};

// For an accepted value the table has one entry for each intensity from 0 to maxVal, and the
// largest one maps to code 255. The curve is set first because the lookup is made from it.
TEST_P(IntensityTableMaxVal, Bounds) {
    IntensityTable<float> t;
    TAry<float> c = Ramp(256, 1.0f);
    t.Set_C_to_I(c, false);
    if (GetParam().ok) {
        t.SetMaxVal(GetParam().value, true);
        EXPECT_EQ(t.maxVal, GetParam().value);
        EXPECT_EQ(t.iToC.Count(), GetParam().value + 1);
        EXPECT_EQ(int(t.iToC[GetParam().value]), 255);
    } else {
        try {
            t.SetMaxVal(GetParam().value, true);
            ADD_FAILURE() << "no error";
        } catch (const ErrorX& e) {
            EXPECT_STREQ(e.what(), "IntensityTable::SetMaxVal: parameter out of range");
        }
    }
}

// The cases stand on both sides of each limit: 0 and 1000000 are refused, 1 and 999999 accepted.
// The smallest table thus has 2 entries, the largest 1000000.
INSTANTIATE_TEST_SUITE_P(Values, IntensityTableMaxVal,
                         ::testing::Values(MaxCase{"Zero", 0, false}, MaxCase{"Million", 1000000, false},
                                           MaxCase{"One", 1, true}, MaxCase{"Largest", 999999, true}),
                         [](const ::testing::TestParamInfo<MaxCase>& i) { return i.param.name; });

} // namespace
} // namespace zel
