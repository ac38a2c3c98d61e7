// Texture lists over objects: order, repetitions, kinds, the selected-only flag, renderer flushes
// and selecting all images of a slot; the temporary flag bit is given back every time.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "tests/support/CaseNames.h"
#include "tests/texture/TexturedObjects.h"
#include "texture/TxtLists.h"

namespace zel {
namespace {

// Runs the texture list functions over small objects whose part slots name textures, and compares
// what they list, flush or select. Obj builds an object, All() passes the built ones on, and Txt
// gives a texture by name so that a test can mark it or read its counters. Textures are marked
// with temporary flag bits that TxtInfo hands out through static calls, so several tests end by
// checking that the bits are free again.
class TxtListsTest : public ::testing::Test, protected test::TexturedObjects {
protected:
    std::string Names(const PtrTAry<TxtInfo>& list) {
        std::string s;
        for (TxtInfo* t : list)
            s += t->name.str() + " ";
        return s;
    }
    // Every texture's temporary flags are clear, and a flag bit can be had (none leaked).
    void ExpectFlagsGivenBack() {
        for (auto& t : txts)
            EXPECT_EQ(t->flags, 0u) << t->name.str();
        std::vector<uint32_t> bits;
        // No bit goes back until 32 have been asked for, as freeing inside the loop could hand out
        // the same bit each time.
        for (int i = 0; i < 32; ++i)
            bits.push_back(TxtInfo::StaticAllocFlag());
        for (uint32_t b : bits)
            TxtInfo::StaticFreeFlag(b);
    }
};

struct UniqueCase {
    const char* name;
    unsigned flags;
    const char* expected; // names in order
    const char* kinds;    // the kind flag of each entry
};

void PrintTo(const UniqueCase& c, std::ostream* os) {
    *os << c.name;
}

class UniqueListTest : public TxtListsTest, public ::testing::WithParamInterface<UniqueCase> {
protected:
    void SetUp() override {
        // a: part 0 {A, L, B}, part 1 {C, -, A}; b: part 0 {A, -, -}, part 1 {D, C, -}.
        Obj({{"A", "L", "B"}, {"C", "", "A"}});
        Obj({{"A", "", ""}, {"D", "C", ""}});
        Txt("C")->selected = 1;
        Txt("L")->selected = 1;
    }
};

TEST_P(UniqueListTest, FirstOccurrenceInListOrder) {
    const UniqueCase& c = GetParam();
    PtrTAry<TxtInfo> out;
    // Both outputs start with an old entry, which shows that the call replaces their contents and
    // does not append.
    out.Add(Txt("stale"));
    TAry<TxtListFlags> kinds;
    kinds.Add(TxtListFlags(TXTLIST_BUMPMAP));
    GetUniqueTextureList(All(), out, TxtListFlags(c.flags), &kinds);
    EXPECT_EQ(Names(out), c.expected);
    // The kinds are joined as digits: A, L, B, C, D give 1, 2, 8, 1, 1, so "12811". The selected
    // bit is added to the slot's kind, so L gives 2 + 4 = 6 and C gives 1 + 4 = 5.
    std::string k;
    for (TxtListFlags f : kinds)
        k += std::to_string(f.Value());
    EXPECT_EQ(k, c.kinds);
    ExpectFlagsGivenBack();
}

// The kind comes from the slot that listed the texture: A is a bump map in part 1 of a, so the
// bump map case lists it after B with kind 8.
INSTANTIATE_TEST_SUITE_P(Flags, UniqueListTest,
                         ::testing::Values(UniqueCase{"Everything", 1 | 2 | 8, "A L B C D ", "12811"},
                                           UniqueCase{"Textures", 1, "A C D ", "111"},
                                           UniqueCase{"LightMaps", 2, "L C ", "22"},
                                           UniqueCase{"BumpMaps", 8, "B A ", "88"},
                                           UniqueCase{"SelectedOnly", 1 | 2 | 8 | 4, "L C ", "65"},
                                           UniqueCase{"Nothing", 0, "", ""}),
                         zel::test::CaseName());

TEST_F(TxtListsTest, EmptyObjectListGivesEmptyList) {
    PtrTAry<TxtInfo> out;
    out.Add(Txt("stale"));
    GetUniqueTextureList(aryptr<DuTrans*>(), out, TxtListFlags(1 | 2 | 8), nullptr);
    EXPECT_EQ(out.Count(), 0);
}

TEST_F(TxtListsTest, FlushesTexturesOfTheFirstListOnlyOnce) {
    // A is used twice by the leaving object and must be flushed once; S is spared because the
    // staying object still uses it.
    DuTrans* gone = Obj({{"A", "L", ""}, {"A", "", "S"}});
    DuTrans* stays = Obj({{"S", "", ""}});
    FlushRendererInfo(aryptr<DuTrans*>(&gone, 1), aryptr<DuTrans*>(&stays, 1));
    EXPECT_EQ(Txt("A")->flushCount_, 1);
    EXPECT_EQ(Txt("L")->flushCount_, 1);
    EXPECT_EQ(Txt("S")->flushCount_, 0);
    FlushRendererInfo(aryptr<DuTrans*>(), aryptr<DuTrans*>(&gone, 1));
    EXPECT_EQ(Txt("A")->flushCount_, 1);
    ExpectFlagsGivenBack();
}

TEST_F(TxtListsTest, SelectAllImagesOfOneSlot) {
    Obj({{"A", "L", ""}, {"B", "", ""}});
    // B is selected beforehand, so the first call returns true for A's change alone.
    Txt("B")->selected = 1;
    EXPECT_TRUE(SelectAllImages(All(), TXT_TEXTURE, true));
    EXPECT_EQ(Txt("A")->selected, 1);
    EXPECT_EQ(Txt("L")->selected, 0);
    EXPECT_FALSE(SelectAllImages(All(), TXT_TEXTURE, true)) << "nothing changed the second time";
    EXPECT_TRUE(SelectAllImages(All(), TXT_LIGHTMAP, true));
    EXPECT_TRUE(SelectAllImages(All(), TXT_TEXTURE, false));
    EXPECT_EQ(Txt("B")->selected, 0);
    EXPECT_FALSE(SelectAllImages(All(), TXT_NONE, true));
    EXPECT_FALSE(SelectAllImages(aryptr<DuTrans*>(), TXT_TEXTURE, false));
}

} // namespace
} // namespace zel
