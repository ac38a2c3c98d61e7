/*
 * Picks an image coder by file extension and runs it on a file. ReadImage and WriteImage look up
 * the format under the registry's lock, open the file and then call the format with the lock
 * released. The built-in JPEG format adapts images to the pixel sources and destinations of the
 * JPEG coder.
 */
#include "platform/core/image/ImageFormat.h"

#include "platform/core/Paths.h"
#include "platform/core/image/Jpeg.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zel {

namespace {

constexpr int kFullReadSupport = 2;
constexpr int kQualityWriteSupport = 1;

class JpegFormat : public ImageFormat {
public:
    int ReadSupport(int) override { return kFullReadSupport; }
    int WriteSupport(int) override { return kQualityWriteSupport; }
    Snap* Read(VirtByteSource* source) override {
        auto image = std::make_unique<Snap>();
        jpeg_custom::SnapPixelDest dest(image.get());
        if (!jpeg_custom::read_jpeg_snap(source, dest)) return nullptr;
        // If the decoder could not use the new image as it was, the pixels lie in one held by dest
        // and must be copied before dest goes away.
        if (Snap* r = dest.Redirected()) *image = *r;
        return image.release();
    }
    bool Write(VirtByteDest* dest, Snap* image, int quality, bool flag) override {
        if (!image || image->EmptyQ()) return false;
        jpeg_custom::SnapPixelSource src(image, IPoint(image->Width(), image->Height()));
        return jpeg_custom::write_jpeg_snap(dest, src, quality, flag);
    }
};

std::string Key(strptr ext) {
    std::string k(ext.view());
    // Folds ASCII letters only, independent of the locale: ".JPG" becomes ".jpg".
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return k;
}

struct Registry {
    std::mutex lock;
    JpegFormat jpeg;
    std::map<std::string, ImageFormat*> added;
    // The caller must hold the lock. Added formats are searched first, so one registered for
    // ".jpg" hides the built-in coder until it is removed.
    ImageFormat* Find(const std::string& key) {
        auto it = added.find(key);
        if (it != added.end()) return it->second;
        if (key == ".jpg" || key == ".jpeg") return &jpeg;
        return nullptr;
    }
};

Registry& Formats() {
    static Registry r;
    return r;
}

} // namespace

void AddImageFormat(strptr ext, ImageFormat* format) {
    Registry& r = Formats();
    std::lock_guard<std::mutex> g(r.lock);
    if (format)
        r.added[Key(ext)] = format;
    else
        r.added.erase(Key(ext));
}

void RemoveImageFormat(strptr ext) {
    AddImageFormat(ext, nullptr);
}

ImageFormat* FindImageFormat(strptr path) {
    Registry& r = Formats();
    // The lock covers just the lookup, so a format must stay alive while a caller still uses the
    // returned pointer.
    std::lock_guard<std::mutex> g(r.lock);
    return r.Find(Key(GetFileExt(path)));
}

Snap* ReadImage(strptr path) {
    ImageFormat* f = FindImageFormat(path);
    if (!f) return nullptr;
    FileByteSource file(path);
    if (!file.OpenQ()) return nullptr;
    return f->Read(&file);
}

bool WriteImage(strptr path, Snap* image, int quality, bool flag) {
    ImageFormat* f = FindImageFormat(path);
    if (!f || !image) return false;
    FileByteDest file(path);
    if (!file.OpenQ()) return false;
    // The format's Write has to call Finish on the sink itself; otherwise the destructor of file
    // discards the temporary file.
    return f->Write(&file, image, quality, flag);
}

} // namespace zel
