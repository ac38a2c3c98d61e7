/*
 * Builds the title and detail lines that describe one texture in an information tree. The title is
 * computed from the image alone; the details add one line per fact and then hand the tree a nested
 * node, which asks each aggregate of the texture for an info node of its own. Both entry points
 * handle a null texture before touching it.
 */
#include "interchange/TxtInfoInfoNode.h"

#include "platform/core/mesh/TxtInfo.h"
#include "texture/LoadedFileName.h"
#include "texture/TextArgs.h"

namespace zel {

namespace {

const char* const kPixelFormats[] = {"BW", "BW, Alpha", "RGB", "RGB, Alpha"};
const char* const kBadPixelFormat = "? Bad Pixel Format";
const char* const kNone = "<None>";

// Bytes per pixel, not bits: 3 picks entry 2, "RGB", while 0 or 5 gives the bad-format text
// instead of indexing outside the table.
cstring PixelFormatName(int bpp) {
    return bpp >= 1 && bpp <= 4 ? kPixelFormats[bpp - 1] : kBadPixelFormat;
}

cstring Quoted(const cstring& s) {
    cstring q;
    q << "'" << s << "'";
    return q;
}

cstring Int(long long v) {
    cstring s;
    s << v;
    return s;
}

// The child node without title that lists the aggregates' info nodes.
class AggregatesNode : public InfoNode {
public:
    explicit AggregatesNode(TxtInfo* txt) : txt_(txt) {}
    cstring GetTitle() override { return cstring(); }
    void GetDetails(InfoTree& tree) override {
        for (int i = 0; i < txt_->NumAggSlots(); i++) {
            // An empty slot also ends here, since dynamic_cast of a null pointer gives null.
            auto* castable = dynamic_cast<IAggCastable*>(txt_->GetAgg(i));
            if (!castable) continue;
            // CastTo answers an untyped pointer, so an aggregate must return exactly an InfoNode
            // pointer for this id.
            if (auto* node = static_cast<InfoNode*>(castable->CastTo(IID_InfoNode))) tree.AddChild(node);
        }
    }

private:
    TxtInfo* txt_;
};

struct ChannelFile {
    const char* name;
    bool alpha;
};
constexpr ChannelFile kChannels[2] = {{"Diffuse", false}, {"Alpha", true}};

} // namespace

cstring TxtInfo_InfoNode::GetTitle() {
    if (!txt_) return cstring();
    const Snap& s = txt_->image;
    if (s.EmptyQ()) return "Image: <None>";
    // The size is multiplied as double because rows times bytes per row can exceed the range of
    // int.
    return FillArgs("Image: %1 x %2 x %3 (%4), Bitmap Size: %5",
                    {Int(s.Width()), Int(s.Height()), Int(s.BytesPerPixel()),
                     PixelFormatName(s.BytesPerPixel()),
                     PrintSizeBytes(double(s.RowBytes()) * double(s.Height()))});
}

void TxtInfo_InfoNode::GetDetails(InfoTree& tree) {
    if (!txt_) {
        tree.AddLine("Image: NULL");
        return;
    }
    cstring line("Name: ");
    line << (txt_->name.EmptyQ() ? cstring(kNone) : Quoted(txt_->name));
    if (txt_->fromResources) line << ", From resources";
    // Only the low 32 bits count, read as signed: a low word of 0xffffffff becomes -1 and prints
    // as "<None>".
    const int32_t id = int32_t(uint32_t(txt_->sceneId & 0xffffffffu));
    line << ", KST3 ID: ";
    if (id >= 0)
        line << int(id);
    else
        line << kNone;
    tree.AddLine(line);
    for (const ChannelFile& c : kChannels) {
        const cstring file = GetLoadedFileName(txt_, c.alpha, false);
        if (!file.EmptyQ()) tree.AddLine(FillArgs("File Name (%1): '%2'", {cstring(c.name), file}));
    }
    cstring quality("Quality: ");
    quality << int(txt_->params.quality);
    tree.AddLine(quality);
    cstring format("Default Format: ");
    format << (txt_->params.defaultFormat.EmptyQ() ? cstring(kNone) : Quoted(txt_->params.defaultFormat));
    tree.AddLine(format);
    AggregatesNode aggs(txt_);
    tree.AddChild(&aggs);
}

} // namespace zel
