// The ".mxn" reader: WaveletFile::Read over the input, then Decompress() through the writer module's
// coder. Every input must give an error or a container; a decoded image must have the container's
// size and band count, and what Read accepted must write back to exactly the bytes it consumed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/image/ByteIO.h"
#include "texture/WaveletFile.h"

using namespace zel;

namespace {
constexpr long long kMaxFuzzPixels = 1 << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    MemByteBuffer in(data, int(size));
    WaveletFile file;
    if (file.Read(&in).FailedQ()) return 0;
    MemByteBuffer out;
    if (file.Write(&out).FailedQ()) std::abort();
    if (out.Length() != in.ReadPos() || std::memcmp(out.Data(), data, size_t(out.Length())) != 0)
        std::abort();
    // Decoding is bounded here to keep each run short; the container's own limit is far larger.
    if ((long long)file.Width() * file.Height() > kMaxFuzzPixels) return 0;
    std::unique_ptr<Snap> image(file.Decompress());
    if (image && (image->Width() != file.Width() || image->Height() != file.Height() ||
                  image->BytesPerPixel() != file.NumBands()))
        std::abort();
    return 0;
}
