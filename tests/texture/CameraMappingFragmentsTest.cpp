// CameraMapping as fragments: frozen bytes of what our writer produces, round trips of every field,
// hand-built fragments of the four stored classes and of the pin versions, writing back as
// "CamMap", truncated streams, and the four registrations.

#include "texture/CameraMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "platform/core/ErrorX.h"

namespace zel {
namespace {

// Bytes as FORMAT.md lays them out, built without a BitStream: little-endian 32-bit words, floats
// as their bits, strings as a byte count and the bytes.
struct Bytes {
    std::vector<uint8_t> b;
    // The low byte goes first on whatever machine runs the test: 640 is 0x280 and becomes 80 02 00
    // 00. Like the other builders it returns the object itself, so that a fragment reads as one
    // chain of calls.
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
    // memcpy takes the float's bits without a conversion of the value, so 1.5 goes out as the word
    // 0x3FC00000.
    Bytes& F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    // The count leaves out the terminating zero, which is not written either: "CamMap" takes 4 + 6
    // = 10 bytes.
    Bytes& Str(const char* s) {
        U32(uint32_t(std::strlen(s)));
        b.insert(b.end(), s, s + std::strlen(s));
        return *this;
    }
    // `o` must be another object, since a vector cannot insert a range of its own elements.
    Bytes& Append(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    // A fragment's length stands in the stream in bits, not bytes.
    std::size_t Bits() const { return b.size() * 8; }
};

std::vector<uint8_t> BytesOf(const BitStream& s) {
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetByteCount());
}

// The "CamMap" fields of a known mapping: aspectRoot 1.5, fovTan 0.25, window (0.25, 0.125, 1.25,
// 0.5), 640 x 480, quaternion (0.5, -0.5, 0.25, 0.625), translation (1, -2, 0.5), scale 2.
Bytes KnownCamMapFields() {
    // These values are exact in single precision, so the tests can compare them with EXPECT_EQ
    // after a trip through the stream. The block is 16 words, 64 bytes or 512 bits.
    Bytes d;
    d.F32(1.5f).F32(0.25f).F32(0.25f).F32(0.125f).F32(1.25f).F32(0.5f).I32(640).I32(480);
    d.F32(0.5f).F32(-0.5f).F32(0.25f).F32(0.625f).F32(1).F32(-2).F32(0.5f).F32(2);
    return d;
}

// Hands a fragment to a mapping; answers whether it took it.
bool Feed(CameraMapping& m, const char* name, const Bytes& data) {
    // The record points at a stream that lives just for this call, so Read has to take what it
    // wants before it returns.
    BitStream s(data.b.data(), data.b.size());
    FragmentRecord r{cstring(name), &s};
    return m.Read(r);
}

// The fields come in through Read and not through the setters, so they hold exactly the numbers of
// KnownCamMapFields, with no rounding from an angle or a crop.
std::unique_ptr<CameraMapping> KnownMapping() {
    auto m = std::make_unique<CameraMapping>();
    EXPECT_TRUE(Feed(*m, "CamMap", KnownCamMapFields()));
    return m;
}

// CastTo answers a void pointer, so the cast is right for this id alone. The reference is to the
// mapping's own array: what a test adds here is what WriteDataType and Compare see.
TAry<Pin>& PinsOf(CameraMapping& m) {
    return *static_cast<TAry<Pin>*>(m.CastTo(&IID_CameraMappingPins));
}

// Reads one whole object from the start of the stream and hands it to the caller. The kind is
// checked through CastTo before the downcast; an object of another kind is freed here and the
// answer is null, so callers assert on the result before they use it.
std::unique_ptr<CameraMapping> ReadBack(BitStream& s) {
    s.SetBitPos(0);
    std::unique_ptr<WithFragments> read(ReadDataType(s));
    // Bits left over would mean that the reader and the layout disagree on a length, even if the
    // fields came out right.
    EXPECT_EQ(s.GetBitPos(), s.GetBitCount());
    if (!read || !read->CastTo(IID_ICameraMapping)) return nullptr;
    return std::unique_ptr<CameraMapping>(static_cast<CameraMapping*>(read.release()));
}

// The comparison is exact because the stream carries the bits of each float. Pins and the stored
// class are left out, so tests that care about them check them separately.
void ExpectSameFields(CameraMapping& a, CameraMapping& b) {
    EXPECT_EQ(a.GetAspectRoot(), b.GetAspectRoot());
    EXPECT_EQ(a.GetFovTan(), b.GetFovTan());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(a.GetWindow()[i], b.GetWindow()[i]) << i;
    EXPECT_EQ(a.GetImageSize(), b.GetImageSize());
    EXPECT_EQ(*a.GetTransform(), *b.GetTransform());
}

// ---- Frozen bytes ----

TEST(CameraMappingFragments, WithoutPinsOnlyCamMapIsWritten) {
    auto m = KnownMapping();
    BitStream s;
    WriteDataType(s, m.get());
    Bytes expected;
    expected.U32(1).Str("CamMap").U32(1); // an object of the class "CamMap", one fragment
    expected.Str("CamMap").U32(16 * 32).Append(KnownCamMapFields()); // 16 fields of 32 bits
    EXPECT_EQ(BytesOf(s), expected.b);
}

TEST(CameraMappingFragments, WithPinsThreeWithPinsFollows) {
    auto m = KnownMapping();
    // The initialiser's order is x, y, z, u, v, id, weight, while the stream has u, v, x, y, z,
    // weight. The ids 9 and -1 therefore appear nowhere in the expected bytes.
    PinsOf(*m).Add(Pin{1, 2, 3, 0.25f, 0.75f, 9, 0.5f});
    PinsOf(*m).Add(Pin{-4, 5, -6, 1, 0, -1, 1});
    BitStream s;
    WriteDataType(s, m.get());
    Bytes pins;
    // One count word and six floats for each pin: 32 + 2 * 6 * 32 = 416 bits for the fragment's
    // length.
    pins.I32(2);
    pins.F32(0.25f).F32(0.75f).F32(1).F32(2).F32(3).F32(0.5f); // u, v, x, y, z, weight
    pins.F32(1).F32(0).F32(-4).F32(5).F32(-6).F32(1);
    Bytes expected;
    expected.U32(1).Str("CamMap").U32(2);
    expected.Str("CamMap").U32(16 * 32).Append(KnownCamMapFields());
    expected.Str("3.WithPins").U32(uint32_t(pins.Bits())).Append(pins);
    EXPECT_EQ(BytesOf(s), expected.b);
}

// ---- Round trips ----

TEST(CameraMappingFragments, EveryFieldRoundTrips) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> any(-100, 100);
    // `round` is also the number of pins, so the first round covers a mapping without a pin
    // fragment and the last one 19 pins.
    for (int round = 0; round < 20; round++) {
        // The + 1 keeps both sides between 1 and 3000, so no image is empty. The order in which
        // function arguments draw from the generator is unspecified in C++, so the numbers may
        // differ between compilers; that does no harm, as the checks compare with `m` itself.
        objptr<ICameraMapping> made =
            CreateCameraMapping(IPoint(int(rng() % 3000) + 1, int(rng() % 3000) + 1));
        CameraMapping& m = *static_cast<CameraMapping*>(made.get());
        m.SetFieldOfView(any(rng));
        CTransform t;
        t.scale = any(rng);
        t.rot = CRotation(any(rng), any(rng), any(rng), any(rng)); // any four floats are kept
        t.trans = FVector(any(rng), any(rng), any(rng));
        m.SetTransform(t);
        m.Crop(m.GetImageSize(), {1, 2}, m.GetImageSize());
        for (int i = 0; i < round; i++)
            PinsOf(m).Add(Pin{any(rng), any(rng), any(rng), any(rng), any(rng), int(i), any(rng)});
        BitStream s;
        WriteDataType(s, &m);
        std::unique_ptr<CameraMapping> back = ReadBack(s);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetStoredClass(), CameraMappingClass::CamMap);
        ExpectSameFields(*back, m);
        // The loop below indexes both arrays up to `round`, so a wrong count has to end the test
        // here.
        ASSERT_EQ(back->GetPins().Count(), round);
        for (int i = 0; i < round; i++) {
            const Pin &a = back->GetPins()[i], &b = m.GetPins()[i];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
            EXPECT_EQ(a.u, b.u);
            EXPECT_EQ(a.v, b.v);
            EXPECT_EQ(a.weight, b.weight);
            EXPECT_EQ(a.id, -1); // ids are not stored
        }
        // This holds although the ids differ (-1 against i), because Compare does not look at ids.
        EXPECT_TRUE(back->Compare(&m));
    }
}

// ---- Hand-built fragments ----

struct ReadCase {
    // One fragment offered to a mapping of one stored class. `data` is a function, so the bytes
    // are built when the test runs; `taken` is the answer expected from Read, and `check` may be
    // null when there is nothing to look at.
    const char* name;
    CameraMappingClass storedClass;
    const char* fragment;
    std::function<Bytes()> data;
    bool taken;
    std::function<void(CameraMapping&)> check; // run when taken
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadFragments : public ::testing::TestWithParam<ReadCase> {};

// Read must answer false, and not throw, for a fragment its class does not know or a pin count it
// does not accept. A refused fragment must also leave the mapping as it was constructed, with
// aspectRoot 0 and no pins.
TEST_P(ReadFragments, TakeWhatTheirClassReads) {
    const ReadCase& c = GetParam();
    CameraMapping m(c.storedClass);
    EXPECT_EQ(Feed(m, c.fragment, c.data()), c.taken);
    if (c.taken && c.check) c.check(m);
    if (!c.taken) {
        EXPECT_EQ(m.GetAspectRoot(), 0.0f);
        EXPECT_TRUE(m.GetPins().EmptyQ());
    }
}

// The older parameter block: quaternion (0.5, -0.5, 0.25, 0.625), translation (7, 8, 9), scale 3.
Bytes OlderBlock() {
    // The order is that of the last eight "CamMap" words; what differs is how the reader treats
    // the rotation. The translation (7, 8, 9) is unlike that of KnownCamMapFields, so a mix-up of
    // the two blocks shows.
    Bytes d;
    d.F32(0.5f).F32(-0.5f).F32(0.25f).F32(0.625f).F32(7).F32(8).F32(9).F32(3);
    return d;
}

void ExpectKnownFrame(CameraMapping& m) {
    EXPECT_EQ(m.GetAspectRoot(), 1.5f);
    EXPECT_EQ(m.GetFovTan(), 0.25f);
    const float w[4] = {0.25f, 0.125f, 1.25f, 0.5f};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(m.GetWindow()[i], w[i]);
    EXPECT_EQ(m.GetImageSize(), IPoint(640, 480));
}

// The older block's rotation comes back with x, y and z negated.
void ExpectOlderParameters(CameraMapping& m) {
    EXPECT_EQ(m.GetTransform()->rot, CRotation(-0.5f, 0.5f, -0.25f, 0.625f));
    EXPECT_EQ(m.GetTransform()->trans, FVector(7, 8, 9));
    EXPECT_EQ(m.GetTransform()->scale, 3.0f);
}

// This has the same 16 words in length as KnownCamMapFields, so a length cannot tell the two
// layouts apart. Under the name "CamMap" it is the mapping's stored class that decides whether the
// rotation gets its signs changed.
Bytes CameraMapFields() {
    Bytes d;
    d.F32(1.5f).F32(0.25f).F32(0.25f).F32(0.125f).F32(1.25f).F32(0.5f).I32(640).I32(480);
    return d.Append(OlderBlock());
}

// A "Projective1" fragment: focal 500, a skipped word, the image (w x h) at (xo, yo) in a frame of
// 401 x 300 pixels.
Bytes Projective1(int32_t w, int32_t h, int32_t xo, int32_t yo) {
    Bytes d;
    // The skipped word has a pattern that would stand out in a field if the reader were off by one
    // word. The frame width 401 is odd, so halving it as an integer (200) or as a float (200.5)
    // gives different results.
    d.F32(500).U32(0xDEADBEEF).I32(w).I32(h).I32(401).I32(300).I32(xo).I32(yo);
    return d.Append(OlderBlock());
}

// The factor from pixels to frame units that gives the frame the area 1: 401 x 300 pixels become
// about 1.156 x 0.865. The checks compare exactly, so a rearranged formula that rounds differently
// could make them fail.
float Projective1Scale() {
    return std::sqrt(1.0f / float(401 * 300));
}

// The oldest pin layout: a count, then just u and v for each pin.
Bytes PinsV0() {
    Bytes d;
    d.I32(2).F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f);
    return d;
}

void ExpectPinsV0(CameraMapping& m) {
    ASSERT_EQ(m.GetPins().Count(), 2);
    // The second pin is checked because it also shows that the reader steps by two floats. What
    // the layout lacks gets a default: the point (0, 0, 0), weight 1 and id -1.
    const Pin& p = m.GetPins()[1];
    EXPECT_EQ(p.u, 0.75f);
    EXPECT_EQ(p.v, 1.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.weight, 1.0f);
    EXPECT_EQ(p.id, -1);
}

// This layout adds the object point x, y, z but has no weight, so the pin reads back with weight
// 1.
Bytes PinsV1() {
    Bytes d;
    d.I32(1).F32(0.25f).F32(0.5f).F32(1).F32(2).F32(3);
    return d;
}

// The newest layout, with the weight last. A count of 0 leaves a fragment of the count word alone,
// which Read refuses.
Bytes PinsV2(int32_t count) {
    Bytes d;
    d.I32(count);
    for (int i = 0; i < count; i++)
        d.F32(0.25f).F32(0.5f).F32(1).F32(2).F32(3).F32(0.125f);
    return d;
}

void ExpectPinPoint(CameraMapping& m, float weight) {
    ASSERT_EQ(m.GetPins().Count(), 1);
    const Pin& p = m.GetPins()[0];
    EXPECT_EQ(p.u, 0.25f);
    EXPECT_EQ(p.v, 0.5f);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_EQ(p.weight, weight);
    EXPECT_EQ(p.id, -1);
}

using C = CameraMappingClass;

// The last argument turns each case's name into the test's name, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fragments, ReadFragments,
    ::testing::Values(
        ReadCase{"CamMapAsWritten", C::CamMap, "CamMap", &KnownCamMapFields, true,
                 [](CameraMapping& m) {
                     ExpectKnownFrame(m);
                     EXPECT_EQ(m.GetTransform()->rot, CRotation(0.5f, -0.5f, 0.25f, 0.625f));
                     EXPECT_EQ(m.GetTransform()->trans, FVector(1, -2, 0.5f));
                     EXPECT_EQ(m.GetTransform()->scale, 2.0f);
                 }},
        ReadCase{"CameraMapClassReadsCamMapWithTheOlderBlock", C::CameraMap, "CamMap", &CameraMapFields, true,
                 [](CameraMapping& m) {
                     ExpectKnownFrame(m);
                     ExpectOlderParameters(m);
                 }},
        ReadCase{"CameraMap", C::CameraMap, "CameraMap", &CameraMapFields, true,
                 [](CameraMapping& m) {
                     ExpectKnownFrame(m);
                     ExpectOlderParameters(m);
                 }},
        ReadCase{"CameraMapNotReadByCamMap", C::CamMap, "CameraMap", &CameraMapFields, false, nullptr},
        ReadCase{"Projective1", C::Projective1, "Projective1", [] { return Projective1(300, 200, 50, 10); },
                 true,
                 [](CameraMapping& m) {
                     const float s = Projective1Scale();
                     EXPECT_EQ(m.GetAspectRoot(), 401.0f * s);
                     EXPECT_EQ(m.GetWindow()[0], 50.0f * s);
                     EXPECT_EQ(m.GetWindow()[1], 10.0f * s);
                     // Right and bottom are offset plus size: 50 + 300 = 350 and 10 + 200 = 210
                     // pixels, then scaled.
                     EXPECT_EQ(m.GetWindow()[2], 350.0f * s);
                     EXPECT_EQ(m.GetWindow()[3], 210.0f * s);
                     EXPECT_EQ(m.GetImageSize(), IPoint(300, 200));
                     EXPECT_EQ(m.GetFovTan(), 200.0f / 500.0f); // 401 / 2 halved as an integer
                     ExpectOlderParameters(m);
                 }},
        ReadCase{"Projective1ClampsIntoTheFrame", C::Projective1, "Projective1",
                 [] { return Projective1(500, 400, -20, -5); }, true,
                 [](CameraMapping& m) {
                     // The image would span -20 to 480 across and -5 to 395 down, beyond the frame
                     // of 401 x 300 on all four sides, so the window becomes the whole frame. Its
                     // height 300 * s equals 1 / ar, since the area is 1.
                     const float s = Projective1Scale(), ar = 401.0f * s;
                     EXPECT_EQ(m.GetWindow()[0], 0.0f);
                     EXPECT_EQ(m.GetWindow()[1], 0.0f);
                     EXPECT_EQ(m.GetWindow()[2], ar);
                     EXPECT_EQ(m.GetWindow()[3], 1.0f / ar);
                 }},
        ReadCase{"Projective", C::Projective, "Projective",
                 [] {
                     Bytes d;
                     // This layout gives fovTan directly and has no frame or image size, so those
                     // fields stay 0. The word after it shows up in none of the checked fields.
                     d.F32(0.3f).U32(7);
                     return d.Append(OlderBlock());
                 },
                 true,
                 [](CameraMapping& m) {
                     EXPECT_EQ(m.GetFovTan(), 0.3f);
                     EXPECT_EQ(m.GetAspectRoot(), 0.0f);
                     for (int i = 0; i < 4; i++)
                         EXPECT_EQ(m.GetWindow()[i], 0.0f);
                     EXPECT_EQ(m.GetImageSize(), IPoint(0, 0));
                     EXPECT_FALSE(m.SameSizeQ({640, 480})); // size 0 fits no real image
                     ExpectOlderParameters(m);
                 }},
        ReadCase{"ProjectiveNotReadByProjective1", C::Projective1, "Projective", &OlderBlock, false, nullptr},
        ReadCase{"Projective1NotReadByCamMap", C::CamMap, "Projective1",
                 [] { return Projective1(300, 200, 0, 0); }, false, nullptr},
        ReadCase{"WithPins", C::CamMap, "WithPins", &PinsV0, true, &ExpectPinsV0},
        ReadCase{"WithPins2UnderCameraMap", C::CameraMap, "WithPins2", &PinsV1, true,
                 [](CameraMapping& m) { ExpectPinPoint(m, 1.0f); }},
        ReadCase{"ThreeWithPins", C::CamMap, "3.WithPins", [] { return PinsV2(1); }, true,
                 [](CameraMapping& m) { ExpectPinPoint(m, 0.125f); }},
        ReadCase{"PinCountZero", C::CamMap, "3.WithPins", [] { return PinsV2(0); }, false, nullptr},
        ReadCase{"PinCountNegative", C::CameraMap, "WithPins", [] { return Bytes().I32(-3); }, false,
                 nullptr},
        ReadCase{"PinsNotReadByProjective1", C::Projective1, "3.WithPins", [] { return PinsV2(1); }, false,
                 nullptr},
        ReadCase{"PinsNotReadByProjective", C::Projective, "WithPins", &PinsV0, false, nullptr},
        ReadCase{"UnknownName", C::CamMap, "CamMap2", &KnownCamMapFields, false, nullptr}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST(CameraMappingFragments, AFragmentThatEndsEarlyRaisesErrorX) {
    CameraMapping m;
    Bytes fields = KnownCamMapFields();
    // One byte short: 63 of 64, so the last float is cut. A known name with missing data raises an
    // error, unlike an unknown name, which is just refused.
    fields.b.resize(fields.b.size() - 1);
    EXPECT_THROW(Feed(m, "CamMap", fields), ErrorX);
    CameraMapping pins;
    EXPECT_THROW(Feed(pins, "3.WithPins", Bytes().I32(1000000)), ErrorX); // pins arrive one by one
}

// An older mapping read from a stream writes itself back as "CamMap", which reads as "CamMap".
TEST(CameraMappingFragments, OlderMappingsAreWrittenBackAsCamMap) {
    // The stream's header by hand: the word 1 for an object, its class name, then the number of
    // fragments. Each fragment follows as name, length in bits and data.
    Bytes stream;
    stream.U32(1).Str("Projective1").U32(1);
    Bytes data = Projective1(300, 200, 50, 10);
    stream.Str("Projective1").U32(uint32_t(data.Bits())).Append(data);
    BitStream in(stream.b.data(), stream.b.size());
    std::unique_ptr<CameraMapping> older = ReadBack(in);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->GetStoredClass(), CameraMappingClass::Projective1);

    BitStream out;
    WriteDataType(out, older.get());
    // The header is read by hand to see the names themselves; ReadBack then rewinds and reads the
    // object from the start again.
    out.SetBitPos(0);
    EXPECT_EQ(out.Get32(), 1u);
    EXPECT_EQ(out.GetString(), "CamMap");
    EXPECT_EQ(out.Get32(), 1u);
    EXPECT_EQ(out.GetString(), "CamMap");
    std::unique_ptr<CameraMapping> back = ReadBack(out);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStoredClass(), CameraMappingClass::CamMap);
    ExpectSameFields(*back, *older); // the rotation is not inverted a second time
    EXPECT_TRUE(back->Compare(older.get()));
}

TEST(CameraMappingFragments, EveryTruncatedPrefixRaisesErrorX) {
    auto m = KnownMapping();
    PinsOf(*m).Add(Pin{1, 2, 3, 0.25f, 0.75f, 9, 0.5f});
    BitStream full;
    WriteDataType(full, m.get());
    // `k` stops one byte short of the full stream. With one pin that stream has 142 bytes, and the
    // cut at 96 falls exactly between the two fragments; it must fail too, because the fragment
    // count has already promised a second one.
    for (std::size_t k = 0; k < full.GetByteCount(); k++) {
        BitStream in(full.GetData(), k);
        // The delete frees the object if a prefix is read without an error, so a failing case does
        // not leak.
        EXPECT_THROW(delete ReadDataType(in), ErrorX) << k;
    }
}

struct ClassCase {
    const char* name;
    CameraMappingClass storedClass;
};

void PrintTo(const ClassCase& c, std::ostream* os) {
    *os << c.name;
}

class Registrations : public ::testing::TestWithParam<ClassCase> {};

// Each name registered at load makes a camera mapping of that stored class, named "CamMap".
TEST_P(Registrations, ArrivedAtLoad) {
    std::unique_ptr<WithFragments> made(GetWithFragmentsFactory().Create(GetParam().name));
    ASSERT_NE(made, nullptr);
    // The void pointer from CastTo must first become the interface it was asked for; the step down
    // to CameraMapping comes afterwards. Casting it straight to the class could give a wrong
    // address, as the class has more than one base.
    auto* m = static_cast<ICameraMapping*>(made->CastTo(IID_ICameraMapping));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(static_cast<CameraMapping*>(m)->GetStoredClass(), GetParam().storedClass);
    // The name found for writing is "CamMap" whatever the stored class, which is why older
    // mappings change their class when they are written and read again.
    EXPECT_STREQ(GetWithFragmentsFactory().FindName(*made), "CamMap");
    EXPECT_STREQ(m->GetName(), "Camera Mapping");
}

INSTANTIATE_TEST_SUITE_P(
    Classes, Registrations,
    ::testing::Values(ClassCase{"CamMap", C::CamMap}, ClassCase{"CameraMap", C::CameraMap},
                      ClassCase{"Projective1", C::Projective1}, ClassCase{"Projective", C::Projective}),
    [](const ::testing::TestParamInfo<ClassCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace zel
