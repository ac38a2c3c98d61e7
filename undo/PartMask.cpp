/*
 * Runs one table of rows in either direction to turn part masks into object channels and back, so
 * the two conversions share the same pairs.
 */
#include "undo/PartMask.h"

namespace {

using zel::ObjMask;
using zel::PartMask;

struct PartRow {
    PartMask parts;
    ObjMask channel;
};

constexpr PartMask Bits(unsigned short b) {
    return PartMask(b);
}

constexpr PartRow kPartRows[6] = {
    {Bits(zel::PART_TEXTURE | zel::PART_LIGHTMAP | zel::PART_BUMPMAP), zel::OBJ_TEXTURE_POINTERS},
    {Bits(zel::PART_MAPPING), zel::OBJ_TEXTURE_MAPPING},
    {Bits(zel::PART_SCENE_ID), zel::OBJ_KST3_ID_PART},
    {Bits(zel::PART_NAME), zel::OBJ_PARTS_NAMES},
    {Bits(zel::PART_MATERIALS), zel::OBJ_MATERIALS},
    {Bits(zel::PART_LIST), zel::OBJ_OBJ_PARTS},
};

} // namespace

void MapPartMaskRow(PartMask& parts, ObjMask& channels, bool toChannels, PartMask rowParts, ObjMask channel) {
    if (toChannels) {
        if (parts.AnyQ(rowParts)) channels |= channel;
    } else if (channels.AnyQ(channel)) {
        // Sets the complete row: a lone PART_LIGHTMAP that went out as OBJ_TEXTURE_POINTERS comes
        // back with the texture and bump map bits as well.
        parts |= rowParts;
    }
}

const ObjMask PartMaskToObjMask(const PartMask& parts) {
    // MapPartMaskRow takes both masks by non-const reference, so the const input is copied first.
    PartMask p = parts;
    ObjMask out = zel::OBJ_NONE;
    for (const PartRow& row : kPartRows)
        MapPartMaskRow(p, out, true, row.parts, row.channel);
    return out;
}

const PartMask ObjMaskToPartMask(const ObjMask& channels) {
    ObjMask c = channels;
    PartMask out;
    for (const PartRow& row : kPartRows)
        MapPartMaskRow(out, c, false, row.parts, row.channel);
    return out;
}
