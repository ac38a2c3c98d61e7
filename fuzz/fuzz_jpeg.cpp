// JPEG bytes through the core's image reading: the JPEG format's reader over the input. Every input
// must give null or an image of 1 or 3 bytes per pixel; the decoder's warnings count as failures.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/core/image/ByteIO.h"
#include "platform/core/image/ImageFormat.h"

using namespace zel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static ImageFormat* const jpeg = FindImageFormat("input.jpg");
    if (!jpeg) std::abort();
    MemByteBuffer in(data, int(size));
    std::unique_ptr<Snap> image(jpeg->Read(&in));
    if (image && image->BytesPerPixel() != 1 && image->BytesPerPixel() != 3) std::abort();
    return 0;
}
