// Off-screen rendering of tori of 100k and 1M triangles into 320 x 320 images: the software
// rasteriser PBRenderer beside Mesa's off-screen renderer (OSMesa, fixed-function OpenGL with a depth
// buffer and one light), each frame cleared and drawn whole; and one whole quality curve of a
// simplified torus with the default parameters.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "platform/renderers/PBRenderer.h"
#include "simplify/MultiresGenerator.h"
#include "simplify/QCGenerator.h"
#include "tools/meshgen/MeshGen.h"

namespace {

using namespace zel;

constexpr int kSize = 320;
constexpr float kHalfBox = 1.5f; // the tori of meshgen fit in [-1.35, 1.35]

// Both tori are built on the first call, whichever size is asked for, and live until the process
// ends, so the references stay valid. There are just two sizes: any count above 100000, say
// 200000, returns the million-face torus.
const meshgen::TriMesh& Torus(std::size_t faces) {
    static meshgen::TriMesh small = meshgen::MakeTorusWithFaces(100000);
    static meshgen::TriMesh large = meshgen::MakeTorusWithFaces(1000000);
    return faces <= 100000 ? small : large;
}

// The torus tilted so that its hole and sides both show.
CTransform View() {
    CTransform t;
    // The angle 1.0 is the counterpart of the 57.2957795 degrees (one radian) given to glRotatef
    // in BM_OSMesa; change both together or the two renderers draw different views.
    t.rot = CRotation(FVector(1, 0, 0), 1.0f);
    return t;
}

void BM_PBRenderer(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    std::unique_ptr<PBRenderer> r(PBRenderer::Create());
    // One 32-bit element per pixel, 320 * 320 = 102400 in all. The renderer is handed the raw
    // pointer, so the vector must not be resized afterwards.
    std::vector<uint32_t> image(size_t(kSize) * kSize);
    r->ResizeSurface(kSize, kSize, 32);
    r->SetSurface(image.data(), kSize, kSize);
    r->SetProjection(ProjMat::Ortho(-kHalfBox, kHalfBox, -kHalfBox, kHalfBox, -kHalfBox, kHalfBox));
    r->SetTransform(View());
    for (auto _ : state) {
        r->Clear(kOpaqueBlack);
        r->BeginTriangles();
        // Corners go in one call at a time, three in a row per triangle, so 100000 triangles make
        // 300000 Vertex calls. The index lookups are part of the measured time here, whereas
        // BM_OSMesa expands its indices before the loop.
        for (uint32_t i : m.indices)
            r->Vertex(FVector(m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]));
        r->EndTriangles();
        benchmark::DoNotOptimize(image.data());
    }
    // Items are triangles: 10 iterations over 100000 faces report 1000000 items, from which the
    // library derives the rate.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.FaceCount()));
}
BENCHMARK(BM_PBRenderer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OSMesa(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    // RGBA colour with a 24-bit depth buffer, no stencil or accumulation planes, and no context to
    // share with.
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (ctx == nullptr) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    std::vector<uint32_t> image(size_t(kSize) * kSize);
    // The gl calls below need this current context, which draws straight into image. The vector is
    // freed at function exit, after OSMesaDestroyContext.
    OSMesaMakeCurrent(ctx, image.data(), GL_UNSIGNED_BYTE, kSize, kSize);
    // Face normals for flat shading, as PBRenderer shades.
    std::vector<float> pos, nrm;
    // Three floats for each of a triangle's three corners: 300000 indices need 900000 floats per
    // array.
    pos.reserve(m.indices.size() * 3);
    nrm.reserve(m.indices.size() * 3);
    for (std::size_t f = 0; f < m.FaceCount(); ++f) {
        FVector c[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t i = m.indices[3 * f + size_t(k)];
            c[k] = FVector(m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]);
        }
        // The cross product of two edges is not of unit length, hence GL_NORMALIZE below. All
        // three corners get the same normal, so flat shading gives one colour whichever corner
        // supplies it.
        const FVector n = (c[1] - c[0]) ^ (c[2] - c[0]);
        for (const FVector& v : c) {
            pos.insert(pos.end(), {v.x, v.y, v.z});
            nrm.insert(nrm.end(), {n.x, n.y, n.z});
        }
    }
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kHalfBox, kHalfBox, -kHalfBox, kHalfBox, -kHalfBox, kHalfBox);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(57.2957795f, 1, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_FLAT);
    // Back faces are lit with the normal reversed, so brightness does not hinge on the winding.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // OpenGL keeps only the pointers and reads the arrays at each glDrawArrays; pos and nrm must
    // not grow or go away before the loop ends.
    glVertexPointer(3, GL_FLOAT, 0, pos.data());
    glNormalPointer(GL_FLOAT, 0, nrm.data());
    glClearColor(0, 0, 0, 1);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The count is in vertices, not triangles: 900000 floats / 3 = 300000.
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(pos.size() / 3));
        // Waits until the drawing is complete; without it the loop could time only the submission
        // of commands.
        glFinish();
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.FaceCount()));
    OSMesaDestroyContext(ctx);
}
BENCHMARK(BM_OSMesa)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A whole quality curve (default parameters: 10 radii, 6 views) of a torus of 2,000 triangles
// simplified into a history.
void BM_QualityCurve(benchmark::State& state) {
    // 40 * 25 quads of two triangles each make the 2,000 faces.
    const meshgen::TriMesh m = meshgen::MakeTorus(40, 25);
    std::vector<FVector> positions(m.VertexCount());
    for (std::size_t v = 0; v < positions.size(); ++v)
        positions[v] = FVector(m.positions[3 * v], m.positions[3 * v + 1], m.positions[3 * v + 2]);
    auto obj = std::make_unique<DuTrans>();
    obj->BuildFromTriangles(aryptr<const FVector>(positions.data(), int(positions.size())),
                            aryptr<const uint32_t>(m.indices.data(), int(m.indices.size())));
    refptr<DuMultiresGenerator> g = CreateMultiresGenerator();
    g->Generate(obj.get(), nullptr);
    refptr<QCGenerator> qc(CreateQCGenerator());
    for (auto _ : state) {
        // Puts the object back at the top position of its history, so a pass does not depend on
        // where the previous one left it. Generate has to run before this, as it fills that
        // history.
        obj->SetPos(obj->GetHistory()->GetMaxPos());
        qc->Compute(obj.get(), nullptr);
    }
}
// The count is fixed at one, so the library does not repeat the computation to fill its minimum
// time.
BENCHMARK(BM_QualityCurve)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
