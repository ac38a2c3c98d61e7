/*
 * Copies and compares the properties of object parts one mask bit at a time; the property bits
 * that the comparison leaves clear are the ones to pass to the copy to bring two parts into
 * agreement.
 */
#include "undo/PartProps.h"

namespace zel {

namespace {

// Compares exactly, without a tolerance, so even the smallest change in a component counts as a
// difference.
bool SameVec(FVector const& a, FVector const& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

void CopyPropsToFrom(ObjPart& to, ObjPart const& from, PartMask const& mask) {
    // A copy onto itself would change no property, so it ends before any texture setter runs.
    if (&to == &from)
        return;
    if (mask.AnyQ(PART_TEXTURE))
        to.SetTxt(TXT_TEXTURE, from.GetTxt(TXT_TEXTURE));
    if (mask.AnyQ(PART_LIGHTMAP))
        to.SetTxt(TXT_LIGHTMAP, from.GetTxt(TXT_LIGHTMAP));
    if (mask.AnyQ(PART_BUMPMAP))
        to.SetTxt(TXT_BUMPMAP, from.GetTxt(TXT_BUMPMAP));
    if (mask.AnyQ(PART_KST3_ID))
        to.sceneId = from.sceneId;
    if (mask.AnyQ(PART_NAME))
        to.name = from.name;
    if (mask.AnyQ(PART_AMBIENT))
        to.ambient = from.ambient;
    if (mask.AnyQ(PART_DIFFUSE))
        to.diffuse = from.diffuse;
    if (mask.AnyQ(PART_SPECULAR))
        to.specular = from.specular;
    if (mask.AnyQ(PART_SHININESS))
        to.shininess = from.shininess;
    if (mask.AnyQ(PART_TRANSPARENCY))
        to.transparency = from.transparency;
}

PartMask GetCompatibleMask(ObjPart const& a, ObjPart const& b) {
    // Start from "all agree" and clear what differs.
    PartMask same(static_cast<unsigned short>(0xFFFF));
    // Can only clear bits, so the order of the comparisons does not matter. Parts that differ in
    // nothing but the name (0x0010) give 0xFFEF.
    auto differ = [&same](PartMask bit, bool differs) {
        if (differs)
            same.Clear(bit);
    };
    differ(PART_TEXTURE, a.GetTxt(TXT_TEXTURE) != b.GetTxt(TXT_TEXTURE));
    differ(PART_LIGHTMAP, a.GetTxt(TXT_LIGHTMAP) != b.GetTxt(TXT_LIGHTMAP));
    differ(PART_BUMPMAP, a.GetTxt(TXT_BUMPMAP) != b.GetTxt(TXT_BUMPMAP));
    differ(PART_KST3_ID, a.sceneId != b.sceneId);
    differ(PART_NAME, a.name.view() != b.name.view());
    differ(PART_AMBIENT, !SameVec(a.ambient, b.ambient));
    differ(PART_DIFFUSE, !SameVec(a.diffuse, b.diffuse));
    differ(PART_SPECULAR, !SameVec(a.specular, b.specular));
    differ(PART_SHININESS, a.shininess != b.shininess);
    differ(PART_TRANSPARENCY, a.transparency != b.transparency);
    return same;
}

} // namespace zel
