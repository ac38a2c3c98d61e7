/*
 * Fills in missing texture images from files, supplies the file-dialog filters and enlarges images
 * to power-of-two sides. Loading turns each texture's name into a path below the given folder,
 * reads the file once for the first texture of that name and points later parts at that texture.
 */
#include "texture/TxtImages.h"

#include "platform/core/Paths.h"
#include "platform/core/image/ImageFormat.h"
#include "platform/core/image/SnapOps.h"
#include "platform/core/mesh/DuTrans.h"
#include "texture/ImageUtils.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace zel {

namespace {

// Pairs of label and pattern separated by '|', with '||' closing the list.
const char* const kFilterLoad =
    "All Known Formats|*.jpg;*.tga;*.bmp;*.ppm;*.mxn;*.tif|JPEG Files (*.jpg)|*.jpg|Targa Files "
    "(*.tga)|*.tga|Bitmap Files (*.bmp)|*.bmp|PPM Files (*.ppm)|*.ppm|Moxel NT Files (*.mxn)|*.mxn|TIFF "
    "Files "
    "(*.tif)|*.tif||";
// Unlike the load filter, this has no entry for all formats and none for TIFF.
const char* const kFilterSave = "JPEG Files (*.jpg)|*.jpg|Targa Files (*.tga)|*.tga|Bitmap Files "
                                "(*.bmp)|*.bmp|PPM Files (*.ppm)|*.ppm|Moxel NT Files (*.mxn)|*.mxn||";

// A name from a file, with either separator, that stays inside the folder it is joined to: not
// absolute (no leading separator, no drive) and without a ".." part. Answers it with '/' only, or
// "" when it does not stay inside.
std::string ContainedName(strptr name) {
    // Backslashes are turned first so that the checks see one separator: "a\..\b" becomes "a/../b"
    // and is refused, while "a..b" passes because only a whole part equal to ".." counts.
    std::string n(name.view());
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n.empty() || n[0] == '/' || (n.size() > 1 && n[1] == ':')) return {};
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        if (n.compare(start, end - start, "..") == 0 && end - start == 2) return {};
        start = end + 1;
    }
    return n;
}

} // namespace

void LoadTextures(const char* path, aryptr<DuTrans*> objs) {
    const cstring dir = GetFilePath(path ? path : "");
    // Holds only textures loaded by this call; one that already had its image is not entered, so a
    // texture without image but of the same name still reads the file.
    std::unordered_map<std::string, TxtInfo*> byName;
    for (DuTrans* obj : objs) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); p++) {
            ObjPart& part = obj->parts[p];
            TxtInfo* t = part.GetTxt(TXT_TEXTURE);
            if (!t || !t->image.EmptyQ() || t->name.EmptyQ()) continue;
            auto found = byName.find(t->name.str());
            if (found != byName.end()) {
                part.SetTexture(found->second);
                continue;
            }
            const std::string inside = ContainedName(t->name);
            std::unique_ptr<Snap> image(inside.empty() ? nullptr : ReadImage(DirFileJoin(dir, inside)));
            if (!image) {
                // The name is not remembered, so another part with the same name tries the file
                // again. The texture may be gone after this call and is not used further.
                part.SetTexture(nullptr);
                continue;
            }
            byName[t->name.str()] = t;
            t->image = std::move(*image);
            t->ownsImage = 1;
            t->SnapChanged();
        }
    }
}

cstring GetImageFmtFilterLoad() {
    return kFilterLoad;
}

cstring GetImageFmtFilterSave() {
    return kFilterSave;
}

Snap* StretchToPower2(Snap* image) {
    if (!image || image->BytesPerPixel() < 1) return image; // no pixel format: nothing to stretch
    const int w = NextPowerOf2(image->Width()), h = NextPowerOf2(image->Height());
    // The caller gets its own pointer back here and must compare pointers to know whether there is
    // a second image to free. A 300 x 256 image goes on to become 512 x 256.
    if (w == image->Width() && h == image->Height()) return image;
    // Held by a unique_ptr until the return, so an exception in Resample does not leak it.
    auto out = std::make_unique<Snap>(w, h, image->BytesPerPixel());
    Resample(*image, *out);
    return out.release();
}

} // namespace zel
