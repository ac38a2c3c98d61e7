#include "undo/PartMask.h"

namespace {

struct PartRow {
    PartMask parts;
    zel::ObjMask channel;
};

constexpr PartRow kPartRows[6] = {
    {PART_TEXTURE | PART_LIGHTMAP | PART_BUMPMAP, zel::OBJ_TEXTURE_POINTERS},
    {PART_MAPPING, zel::OBJ_TEXTURE_MAPPING},
    {PART_KST3_ID, zel::OBJ_KST3_ID_PART},
    {PART_NAME, zel::OBJ_PARTS_NAMES},
    {PART_MATERIALS, zel::OBJ_MATERIALS},
    {PART_LIST, zel::OBJ_OBJ_PARTS},
};

} // namespace

void MapPartMaskRow(PartMask& parts, zel::ObjMask& channels, bool toChannels, PartMask rowParts,
                    zel::ObjMask channel) {
    if (toChannels) {
        if (parts.AnyQ(rowParts)) channels |= channel;
    } else if (channels.AnyQ(channel)) {
        parts |= rowParts;
    }
}

zel::ObjMask const PartMaskToObjMask(PartMask const& parts) {
    PartMask p = parts;
    zel::ObjMask out = zel::OBJ_NONE;
    for (PartRow const& row : kPartRows)
        MapPartMaskRow(p, out, true, row.parts, row.channel);
    return out;
}

PartMask const ObjMaskToPartMask(zel::ObjMask const& channels) {
    zel::ObjMask c = channels;
    PartMask out = PART_NONE;
    for (PartRow const& row : kPartRows)
        MapPartMaskRow(out, c, false, row.parts, row.channel);
    return out;
}
