// Object and view channel registries: constants, allocation by name, exhaustion, printing, names,
// freeing, and the lock.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/ObjChannels.h"
#include "framework/ViewChannels.h"
#include "platform/core/Subsystem.h"
#include "platform/core/TestHooks.h"
#include "platform/core/Warnings.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

// The 26 predefined names as the system states them, in bit order.
const char* const kNames[26] = {"Transform",
                                "Topology",
                                "Surface Properties",
                                "Geometry",
                                "Materials",
                                "Material ID",
                                "Normals",
                                "Texture Mapping",
                                "Texture Coords",
                                "Select",
                                "Texture Select",
                                "Resolution",
                                "Replace",
                                "Texture Params",
                                "Texture Pixels",
                                "Texture Pointers",
                                "Decoration",
                                "Parts Names",
                                "Colors",
                                "Obj Parts",
                                "KST3 ID (Part)",
                                "KST3 ID (Texture)",
                                "KST3 ID (Object)",
                                "Object Extents",
                                "Compression Options",
                                "Image Name"};

// The 1 is widened before the shift, since shifting a plain int by 32 or more is undefined. Valid
// for n from 0 to 63.
uint64_t Bit(int n) {
    return uint64_t(1) << n;
}

std::string Printed(const ChannelsBase& reg, uint64_t mask) {
    cstring s;
    reg.Print(s, mask);
    return s.str();
}

// ASSERT needs a void function and leaves just this helper, not the calling test. Each constant
// case calls it, so the subsystem's initialize step has to bear being run repeatedly in one
// process.
void InitObjChannelsSubsystem() {
    Subsystem* s = GetSubsystemManager().Find("Object Channels Subsystem");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->CallInitialize());
}

// A fresh object registry named as the subsystem names it, and a clean warning list.
class ObjRegistryTest : public ::testing::Test {
protected:
    // Declared before the registry, so the reset is in place when the registry is built and is
    // undone after the registry is gone.
    test::ScopedTestReset reset_;
    // The 26 predefined bits are marked as used but carry no names yet; a test that needs the
    // names calls NamePredefinedObjChannels itself.
    ChannelsMT<ObjMask> reg{OBJ_PREDEFINED};
};

struct ConstantCase {
    ObjMask mask;
    int bit;
};

void PrintTo(const ConstantCase& c, std::ostream* os) {
    *os << "bit " << c.bit;
}

class ObjChannelConstantTest : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ObjChannelConstantTest, IsItsBitAndCarriesItsNameAfterInitialize) {
    InitObjChannelsSubsystem();
    ConstantCase c = GetParam();
    // Three views of one channel must agree: the constant, the bit's name and the lookup by name.
    // For OBJ_GEOMETRY that is bit 3, value 8 and kNames[3], "Geometry".
    EXPECT_EQ(c.mask.Value(), Bit(c.bit));
    EXPECT_STREQ(GetObjChannels().GetChannelName(c.mask.Value()), kNames[c.bit]);
    EXPECT_EQ(GetObjChannels().Alloc(kNames[c.bit]), c.mask) << "a predefined name allocates nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Predefined, ObjChannelConstantTest,
    ::testing::Values(ConstantCase{OBJ_TRANSFORM, 0}, ConstantCase{OBJ_TOPOLOGY, 1},
                      ConstantCase{OBJ_SURFACE_PROPERTIES, 2}, ConstantCase{OBJ_GEOMETRY, 3},
                      ConstantCase{OBJ_MATERIALS, 4}, ConstantCase{OBJ_MATERIAL_ID, 5},
                      ConstantCase{OBJ_NORMALS, 6}, ConstantCase{OBJ_TEXTURE_MAPPING, 7},
                      ConstantCase{OBJ_TEXTURE_COORDS, 8}, ConstantCase{OBJ_SELECT, 9},
                      ConstantCase{OBJ_TEXTURE_SELECT, 10}, ConstantCase{OBJ_RESOLUTION, 11},
                      ConstantCase{OBJ_REPLACE, 12}, ConstantCase{OBJ_TEXTURE_PARAMS, 13},
                      ConstantCase{OBJ_TEXTURE_PIXELS, 14}, ConstantCase{OBJ_TEXTURE_POINTERS, 15},
                      ConstantCase{OBJ_DECORATION, 16}, ConstantCase{OBJ_PARTS_NAMES, 17},
                      ConstantCase{OBJ_COLORS, 18}, ConstantCase{OBJ_OBJ_PARTS, 19},
                      ConstantCase{OBJ_KST3_ID_PART, 20}, ConstantCase{OBJ_KST3_ID_TEXTURE, 21},
                      ConstantCase{OBJ_KST3_ID_OBJECT, 22}, ConstantCase{OBJ_OBJECT_EXTENTS, 23},
                      ConstantCase{OBJ_COMPRESSION_OPTIONS, 24}, ConstantCase{OBJ_IMAGE_NAME, 25}),
    zel::test::PrintedName());

TEST(ObjChannelCombinations, AreTheUnionsOfTheirChannels) {
    // Built bit by bit from 0 to 25, which gives 0x3FFFFFF, so the predefined mask has no gap and
    // nothing above bit 25.
    ObjMask predefined = OBJ_NONE;
    for (int b = 0; b < 26; ++b)
        predefined |= ObjMask(Bit(b));
    EXPECT_EQ(OBJ_PREDEFINED, predefined);
    EXPECT_EQ(OBJ_NONE.Value(), 0u);
    // OBJ_ALL leaves out one bit, 23, and is therefore not the mask with all bits set. Printing
    // tells the two apart.
    EXPECT_EQ(OBJ_ALL, ~OBJ_OBJECT_EXTENTS);
    EXPECT_EQ(OBJ_KST3_IDS, OBJ_KST3_ID_PART | OBJ_KST3_ID_TEXTURE | OBJ_KST3_ID_OBJECT);
    ObjMask partData = OBJ_MATERIALS | OBJ_TEXTURE_MAPPING | OBJ_TEXTURE_POINTERS | OBJ_PARTS_NAMES |
                       OBJ_OBJ_PARTS | OBJ_KST3_ID_PART;
    EXPECT_EQ(OBJ_PART_DATA, partData);
    // Texture data contains all of the part data and adds five channels, so a change to the part
    // data mask has to carry over here.
    EXPECT_EQ(OBJ_TEXTURE_DATA, partData | OBJ_TEXTURE_COORDS | OBJ_TEXTURE_SELECT | OBJ_TEXTURE_PARAMS |
                                    OBJ_TEXTURE_PIXELS | OBJ_IMAGE_NAME);
    EXPECT_EQ(GetTopologyChannel(), OBJ_TOPOLOGY | OBJ_GEOMETRY | OBJ_MATERIALS | OBJ_MATERIAL_ID |
                                        OBJ_NORMALS | OBJ_TEXTURE_COORDS | OBJ_COLORS);
}

TEST_F(ObjRegistryTest, AllocationByNameIsStableAndStaysOutOfThePredefinedBits) {
    ObjMask a = reg.Alloc("Alpha");
    ASSERT_NE(a, OBJ_NONE);
    // Bits reserved when the registry was built are not handed out, even though none of them has a
    // name yet in this test.
    EXPECT_EQ(a & OBJ_PREDEFINED, OBJ_NONE);
    EXPECT_EQ(__builtin_popcountll(a.Value()), 1);
    // The same text through another pointer finds the same bit.
    std::string copy = "Alpha";
    EXPECT_EQ(reg.Alloc(copy.c_str()), a);
    EXPECT_EQ(reg.FindChannel("Alpha"), a.Value());
    ObjMask b = reg.Alloc("Beta");
    EXPECT_NE(b, a);
    EXPECT_EQ(reg.FindChannel("alpha"), 0u) << "names compare case-sensitively";
    EXPECT_EQ(reg.FindChannel(nullptr), 0u);
    EXPECT_TRUE(GetWarnings().empty());
}

TEST_F(ObjRegistryTest, NullNameAllocatesANamelessBitEachTime) {
    // A null name is not looked up, so two calls cannot find each other's bit and each uses up a
    // new one. Such a bit prints as "Unknown".
    ObjMask a = reg.Alloc(nullptr);
    ObjMask b = reg.Alloc(nullptr);
    ASSERT_NE(a, OBJ_NONE);
    ASSERT_NE(b, OBJ_NONE);
    EXPECT_NE(a, b);
    EXPECT_EQ(Printed(reg, a.Value()), "{Unknown}");
}

TEST_F(ObjRegistryTest, PredefinedTextAllocatedBeforeNamingGetsABitOfItsOwn) {
    // Bit 9 is reserved but still nameless here, so the lookup of "Select" fails and the allocator
    // takes a free bit above the predefined ones.
    ObjMask early = reg.Alloc("Select");
    EXPECT_EQ(early & OBJ_PREDEFINED, OBJ_NONE);
    // Now bit 9 carries "Select" as well. A search by name goes from the lowest bit up, so later
    // calls get OBJ_SELECT, while the early bit stays in use under the same text.
    NamePredefinedObjChannels(reg);
    // Both bits carry the text; the lower one is found first.
    EXPECT_STREQ(reg.GetChannelName(early.Value()), "Select");
    EXPECT_EQ(reg.FindChannel("Select"), OBJ_SELECT.Value());
    EXPECT_EQ(reg.Alloc("Select"), OBJ_SELECT);
}

TEST_F(ObjRegistryTest, ExhaustionWarnsWithTheNameAndChangesNothing) {
    std::vector<std::string> names;
    names.reserve(64);
    // Bits 0 to 25 are reserved already, so 38 names for 26 to 63 fill the 64-bit mask exactly and
    // the next request must fail.
    for (int i = 26; i < 64; ++i)
        names.push_back("Channel " + std::to_string(i));
    for (const std::string& n : names)
        ASSERT_NE(reg.Alloc(n.c_str()), OBJ_NONE) << n;
    ASSERT_EQ(reg.UsedBits(), ~uint64_t(0));
    ASSERT_TRUE(GetWarnings().empty());

    // Each entry point has its own failure value: Alloc returns the empty mask and AllocChannelBit
    // returns -1. Both add a warning, and a null name leaves the warning text ending right after
    // "mask ".
    EXPECT_EQ(reg.Alloc("Overflow"), OBJ_NONE);
    EXPECT_EQ(reg.AllocChannelBit(nullptr), -1);
    std::vector<WarningRecord> w = GetWarnings();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].text, "Ran out of channels while allocating mask Overflow");
    EXPECT_TRUE(w[0].flag);
    EXPECT_EQ(w[1].text, "Ran out of channels while allocating mask ");
    EXPECT_EQ(reg.FindChannel("Overflow"), 0u);
    // Names already bound still resolve, without a warning.
    EXPECT_EQ(reg.Alloc("Channel 40"), ObjMask(reg.FindChannel("Channel 40")));
    // The lookup by name comes before the search for a free bit, so a full registry still answers
    // for known names and the warning count stays at 2.
    EXPECT_EQ(GetWarnings().size(), 2u);
}

TEST_F(ObjRegistryTest, WarningSinkMayPrintMasksWhileTheLockIsHeld) {
    std::vector<std::string> names;
    for (int i = 26; i < 64; ++i)
        names.push_back("C" + std::to_string(i));
    for (const std::string& n : names)
        reg.Alloc(n.c_str());
    std::string seen;
    // The warning arrives with the registry's lock held; the lock is re-entrant.
    test::ScopedWarnings warnings([&](const WarningRecord&) {
        cstring s;
        reg.Print(s, ObjMask(Bit(26)));
        seen = s.str();
    });
    // The call runs Alloc, the warning sink and then Print on one thread, with the lock taken a
    // second time inside Print. A lock that was not re-entrant would hang here.
    EXPECT_EQ(reg.Alloc("More"), OBJ_NONE);
    EXPECT_EQ(seen, "{C26}");
}

TEST_F(ObjRegistryTest, FreedBitsLoseTheirNamesAndCanBeHandedOutAgain) {
    ObjMask a = reg.Alloc("Temp");
    ObjMask b = reg.Alloc("Other");
    // The argument is a mask, so one call can free several channels. Both the used bits and the
    // names are cleared.
    reg.FreeChannel((a | b).Value());
    EXPECT_EQ(reg.FindChannel("Temp"), 0u);
    EXPECT_EQ(reg.FindChannel("Other"), 0u);
    EXPECT_EQ(reg.UsedBits() & (a | b).Value(), 0u);
    ObjMask again = reg.Alloc("Again");
    // Tests for an overlap with the two freed bits, so it accepts either of them.
    EXPECT_NE((again & (a | b)), OBJ_NONE) << "a freed bit is free for the allocator";
}

TEST_F(ObjRegistryTest, SetChannelNameNamesWithoutReserving) {
    // Naming and reserving are separate steps: this writes the name and leaves the used bits
    // alone, so the allocator still counts bit 26 as free.
    reg.SetChannelName(ObjMask(Bit(26)), "Named");
    EXPECT_EQ(reg.FindChannel("Named"), Bit(26));
    EXPECT_EQ(reg.UsedBits() & Bit(26), 0u);
    // The allocator hands out the lowest free bit: 26, whose name is replaced.
    ObjMask got = reg.Alloc("Fresh");
    EXPECT_EQ(got.Value(), Bit(26));
    EXPECT_STREQ(reg.GetChannelName(Bit(26)), "Fresh");
    // A bit has one name at a time, so giving it to "Fresh" makes the older name unfindable.
    EXPECT_EQ(reg.FindChannel("Named"), 0u);
}

TEST_F(ObjRegistryTest, ChannelNameIsThatOfTheLowestBit) {
    NamePredefinedObjChannels(reg);
    // The mask holds bits 9, 3 and 25. The lowest, 3, decides, whatever the order in which the
    // channels are written.
    EXPECT_STREQ(reg.GetChannelName((OBJ_SELECT | OBJ_GEOMETRY | OBJ_IMAGE_NAME).Value()), "Geometry");
    reg.SetChannelName(ObjMask(Bit(40)), "High");
    EXPECT_STREQ(reg.GetChannelName(Bit(40) | Bit(63)), "High") << "a bit above 31 is read in the high word";
    EXPECT_STREQ(reg.GetChannelName(Bit(63)), "Unknown");
    // An empty mask has no lowest bit: answered as nameless, whatever the neighbouring bits are named.
    reg.SetChannelName(ObjMask(Bit(31)), "ThirtyOne");
    // Bits 31 and 0 get names so that a lowest-bit search that answered either of them for an
    // empty mask would show up as "ThirtyOne" or "Zero".
    reg.SetChannelName(ObjMask(Bit(0)), "Zero");
    EXPECT_STREQ(reg.GetChannelName(0), "Unknown");
    // Naming an empty mask has no bit to write to and must leave no trace.
    reg.SetChannelName(ObjMask(uint64_t(0)), "Nothing");
    EXPECT_EQ(reg.FindChannel("Nothing"), 0u);
}

// The label becomes part of the test's name, so it must be unique within the suite and made of
// letters, digits or underscores.
struct PrintCase {
    const char* label;
    uint64_t mask;
    std::string expected;
};

void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.label;
}

std::string PredefinedList() {
    std::string s = "{";
    // The separator goes in front of each entry but the first, so the list has no trailing comma.
    for (int b = 0; b < 26; ++b)
        s += (b ? ", " : "") + std::string(kNames[b]);
    return s + "}";
}

class ObjMaskPrintTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(ObjMaskPrintTest, PrintsItsForm) {
    ChannelsMT<ObjMask> reg(OBJ_PREDEFINED);
    NamePredefinedObjChannels(reg);
    cstring s("prefix:");
    // Print appends to the string and returns that same string, which the prefix and the address
    // check prove. Special masks are matched as a whole: all bits but 23 print as <OBJ_ALL>, and
    // adding bit 23 turns that into <ALL>. Other masks list a name for each set bit, lowest first.
    EXPECT_EQ(&reg.Print(s, ObjMask(GetParam().mask)), &s);
    EXPECT_EQ(s.str(), "prefix:" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    SpecialMasks, ObjMaskPrintTest,
    ::testing::Values(
        PrintCase{"None", 0, "<NONE>"}, PrintCase{"All", ~uint64_t(0), "<ALL>"},
        PrintCase{"ObjAll", OBJ_ALL.Value(), "<OBJ_ALL>"},
        PrintCase{"ObjAllWithExtents", (OBJ_ALL | OBJ_OBJECT_EXTENTS).Value(), "<ALL>"},
        PrintCase{"TransformSelect", (OBJ_TRANSFORM | OBJ_SELECT).Value(), "{Transform, Select}"},
        PrintCase{"Predefined", OBJ_PREDEFINED.Value(), PredefinedList()},
        PrintCase{"UnnamedHighBits", Bit(0) | Bit(33) | Bit(63), "{Transform, Unknown, Unknown}"}),
    [](const ::testing::TestParamInfo<PrintCase>& p) { return std::string(p.param.label); });

TEST(ObjMaskPrint, OperatorUsesTheObjectRegistry) {
    // The operator takes its names from the global registry, not from a local one, so the
    // subsystem must have named the channels first.
    InitObjChannelsSubsystem();
    cstring s;
    s << (OBJ_GEOMETRY | OBJ_NORMALS);
    EXPECT_EQ(s.str(), "{Geometry, Normals}");
}

TEST(ViewChannels, ConstantsAndNamesAtLoad) {
    EXPECT_EQ(VIEW_PREFS.Value(), 4u);
    EXPECT_EQ(VIEW_TEXTURES.Value(), 16u);
    EXPECT_EQ(VIEW_RENDERER_ID.Value(), 32u);
    EXPECT_EQ(VIEW_PANE.Value(), 64u);
    EXPECT_EQ(VIEW_BIT8.Value(), 256u);
    EXPECT_EQ(VIEW_BIT9.Value(), 512u);
    // 2047 is 2^11 - 1, so bits 0 to 10 are reserved, though just four of them are checked for a
    // name.
    EXPECT_EQ(VIEW_PREDEFINED.Value(), 2047u);
    EXPECT_EQ(VIEW_ALL.Value(), 0xFFFFFFFFu);
    ChannelsMT<ViewMask>& views = GetViewChannels();
    EXPECT_EQ(views.FindChannel("View Prefs"), 4u);
    EXPECT_EQ(views.FindChannel("View Textures"), 16u);
    EXPECT_EQ(views.FindChannel("Renderer ID"), 32u);
    EXPECT_EQ(views.FindChannel("View Pane"), 64u);
    // UsedBits is 64 bits wide while a view mask uses 32, so the upper half is masked off and left
    // out of the comparison.
    EXPECT_EQ(views.UsedBits() & 0xFFFFFFFFu, 2047u);
}

TEST(ViewChannels, AllPrintsAsAListOf32Entries) {
    cstring s;
    s << VIEW_ALL;
    // The literal covers bits 0 to 6 and the loop adds 25 entries for bits 7 to 31, 32 in all. A
    // full view mask gets no short form such as <ALL>; an empty one still prints as <NONE>.
    std::string expected = "{Unknown, Unknown, View Prefs, Unknown, View Textures, Renderer ID, View Pane";
    for (int b = 7; b < 32; ++b)
        expected += ", Unknown";
    expected += "}";
    EXPECT_EQ(s.str(), expected);
    cstring none;
    none << ViewMask(0u);
    EXPECT_EQ(none.str(), "<NONE>");
}

TEST(ViewChannels, AllocationNeverYieldsABitAbove31) {
    test::ScopedTestReset reset;
    ChannelsMT<ViewMask> reg(VIEW_PREDEFINED);
    std::vector<std::string> names;
    // Makes 29 names, V11 to V39, more than the 21 free bits, so the allocator has to refuse while
    // names are left.
    for (int i = 11; i < 40; ++i)
        names.push_back("V" + std::to_string(i));
    unsigned seen = 0;
    int granted = 0;
    for (const std::string& n : names) {
        ViewMask m = reg.Alloc(n.c_str());
        // Stops at the first refusal. V11 to V31 get bits 11 to 31 and V32 is refused, so exactly
        // one warning is recorded.
        if (m.Value() == 0) break;
        EXPECT_EQ(seen & m.Value(), 0u);
        seen |= m.Value();
        ++granted;
    }
    EXPECT_EQ(granted, 21) << "bits 11..31";
    EXPECT_EQ(seen, 0xFFFFF800u);
    std::vector<WarningRecord> w = GetWarnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text, "Ran out of channels while allocating mask V32");
}

TEST(ChannelsLock, ConcurrentAllocationsHandOutDistinctBitsAndOneBitPerName) {
    ChannelsMT<ObjMask> reg(OBJ_PREDEFINED);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i)
        names.push_back("T" + std::to_string(i));
    // Sized before the threads start, so each thread appends to its own inner vector and the outer
    // one does not change. The registry's lock is then the one thing that guards shared state.
    std::vector<std::vector<uint64_t>> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Every thread asks for every name, in its own order.
            for (int k = 0; k < 8; ++k)
                got[t].push_back(reg.Alloc(names[(t + k) % 8].c_str()).Value());
        });
    for (std::thread& th : threads)
        th.join();
    // Read after all threads are joined. The registry's answer for a name serves as the reference
    // that each thread's result is compared with.
    uint64_t all = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t m = reg.FindChannel(names[i].c_str());
        ASSERT_NE(m, 0u);
        EXPECT_EQ(all & m, 0u);
        all |= m;
        // Thread t asks for name (t + k) % 8 at step k, so name i came at step (i - t + 8) % 8.
        // For i = 2 and t = 5 that is step 5, and (5 + 5) % 8 is 2 again. The added 8 keeps the
        // left side of % from going negative.
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(got[t][(i - t + 8) % 8], m);
    }
    // Equality shows that no bit was used up without an owner, as would happen if two threads both
    // missed a name and both allocated for it.
    EXPECT_EQ(reg.UsedBits(), OBJ_PREDEFINED.Value() | all);
}

} // namespace
} // namespace zel
