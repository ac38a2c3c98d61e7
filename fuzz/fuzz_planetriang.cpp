// Point lists into the planar triangulation of lines: the first byte chooses closed or open lines,
// the coordinate form and the number of lines; the rest are the points. Forms: raw float pairs
// (NaN, infinities, huge and tiny values as they come), small integer pairs (duplicates, collinear
// and overlapping sides), and the same pairs scaled to huge or tiny magnitudes. TriangLine builds the
// triangulation, Mark marks it in both modes, and every point is located. The triangulation must
// keep its rules and every side must be a chain of edges; for closed integer lines the inside answer
// must match the even-odd rule at points off the lines.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/mesh/TriangLine.h"
#include "tests/support/ContourInside.h"
#include "tests/support/PlaneTriangCheck.h"

using namespace zel;

namespace {

enum Form { kRawFloats = 0, kSmallInts = 1, kHugeInts = 2, kTinyInts = 3 };
constexpr float kHugeScale = 1e35f;
constexpr float kTinyScale = 1e-40f;
// Query points of the even-odd comparison: this far off every line at least.
constexpr double kOffLine = 1e-3;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_planetriang: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t head = data[0];
    const bool closed = head & 1;
    const Form form = Form((head >> 1) & 3);
    const int lineCount = 1 + (head >> 3);
    ++data;
    --size;
    std::vector<FPoint> points;
    if (form == kRawFloats) {
        for (size_t i = 0; i + 8 <= size; i += 8) {
            float xy[2];
            std::memcpy(xy, data + i, sizeof xy);
            points.emplace_back(xy[0], xy[1]);
        }
    } else {
        const float scale = form == kHugeInts ? kHugeScale : form == kTinyInts ? kTinyScale : 1.0f;
        for (size_t i = 0; i + 2 <= size; i += 2)
            points.emplace_back(float(int8_t(data[i])) * scale, float(int8_t(data[i + 1])) * scale);
    }
    TAry<TAry<FPoint>> lines;
    const size_t per = points.size() / size_t(lineCount) + 1;
    for (size_t i = 0; i < points.size(); i += per) {
        TAry<FPoint> line;
        for (size_t j = i; j < points.size() && j < i + per; ++j)
            line.Add(points[j]);
        lines.Add(line);
    }
    TriangLine tl(nullptr, 0.0);
    tl.AddLines(lines, closed);
    DuPlaneTriang* t = tl.GetTriang();
    if (!t) {
        for (const FPoint& p : points)
            Check(!std::isfinite(p.x) || !std::isfinite(p.y), "a finite point made no triangulation");
        return 0;
    }
    Check(t->GetNumDropped() == 0, "a part of a side was dropped");
    const std::string m = test::CheckLineTriang(*t, test::SidesOf(lines, closed));
    if (!m.empty()) std::fprintf(stderr, "%s\n", m.c_str());
    Check(m.empty(), "the triangulation breaks its rules");

    TempFaceFlag outside(*t), inside(*t);
    tl.Mark(outside, TriangWithLinkRank::kMarkEven);
    tl.Mark(inside, TriangWithLinkRank::kMarkOdd);
    for (const FPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const DuFace* f = t->LocateFace(DPoint(p.x, p.y), t->GetStartFace());
        Check(f != nullptr, "an inserted point is not located");
        Check(bool(f->flags & outside) != bool(f->flags & inside), "the two marks are not complements");
    }
    if (closed && form == kSmallInts) {
        const ContourInside oracle(lines);
        for (const FPoint& p0 : points) {
            const FPoint p(p0.x + 0.37f, p0.y + 0.21f);
            if (test::DistanceToLines(lines, p) < kOffLine) continue;
            const DuFace* f = t->LocateFace(DPoint(p.x, p.y), t->GetStartFace());
            const bool in = f && !(f->flags & outside);
            Check(in == oracle.Inside(p), "the inside answer differs from the even-odd rule");
        }
    }
    outside.ClearAll();
    inside.ClearAll();
    return 0;
}
