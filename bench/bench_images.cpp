// The in-memory ".mxn" round trip (WaveletFile: compress through the writer module, write, read,
// decompress) beside libopenjp2 alone at the same rates (one J2K codestream per band, no container:
// the container's and the module's overhead in bytes and time) and beside libjpeg-turbo at equal
// PSNR (the lowest JPEG quality whose PSNR reaches the ".mxn" result's), on generated images and on
// textures that Debian's assimp-testmodels package ships.
//
// Counters: bytes (coded size), psnr (dB), and for JPEG the quality that matched and whether it
// reached the target at all.

#include <benchmark/benchmark.h>

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/image/ByteIO.h"
#include "platform/core/image/ImageFormat.h"
#include "platform/core/image/Jpeg.h"
#include "texture/WaveletFile.h"

using namespace zel;

namespace {

// Args pairs each of these with every image. They are settings for WaveletFile::SetQuality; the
// JPEG benchmark uses them only to get a target PSNR and searches for its own quality.
constexpr int kQualities[] = {20, 50, 80};

struct TestImage {
    std::string name;
    Snap image;
};

// Builds a three-channel test image from sine waves. The noise generator starts from a fixed
// state, so every run codes identical pixels and the byte counts stay comparable between runs.
Snap Generated(int w, int h, bool detailed) {
    Snap s(w, h, 3);
    uint32_t r = 7;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 3; k++) {
                double v = 128 + 60 * std::sin(0.02 * x + k) + 50 * std::cos(0.03 * y - k);
                if (detailed) {
                    r = r * 1664525u + 1013904223u;
                    // The shift keeps the top five bits of the 32-bit state, so the noise lies in
                    // 0 to 31. The wave's frequency grows with the channel number, which makes the
                    // three bands differ.
                    v += 30 * std::sin(0.9 * x * (k + 1)) + double(r >> 27);
                }
                // Without detail the value stays within 128 ± 110, that is 18 to 238. Detail can
                // push it to about 299 or below zero, and converting an out-of-range double to
                // uint8_t is undefined, so the clamp comes first.
                s.At(x, y)[k] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
    return s;
}

// The list is built on the first call, which comes from Args while the benchmarks are being
// registered. A position in it is the benchmark's first argument, so the order must not change
// during a run.
const std::vector<TestImage>& Images() {
    static const std::vector<TestImage> images = [] {
        std::vector<TestImage> v;
        v.push_back({"smooth512", Generated(512, 512, false)});
        v.push_back({"detailed512", Generated(512, 512, true)});
        const char* files[] = {"/usr/share/assimp/models/Collada/duck_sample.jpg",
                               "/usr/share/assimp/models/IQM/Body.jpg",
                               "/usr/share/assimp/models/IRRMesh/brownground_1-1.jpg"};
        for (const char* f : files) {
            std::unique_ptr<Snap> s(ReadImage(f));
            // An image that cannot be read is skipped and the later ones move up, so an index does
            // not identify a file across machines. The label does.
            if (s) v.push_back({std::filesystem::path(f).stem().string(), std::move(*s)});
        }
        return v;
    }();
    return images;
}

double Psnr(const Snap& a, const Snap& b) {
    double se = 0;
    long long n = 0;
    for (int y = 0; y < a.Height(); y++)
        for (int i = 0; i < a.PackedRowBytes(); i++, n++) {
            double d = double(a.Row(y)[i]) - double(b.Row(y)[i]);
            se += d * d;
        }
    // Identical images would divide by zero, so they get a fixed 99 dB. An empty image also ends
    // here, before the division by n.
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

// ---- The .mxn round trip ----

struct MxnResult {
    // The zeros stand for failure: if compression fails both stay 0, and if only decompression
    // fails bytes is set while psnr stays 0.
    int bytes = 0;
    double psnr = 0;
    float bpp1 = 0, bpp2 = 0;
};

MxnResult MxnRoundTrip(const Snap& in, int quality) {
    MxnResult r;
    WaveletFile f;
    f.SetQuality(quality);
    r.bpp1 = f.BitsPerPixel1();
    r.bpp2 = f.BitsPerPixel2();
    // Compress takes a non-const pointer, so it works on a copy and the input remains the
    // reference for Psnr.
    Snap copy = in;
    if (!f.Compress(&copy, false)) return r;
    MemByteBuffer buf;
    f.Write(&buf);
    // Reading into a second WaveletFile makes the result depend on the written bytes alone, not on
    // state left in f.
    WaveletFile g;
    g.Read(&buf);
    std::unique_ptr<Snap> out(g.Decompress());
    r.bytes = buf.Length();
    if (out) r.psnr = Psnr(in, *out);
    return r;
}

void BM_MxnRoundTrip(benchmark::State& state) {
    const TestImage& t = Images()[size_t(state.range(0))];
    const int q = int(state.range(1));
    MxnResult r;
    // An iteration covers the image copy, both coding directions and the PSNR sum. The counters
    // below report the last iteration's result.
    for (auto _ : state)
        benchmark::DoNotOptimize(r = MxnRoundTrip(t.image, q));
    state.SetLabel(t.name);
    state.counters["bytes"] = r.bytes;
    state.counters["psnr"] = r.psnr;
}

// ---- libopenjp2 alone, at the rates the module uses (platform/writer/FORMAT.md) ----

struct Buf {
    std::vector<uint8_t> data;
    // Next byte to read or write, shared by all four callbacks. The codestream's length is
    // data.size(), not pos.
    size_t pos = 0;
};
OPJ_SIZE_T WriteFn(void* p, OPJ_SIZE_T n, void* u) {
    Buf* b = static_cast<Buf*>(u);
    // Grows only when the write passes the end, so writing after a backward seek overwrites bytes
    // in place and keeps the length.
    if (b->pos + n > b->data.size()) b->data.resize(b->pos + n);
    std::memcpy(b->data.data() + b->pos, p, n);
    b->pos += n;
    return n;
}
OPJ_SIZE_T ReadFn(void* p, OPJ_SIZE_T n, void* u) {
    Buf* b = static_cast<Buf*>(u);
    // OpenJPEG expects -1, not 0, at the end of the stream. Returning here also keeps the unsigned
    // subtraction below from wrapping.
    if (b->pos >= b->data.size()) return OPJ_SIZE_T(-1);
    size_t k = std::min<size_t>(n, b->data.size() - b->pos);
    std::memcpy(p, b->data.data() + b->pos, k);
    b->pos += k;
    return k;
}
OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* u) {
    Buf* b = static_cast<Buf*>(u);
    // The sum is done in the signed offset type because a skip may be negative.
    b->pos = size_t(OPJ_OFF_T(b->pos) + n);
    return n;
}
OPJ_BOOL SeekFn(OPJ_OFF_T n, void* u) {
    static_cast<Buf*>(u)->pos = size_t(n);
    return OPJ_TRUE;
}
void Quiet(const char*, void*) {}

// Turns bits per sample into OpenJPEG's compression ratio for 8-bit samples: 2 bits give 4, and 8
// or more give 1. The floor of 0.05 avoids a division by zero and caps the ratio at 160.
float Ratio(float bpp) {
    float b = std::max(bpp, 0.05f);
    return b >= 8.0f ? 1.0f : 8.0f / b;
}

// Codes one plane and decodes it back; answers the codestream's size.
int Openjp2Plane(const std::vector<uint8_t>& plane, int w, int h, float bpp1, float bpp2,
                 std::vector<uint8_t>& back) {
    opj_image_cmptparm_t cp{};
    cp.dx = cp.dy = 1;
    cp.w = OPJ_UINT32(w);
    cp.h = OPJ_UINT32(h);
    cp.prec = 8;
    opj_image_t* img = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
    // opj_image_create sizes the component but leaves the image's extent unset. With an origin of
    // 0 and a sampling step of 1 it equals the plane size.
    img->x1 = OPJ_UINT32(w);
    img->y1 = OPJ_UINT32(h);
    for (size_t i = 0; i < plane.size(); i++)
        img->comps[0].data[i] = plane[i];
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    const float r1 = Ratio(bpp1), r2 = Ratio(bpp2);
    // OpenJPEG wants layer ratios in falling order, the coarsest first. Rates of 2 and 0.5 bits
    // give r1 = 4 and r2 = 16, so two layers at 16 and 4; if r2 is not larger, one layer at r1 is
    // coded.
    p.tcp_numlayers = r2 > r1 ? 2 : 1;
    p.tcp_rates[0] = p.tcp_numlayers == 2 ? r2 : r1;
    p.tcp_rates[1] = r1;
    // Makes the encoder allocate bytes by the ratios in tcp_rates. The next setting selects the
    // lossy 9/7 wavelet.
    p.cp_disto_alloc = 1;
    p.irreversible = 1;
    Buf buf;
    opj_codec_t* c = opj_create_compress(OPJ_CODEC_J2K);
    opj_set_warning_handler(c, Quiet, nullptr);
    opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // No free function is passed, so buf stays owned by this function and has to outlive the
    // stream.
    opj_stream_set_user_data(s, &buf, nullptr);
    opj_stream_set_write_function(s, WriteFn);
    opj_stream_set_skip_function(s, SkipFn);
    opj_stream_set_seek_function(s, SeekFn);
    opj_setup_encoder(c, &p, img);
    opj_start_compress(c, img, s);
    opj_encode(c, s);
    opj_end_compress(c, s);
    opj_stream_destroy(s);
    opj_destroy_codec(c);
    opj_image_destroy(img);

    // The encoder left pos where it stopped writing; the decoder has to start at the first byte.
    buf.pos = 0;
    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    c = opj_create_decompress(OPJ_CODEC_J2K);
    s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(s, &buf, nullptr);
    // The callbacks cannot tell the library how long the data is, so the length is given
    // explicitly.
    opj_stream_set_user_data_length(s, buf.data.size());
    opj_stream_set_read_function(s, ReadFn);
    opj_stream_set_skip_function(s, SkipFn);
    opj_stream_set_seek_function(s, SeekFn);
    opj_setup_decoder(c, &dp);
    opj_image_t* out = nullptr;
    opj_read_header(s, c, &out);
    opj_decode(c, s, out);
    opj_end_decompress(c, s);
    back.resize(plane.size());
    for (size_t i = 0; i < back.size(); i++)
        back[i] = uint8_t(std::clamp<OPJ_INT32>(out->comps[0].data[i], 0, 255));
    opj_image_destroy(out);
    opj_stream_destroy(s);
    opj_destroy_codec(c);
    return int(buf.data.size());
}

void BM_Openjp2Alone(benchmark::State& state) {
    const TestImage& t = Images()[size_t(state.range(0))];
    // Nothing is compressed with this object; it only translates the quality into the two bit
    // rates.
    WaveletFile f;
    f.SetQuality(int(state.range(1)));
    const Snap& in = t.image;
    const int bpp = in.BytesPerPixel(), w = in.Width(), h = in.Height();
    // Splitting the pixels into planes happens before the timed loop, while putting the decoded
    // planes back together is inside it.
    std::vector<std::vector<uint8_t>> planes(size_t(bpp), std::vector<uint8_t>(size_t(w) * h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < bpp; k++)
                planes[size_t(k)][size_t(y) * w + x] = in.At(x, y)[k];
    int bytes = 0;
    Snap out(w, h, bpp);
    for (auto _ : state) {
        // Reset in each iteration so the counter holds the sum over one image's bands, not over
        // all iterations.
        bytes = 0;
        for (int k = 0; k < bpp; k++) {
            std::vector<uint8_t> back;
            bytes += Openjp2Plane(planes[size_t(k)], w, h, f.BitsPerPixel1(), f.BitsPerPixel2(), back);
            for (size_t i = 0; i < back.size(); i++)
                out.Pixels()[i * size_t(bpp) + size_t(k)] = back[i];
        }
    }
    state.SetLabel(t.name);
    state.counters["bytes"] = bytes;
    state.counters["psnr"] = Psnr(in, out);
}

// ---- libjpeg-turbo at equal PSNR ----

struct JpegResult {
    int bytes = 0;
    double psnr = 0;
};

JpegResult JpegRoundTrip(const Snap& in, int quality) {
    JpegResult r;
    MemByteBuffer buf;
    jpeg_custom::SnapPixelSource src(&in, IPoint(in.Width(), in.Height()));
    jpeg_custom::write_jpeg_snap(&buf, src, quality, true);
    Snap out(in.Width(), in.Height(), in.BytesPerPixel());
    jpeg_custom::SnapPixelDest dest(&out);
    jpeg_custom::read_jpeg_snap(&buf, dest);
    r.bytes = buf.Length();
    // If the reader redirected its output to another image, the decoded pixels are taken from
    // there instead of from out.
    r.psnr = Psnr(in, dest.Redirected() ? *dest.Redirected() : out);
    return r;
}

void BM_JpegEqualPsnr(benchmark::State& state) {
    const TestImage& t = Images()[size_t(state.range(0))];
    const double target = MxnRoundTrip(t.image, int(state.range(1))).psnr;
    // Steps upward from 1, so the first hit is the lowest matching quality even if PSNR does not
    // rise evenly. The loop ends at 100 without testing it, which is why "reached" is checked
    // afterwards. Neither the search nor the target's round trip is timed.
    int q = 1;
    while (q < 100 && JpegRoundTrip(t.image, q).psnr < target)
        q++;
    JpegResult r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = JpegRoundTrip(t.image, q));
    state.SetLabel(t.name);
    state.counters["bytes"] = r.bytes;
    state.counters["psnr"] = r.psnr;
    state.counters["quality"] = q;
    // 0 when even quality 100 stays below the target (4:2:0 chroma subsampling caps colour detail).
    state.counters["reached"] = r.psnr >= target ? 1 : 0;
}

// Registers every image and quality pair: the image index becomes state.range(0), the quality
// state.range(1).
void Args(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < int(Images().size()); i++)
        for (int q : kQualities)
            b->Args({i, q});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MxnRoundTrip)->Apply(Args);
BENCHMARK(BM_Openjp2Alone)->Apply(Args);
BENCHMARK(BM_JpegEqualPsnr)->Apply(Args);

} // namespace

BENCHMARK_MAIN();
