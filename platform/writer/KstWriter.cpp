// The writer module: ten factories with C linkage. Only the wavelet coder pair makes objects; the
// other eight answer null. Each band of an image (one 8-bit channel) is coded as a JPEG 2000
// codestream through libopenjp2; FORMAT.md gives the rates and the word blocks.

#include "platform/writer/WVCoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kBandBits = 8;              // every band is one 8-bit channel
constexpr float kMinBitsPerPixel = 0.05f; // the rate of a value of 0 or below (ratio 160)
constexpr int kMaxResolutions = 6;        // wavelet levels + 1, fewer for small images
constexpr int kWordCount = 4;             // width, height, layers, resolutions
// 2^28 pixels is, for example, 16384 x 16384, which still passes the test in BandsOf.
constexpr long long kMaxPixels = 1LL << 28;

// Compression ratio (against 8 bits per sample) for a bits-per-pixel value of a band.
float RatioFor(float bpp) {
    // Raising the value to the floor first keeps zero and negative values out of the division.
    float b = std::max(bpp, kMinBitsPerPixel);
    // The ratio does not go below 1: 2 bits per pixel gives 8 / 2 = 4, and 8 or more gives 1.
    return b >= float(kBandBits) ? 1.0f : float(kBandBits) / b;
}

// Adds a resolution as long as 2^n still fits into the shorter side. A side of 20 gives 5 (2, 4, 8
// and 16 fit, 32 does not), a side of 1 gives 1, and 32 or more reaches the limit of 6.
int ResolutionsFor(int w, int h) {
    int n = 1;
    while (n < kMaxResolutions && (1 << n) <= std::min(w, h))
        n++;
    return n;
}

// Drops libopenjp2's messages; failures reach the caller through return values alone.
void Quiet(const char*, void*) {}

void Silence(opj_codec_t* codec) {
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
}

// ---- Memory streams for libopenjp2 ----

struct OutBuffer {
    std::vector<uint8_t> data;
    // Skips and seeks can move this back, so a write may replace earlier bytes; data.size() is the
    // furthest extent reached.
    size_t pos = 0;
};

OPJ_SIZE_T OutWrite(void* buf, OPJ_SIZE_T n, void* user) {
    auto* o = static_cast<OutBuffer*>(user);
    // Room is made before the copy: with 10 bytes held and pos at 8, writing 4 bytes grows the
    // buffer to 12.
    if (o->pos + n > o->data.size()) o->data.resize(o->pos + n);
    std::memcpy(o->data.data() + o->pos, buf, n);
    o->pos += n;
    return n;
}
// Moves relative to the current position. A step before the start fails with -1, and a step past
// the end grows the buffer with zero bytes.
OPJ_OFF_T OutSkip(OPJ_OFF_T n, void* user) {
    auto* o = static_cast<OutBuffer*>(user);
    if (n < 0 && size_t(-n) > o->pos) return -1;
    o->pos = size_t(OPJ_OFF_T(o->pos) + n);
    if (o->pos > o->data.size()) o->data.resize(o->pos);
    return n;
}
// Unlike OutSkip, the offset counts from the start; a target past the end also fills the gap with
// zeros.
OPJ_BOOL OutSeek(OPJ_OFF_T n, void* user) {
    auto* o = static_cast<OutBuffer*>(user);
    if (n < 0) return OPJ_FALSE;
    o->pos = size_t(n);
    if (o->pos > o->data.size()) o->data.resize(o->pos);
    return OPJ_TRUE;
}

// A read cursor over bytes that the caller owns. Nothing is copied here, so they must outlive the
// decode.
struct InBuffer {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

OPJ_SIZE_T InRead(void* buf, OPJ_SIZE_T n, void* user) {
    auto* in = static_cast<InBuffer*>(user);
    // libopenjp2 takes this all-ones count as the end of the stream.
    if (in->pos >= in->size) return OPJ_SIZE_T(-1);
    // A short read is normal near the end: with 5 bytes left and 8 asked for, 5 are copied and
    // reported.
    size_t k = std::min<size_t>(n, in->size - in->pos);
    std::memcpy(buf, in->data + in->pos, k);
    in->pos += k;
    return k;
}
// A backward step before the start fails, but a forward step is cut at the end and answers the
// distance really moved: from 90 of 100, a skip of 20 answers 10.
OPJ_OFF_T InSkip(OPJ_OFF_T n, void* user) {
    auto* in = static_cast<InBuffer*>(user);
    if (n < 0) {
        if (size_t(-n) > in->pos) return -1;
        in->pos -= size_t(-n);
        return n;
    }
    size_t k = std::min<size_t>(size_t(n), in->size - std::min(in->pos, in->size));
    in->pos += k;
    return OPJ_OFF_T(k);
}
OPJ_BOOL InSeek(OPJ_OFF_T n, void* user) {
    auto* in = static_cast<InBuffer*>(user);
    // The end itself is a valid target; the next read there reports the end of the stream.
    if (n < 0 || size_t(n) > in->size) return OPJ_FALSE;
    in->pos = size_t(n);
    return OPJ_TRUE;
}

// ---- One band ----

// Codes `plane` (w x h bytes) into `out`; false when libopenjp2 refuses.
bool EncodeBand(const std::vector<uint8_t>& plane, int w, int h, float bpp1, float bpp2, int& layers,
                int& resolutions, std::vector<uint8_t>& out) {
    opj_image_cmptparm_t cp{};
    cp.dx = cp.dy = 1;
    cp.w = OPJ_UINT32(w);
    cp.h = OPJ_UINT32(h);
    cp.prec = kBandBits;
    cp.sgnd = 0;
    opj_image_t* img = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
    if (!img) return false;
    // The area starts at the origin with 1:1 sampling, so the component is exactly w x h.
    // DecodeBand insists on the same geometry.
    img->x0 = img->y0 = 0;
    img->x1 = OPJ_UINT32(w);
    img->y1 = OPJ_UINT32(h);
    for (size_t i = 0; i < plane.size(); i++)
        img->comps[0].data[i] = plane[i];

    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    const float r1 = RatioFor(bpp1), r2 = RatioFor(bpp2);
    // Layers run from the strongest compression to the weakest, so the second value adds a coarser
    // first layer only when its ratio is the higher one. Values 2 and 0.5 give ratios 4 and 16,
    // hence two layers at 16 and 4; equal values give one layer.
    layers = r2 > r1 ? 2 : 1;
    p.tcp_numlayers = layers;
    if (layers == 2) {
        p.tcp_rates[0] = r2;
        p.tcp_rates[1] = r1;
    } else {
        p.tcp_rates[0] = r1;
    }
    // Makes the encoder allocate data to the layers by the ratios in tcp_rates.
    p.cp_disto_alloc = 1;
    // Selects the 9-7 wavelet, which is lossy even at ratio 1.
    p.irreversible = 1;
    resolutions = ResolutionsFor(w, h);
    p.numresolution = resolutions;

    bool ok = false;
    OutBuffer buf;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    if (codec && stream) {
        Silence(codec);
        opj_stream_set_user_data(stream, &buf, nullptr);
        opj_stream_set_write_function(stream, OutWrite);
        opj_stream_set_skip_function(stream, OutSkip);
        opj_stream_set_seek_function(stream, OutSeek);
        // libopenjp2 needs these steps in this order; the chain stops at the first one that fails.
        ok = opj_setup_encoder(codec, &p, img) && opj_start_compress(codec, img, stream) &&
             opj_encode(codec, stream) && opj_end_compress(codec, stream);
    }
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    opj_image_destroy(img);
    // `out` is replaced only once there is a complete codestream, so a failure leaves its old
    // content.
    if (!ok || buf.data.empty()) return false;
    out.swap(buf.data);
    return true;
}

// Decodes one band into `plane` (w x h bytes); false unless the codestream gives exactly one 8-bit
// plane of that size.
bool DecodeBand(const uint8_t* data, int length, int w, int h, std::vector<uint8_t>& plane) {
    if (!data || length <= 0) return false;
    InBuffer in{data, size_t(length)};
    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_image_t* img = nullptr;
    bool ok = false;
    if (codec && stream) {
        Silence(codec);
        opj_stream_set_user_data(stream, &in, nullptr);
        opj_stream_set_user_data_length(stream, OPJ_UINT64(length));
        opj_stream_set_read_function(stream, InRead);
        opj_stream_set_skip_function(stream, InSkip);
        opj_stream_set_seek_function(stream, InSeek);
        // The header's size and component count are compared before opj_decode, so a codestream of
        // another size is refused before its samples are decoded.
        ok = opj_setup_decoder(codec, &dp) && opj_read_header(stream, codec, &img) && img &&
             img->numcomps == 1 && img->x0 == 0 && img->y0 == 0 && img->x1 == OPJ_UINT32(w) &&
             img->y1 == OPJ_UINT32(h) && opj_decode(codec, stream, img) && opj_end_decompress(codec, stream);
        // The component has its own size, which subsampling can make smaller than the image area.
        // The copy below reads w * h samples, so both must agree.
        ok = ok && img->comps[0].w == OPJ_UINT32(w) && img->comps[0].h == OPJ_UINT32(h) &&
             img->comps[0].prec == OPJ_UINT32(kBandBits) && !img->comps[0].sgnd && img->comps[0].data;
    }
    if (ok) {
        plane.resize(size_t(w) * size_t(h));
        // Clamping turns a sample of 258 into 255, where a bare cast would give 2.
        for (size_t i = 0; i < plane.size(); i++)
            plane[i] = uint8_t(std::clamp<OPJ_INT32>(img->comps[0].data[i], 0, 255));
    }
    // The header step may have made an image even when a later step failed, so cleanup runs on
    // both outcomes.
    if (img) opj_image_destroy(img);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    return ok;
}

// ---- The coder objects ----

int BandsOf(const WVImage* im) {
    // Answers the channel count, or 0 for an image that cannot be coded; both directions start
    // with this test. 24 bits gives 3, 12 fails on the remainder and 40 fails as five channels.
    if (!im || !im->pixels || im->width <= 0 || im->height <= 0) return 0;
    if (im->bitsPerPixel % kBandBits) return 0;
    int bands = im->bitsPerPixel / kBandBits;
    if (bands < 1 || bands > WV_MAX_BANDS) return 0;
    // The product is formed in 64 bits, since 65536 x 65536 would overflow an int.
    if ((long long)im->width * im->height > kMaxPixels) return 0;
    // Rows may carry padding but must hold all their pixels; this also refuses a negative
    // rowBytes.
    if ((long long)im->rowBytes < (long long)im->width * bands) return 0;
    return bands;
}

struct Coder {
    // Must stay the first member, because ReleaseCoder and Compress cast the WVCoder pointer back
    // to Coder.
    WVCoder base;
    // Owns the memory that the byte blocks point to; another Compress on the same coder replaces
    // it.
    std::vector<uint8_t> bytes[WV_MAX_BANDS];
    std::vector<int32_t> words[WV_MAX_BANDS];
};

void* NoInterface(WVCoder*) {
    return nullptr;
}
int NoCount(WVCoder*) {
    return 0;
}
void ReleaseCoder(WVCoder* self) {
    // The object was allocated as a Coder, so it must be deleted as one for the vectors to be
    // freed.
    delete reinterpret_cast<Coder*>(self);
}

// Resets all four entries, so channels the image lacks read as null. Both arrays must be non-null,
// even when no words are wanted.
void ClearBlocks(WVByteBlock bytes[WV_MAX_BANDS], WVWordBlock words[WV_MAX_BANDS]) {
    for (int b = 0; b < WV_MAX_BANDS; b++) {
        bytes[b] = WVByteBlock{nullptr, 0};
        words[b] = WVWordBlock{nullptr, 0};
    }
}

// Pulls one channel at a time out of the interleaved pixels, codes it into the coder's own vector
// and points the caller's block there. Only the first two values of `bpp` are read.
int Compress(WVCoder* self, const WVImage* im, WVByteBlock bytes[WV_MAX_BANDS],
             WVWordBlock words[WV_MAX_BANDS], const float bpp[3], bool withWords) {
    Coder* c = reinterpret_cast<Coder*>(self);
    ClearBlocks(bytes, words);
    const int bands = BandsOf(im);
    if (!bands || !bpp) return 0;
    const int w = im->width, h = im->height;
    std::vector<uint8_t> plane(size_t(w) * size_t(h));
    for (int b = 0; b < bands; b++) {
        for (int y = 0; y < h; y++) {
            const uint8_t* row = im->pixels + size_t(y) * size_t(im->rowBytes);
            // Channel b of pixel x is byte x * bands + b: with three channels, channel 1 of pixel
            // 2 is byte 7.
            for (int x = 0; x < w; x++)
                plane[size_t(y) * w + x] = row[size_t(x) * bands + b];
        }
        int layers = 0, resolutions = 0;
        if (!EncodeBand(plane, w, h, bpp[0], bpp[1], layers, resolutions, c->bytes[b])) {
            // Withdraws the blocks of the channels already coded, so a failure never hands out
            // part of an image.
            ClearBlocks(bytes, words);
            return 0;
        }
        // Taken after EncodeBand, which swaps a new buffer into the vector.
        bytes[b] = WVByteBlock{c->bytes[b].data(), int32_t(c->bytes[b].size())};
        if (withWords) {
            c->words[b] = {w, h, layers, resolutions};
            words[b] = WVWordBlock{c->words[b].data(), kWordCount};
        }
    }
    return 1;
}

// The coder and the rates are not used: the codestreams carry what is needed, and the caller's
// image must already have the matching size.
int Decompress(WVCoder*, const WVImage* im, WVByteBlock bytes[WV_MAX_BANDS], WVWordBlock words[WV_MAX_BANDS],
               const float*, bool withWords) {
    const int bands = BandsOf(im);
    if (!bands || !bytes) return 0;
    const int w = im->width, h = im->height;
    // Decode every band before writing, so that a refused band leaves the image alone.
    std::vector<uint8_t> planes[WV_MAX_BANDS];
    for (int b = 0; b < bands; b++) {
        // A missing or short word block is not an error, because DecodeBand checks the size
        // against the codestream itself.
        if (withWords && words && words[b].words && words[b].count >= 2 &&
            (words[b].words[0] != w || words[b].words[1] != h))
            return 0;
        if (!DecodeBand(bytes[b].data, bytes[b].length, w, h, planes[b])) return 0;
    }
    // Only width * bands bytes of each row are written, so row padding keeps its content.
    for (int y = 0; y < h; y++) {
        uint8_t* row = im->pixels + size_t(y) * size_t(im->rowBytes);
        for (int x = 0; x < w; x++)
            for (int b = 0; b < bands; b++)
                row[size_t(x) * bands + b] = planes[b][size_t(y) * w + x];
    }
    return 1;
}

// The entries follow the field order of WVCoderTable; the two tables differ only in the Code slot.
const WVCoderTable kCompressorTable = {NoInterface, NoCount, ReleaseCoder, Compress};
const WVCoderTable kDecompressorTable = {NoInterface, NoCount, ReleaseCoder, Decompress};

void* MakeCoder(WVCoder** out, const WVCoderTable* table) {
    if (!out) return nullptr;
    // Exhausted memory for the object gives null here instead of an exception; the same pointer is
    // stored and returned.
    Coder* c = new (std::nothrow) Coder;
    if (c) c->base.table = table;
    *out = c ? &c->base : nullptr;
    return *out;
}

} // namespace

// C linkage keeps the names unmangled, and default visibility exports them even in a build that
// hides symbols.
#define ORV_WRITER_EXPORT extern "C" __attribute__((visibility("default")))

ORV_WRITER_EXPORT void* CreateKstWriter(void*) {
    return nullptr;
}
ORV_WRITER_EXPORT void* CreateJpegWriter(void*) {
    return nullptr;
}
ORV_WRITER_EXPORT void* CreateMeshWriter(void*) {
    return nullptr;
}
#ifndef ORV_WRITER_WITHOUT_BBOX
// Defining ORV_WRITER_WITHOUT_BBOX removes this symbol altogether, which differs from answering
// null.
ORV_WRITER_EXPORT void* CreateSceneBBoxWriter(void*) {
    return nullptr;
}
#endif
ORV_WRITER_EXPORT void* CreateWaveletWriter(void*) {
    return nullptr;
}
ORV_WRITER_EXPORT void* CreateMaterialWriter(void*) {
    return nullptr;
}
ORV_WRITER_EXPORT void* CreateWVCompressor(WVCoder** out) {
    return MakeCoder(out, &kCompressorTable);
}
// Makes the same Coder type as the compressor, but its vectors stay empty.
ORV_WRITER_EXPORT void* CreateWVDecompressor(WVCoder** out) {
    return MakeCoder(out, &kDecompressorTable);
}
ORV_WRITER_EXPORT void* CreateDataWriter(void*) {
    return nullptr;
}
ORV_WRITER_EXPORT void* CreateDirectoryWriter(void*) {
    return nullptr;
}
