// The texture info node: the title and the detail lines of the textures the node describes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/TxtInfoInfoNode.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/TxtInfo.h"
#include "texture/LoadedFileName.h"

namespace zel {
namespace {

// Copying the lines into std::string lets a test compare the whole list at once, count and order
// included. Lines of child nodes are not gathered; a test reaches those through t.children.
std::vector<std::string> Lines(const TextInfoTree& t) {
    std::vector<std::string> v;
    for (const cstring& l : t.lines)
        v.push_back(l.str());
    return v;
}

// An aggregate whose second interface offers an info node with one line.
class NodeAgg : public TxtInfoAgg, public IAggCastable, public InfoNode {
public:
    // The function-local static registers the aggregate on the first call, and later calls return
    // that same id.
    static int GetAggID() {
        static const int id = TxtInfo::RegisterAgg();
        return id;
    }
    int AddRef() override { return ++refs; }
    // The count starts at 0, so the object deletes itself on the Release that matches the last
    // AddRef. The new count is held in a local because refs is gone after the delete.
    int Release() override {
        int n = --refs;
        if (n == 0) delete this;
        return n;
    }
    void Copy(TxtInfo&, TxtInfo&, TxtInfoCloneFlags) override {}
    // The result is a void pointer, so the cast must pick the InfoNode base first. A plain this
    // would give the address of the whole object, which is not where its InfoNode part lies.
    void* CastTo(const GUID& iid) override {
        return iid == IID_InfoNode ? static_cast<InfoNode*>(this) : nullptr;
    }
    cstring GetTitle() override { return "Agg"; }
    void GetDetails(InfoTree& tree) override { tree.AddLine("agg line"); }
    int refs = 0;
};

// A null texture and a texture without an image differ: the first has an empty title but still one
// detail line, the second says in its title that it has no image.
TEST(TxtInfoInfoNode, NullTextureAndNoImage) {
    TxtInfo_InfoNode none(nullptr);
    EXPECT_EQ(none.GetTitle().str(), "");
    TextInfoTree t;
    none.GetDetails(t);
    EXPECT_EQ(Lines(t), std::vector<std::string>{"Image: NULL"});
    TxtInfo txt;
    EXPECT_EQ(TxtInfo_InfoNode(&txt).GetTitle().str(), "Image: <None>");
}

// The name becomes part of the test's name, so it must be unique and hold letters, digits or
// underscores. The stride is the bytes of one row and may be larger than w x bpp.
struct TitleCase {
    const char* name;
    int w, h, bpp, stride;
    const char* title;
};

class InfoTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(InfoTitleTest, NamesSizeFormatAndBitmapBytes) {
    const TitleCase& c = GetParam();
    TxtInfo txt;
    // The stride is passed on its own so that the title's byte size must come from it. Grey has 10
    // bytes of pixels in a row but a stride of 12, so two rows give 24 bytes, not 20.
    txt.image.Resize(c.w, c.h, c.bpp, c.stride);
    EXPECT_EQ(TxtInfo_InfoNode(&txt).GetTitle().str(), c.title);
}

// The byte sizes are the core's PrintSizeBytes of stride x height (98304 bytes is 96.0 KB).
INSTANTIATE_TEST_SUITE_P(
    Images, InfoTitleTest,
    ::testing::Values(
        TitleCase{"Rgb", 256, 128, 3, 768, "Image: 256 x 128 x 3 (RGB), Bitmap Size: 96.0 KB"},
        TitleCase{"Grey", 10, 2, 1, 12, "Image: 10 x 2 x 1 (BW), Bitmap Size: 24 bytes"},
        TitleCase{"GreyAlpha", 4, 4, 2, 8, "Image: 4 x 4 x 2 (BW, Alpha), Bitmap Size: 32 bytes"},
        TitleCase{"RgbAlpha", 2, 1, 4, 8, "Image: 2 x 1 x 4 (RGB, Alpha), Bitmap Size: 8 bytes"},
        TitleCase{"FiveBytes", 1, 1, 5, 5, "Image: 1 x 1 x 5 (? Bad Pixel Format), Bitmap Size: 5 bytes"}),
    [](const ::testing::TestParamInfo<TitleCase>& p) { return std::string(p.param.name); });

TEST(TxtInfoInfoNode, DetailsOfANamedResourceTextureWithoutId) {
    refptr<TxtInfo> txt(new TxtInfo);
    txt->name = "wood";
    txt->fromResources = 1;
    txt->sceneId = 0xffffffffu; // -1 in its low 32 bits
    txt->params.quality = 75;
    txt->params.defaultFormat = "JPEG";
    // With the diffuse name alone set, the expected lines hold no alpha file line.
    SetLoadedFileName(txt, "dir/wood.jpg", false);
    TextInfoTree t;
    TxtInfo_InfoNode(txt).GetDetails(t);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"Name: 'wood', From resources, KST3 ID: <None>",
                                                  "File Name (Diffuse): 'dir/wood.jpg'", "Quality: 75",
                                                  "Default Format: 'JPEG'"}));
    // The child node for aggregates is there even when the texture has none; it then has an empty
    // title and no children.
    ASSERT_EQ(t.children.size(), 1u);
    EXPECT_EQ(t.children[0].title.str(), "");
    EXPECT_TRUE(t.children[0].tree->children.empty());
}

TEST(TxtInfoInfoNode, UnnamedTextureWithIdBothFilesAndAggregateNode) {
    refptr<TxtInfo> txt(new TxtInfo);
    txt->sceneId = 0x500000007ull; // low 32 bits: 7
    SetLoadedFileName(txt, "a.jpg", false);
    SetLoadedFileName(txt, "a_Alpha.jpg", true);
    txt->SetAgg(NodeAgg::GetAggID(), new NodeAgg);
    TextInfoTree t;
    TxtInfo_InfoNode(txt).GetDetails(t);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"Name: <None>, KST3 ID: 7", "File Name (Diffuse): 'a.jpg'",
                                                  "File Name (Alpha): 'a_Alpha.jpg'", "Quality: 0",
                                                  "Default Format: <None>"}));
    // The nesting has two levels: the texture's single child groups the aggregates, and below it
    // stands the node that NodeAgg offers through CastTo, with its own title and line.
    ASSERT_EQ(t.children.size(), 1u);
    const TextInfoTree& aggs = *t.children[0].tree;
    ASSERT_EQ(aggs.children.size(), 1u);
    EXPECT_EQ(aggs.children[0].title.str(), "Agg");
    EXPECT_EQ(Lines(*aggs.children[0].tree), std::vector<std::string>{"agg line"});
}

} // namespace
} // namespace zel
