// History files of a one-million-triangle object simplified into a full progressive history:
// written to and read from memory and through a file, beside our own binary PLY writer and reader
// (platform/host) on the same triangles at full resolution. PLY holds the triangles only; the
// history file also holds every level of the history, so it carries more for its time.

#include "tools/meshgen/MeshGen.h"

#include "platform/core/BitStream.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/QBIHistFile.h"
#include "platform/file/QBOHistFile.h"
#include "platform/host/MeshFileReader.h"
#include "platform/host/MeshFileWriter.h"
#include "simplify/MultiresGenerator.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kTriangles = 1'000'000;

// The object, simplified once per run and left at full resolution.
zel::DuTrans& Object() {
    static std::unique_ptr<zel::DuTrans> obj = [] {
        meshgen::TriMesh m = meshgen::MakeTorusWithFaces(kTriangles);
        zel::MeshFileData data;
        data.positions = std::move(m.positions);
        data.triangles.assign(m.indices.begin(), m.indices.end());
        auto o = std::make_unique<zel::DuTrans>();
        zel::BuildMeshObject(data, *o);
        zel::refptr<zel::DuMultiresGenerator> g = zel::CreateMultiresGenerator();
        zel::DuMultiresParams p;
        g->SetParams(p);
        g->Generate(o.get(), nullptr);
        o->SetPos(1 << 30);
        return o;
    }();
    return *obj;
}

std::string TempPath(const char* ext) {
    return (std::filesystem::temp_directory_path() / ("bench_histfile." + std::to_string(::getpid()) + ext))
        .string();
}

zel::BitStream& Written() {
    static zel::BitStream s;
    if (s.GetByteCount() == 0) {
        zel::DuTrans* objs[1] = {&Object()};
        zel::QBOHistFile(&s, false).Write(zel::aryptr<zel::DuTrans* const>(objs, 1), nullptr);
    }
    return s;
}

void BM_HistFileWrite(benchmark::State& state) {
    zel::DuTrans* objs[1] = {&Object()};
    std::size_t bytes = 0;
    for (auto _ : state) {
        zel::BitStream s;
        zel::QBOHistFile(&s, false).Write(zel::aryptr<zel::DuTrans* const>(objs, 1), nullptr);
        bytes = s.GetByteCount();
        benchmark::DoNotOptimize(s.GetData());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["triangles"] = double(Object().GetNumFaces());
}

void BM_HistFileRead(benchmark::State& state) {
    const zel::BitStream& file = Written();
    for (auto _ : state) {
        zel::BitStream s(file.GetData(), file.GetByteCount());
        zel::QBIStdIOHistFile in(&s);
        zel::PtrTAry<zel::DuTrans> objs;
        in.ReadAll(objs);
        benchmark::DoNotOptimize(objs.Count());
        objs.DeleteAll();
    }
    state.counters["bytes"] = double(file.GetByteCount());
}

// Write and read through a file, as the PLY comparison does.
void BM_HistFileWriteReadFile(benchmark::State& state) {
    const std::string path = TempPath(".orvh");
    zel::DuTrans* objs[1] = {&Object()};
    for (auto _ : state) {
        zel::BitStream s;
        zel::QBOHistFile(&s, false).Write(zel::aryptr<zel::DuTrans* const>(objs, 1), nullptr);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(s.GetData()), std::streamsize(s.GetByteCount()));
        std::ifstream f(path, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(f), {});
        zel::BitStream r(bytes.data(), bytes.size());
        zel::QBIStdIOHistFile in(&r);
        zel::PtrTAry<zel::DuTrans> back;
        in.ReadAll(back);
        benchmark::DoNotOptimize(back.Count());
        back.DeleteAll();
    }
    std::filesystem::remove(path);
}

// Our binary PLY writer and reader on the same triangles (full resolution, no history).
void BM_PlyWriteReadFile(benchmark::State& state) {
    const std::string path = TempPath(".ply");
    zel::MeshFileData data = zel::ExtractMeshData(Object());
    for (auto _ : state) {
        zel::WriteMeshFile(path, data);
        std::unique_ptr<zel::DuTrans> back = zel::LoadMeshFile(path);
        benchmark::DoNotOptimize(back->GetNumFaces());
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

BENCHMARK(BM_HistFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistFileWriteReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlyWriteReadFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
