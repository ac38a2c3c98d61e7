#pragma once
// Image formats of the core library, chosen by file extension.
//
// An ImageFormat reads an image from a byte source and writes one to a byte sink. Formats are
// registered under an extension (with its dot, compared without regard to case); JPEG (".jpg",
// ".jpeg") is built in, others are added by whoever offers them (the library's ".mxn"). The
// registry is guarded by a lock; the formats themselves run on the caller's thread.
//
// ReadImage answers a new image owned by the caller, or null when the file cannot be opened, no
// format is registered for its extension, or the format refuses the content (the format may warn).
// WriteImage answers whether the file was written; the file appears only when the write succeeded.

#include "platform/core/CString.h"
#include "platform/core/image/ByteIO.h"
#include "platform/core/mesh/Snap.h"

namespace zel {

// Core names of the lossy coders (used to ask for a recompressor).
inline constexpr const char* IMG_FORMAT_JPEG = "JPEG";
inline constexpr const char* IMG_FORMAT_WAVELETS = "MXN";

class ImageFormat {
public:
    // What the format can read and write for a kind argument (2 and 1 for every built-in format:
    // full support of reading, writing by quality).
    virtual int ReadSupport(int kind) = 0;
    virtual int WriteSupport(int kind) = 0;
    // A new image, or null.
    virtual Snap* Read(VirtByteSource* source) = 0;
    // Writes `image` at `quality` (0 to 100); `flag` is the format's own option.
    virtual bool Write(VirtByteDest* dest, Snap* image, int quality, bool flag) = 0;

protected:
    virtual ~ImageFormat() = default;
};

// Registers `format` (not owned) for `ext`, replacing a previous one.
void AddImageFormat(strptr ext, ImageFormat* format);
// Forgets the format of `ext` (a built-in one comes back).
void RemoveImageFormat(strptr ext);
// The format of a file name's extension, or null.
ImageFormat* FindImageFormat(strptr path);

Snap* ReadImage(strptr path);
bool WriteImage(strptr path, Snap* image, int quality, bool flag);

} // namespace zel
