// orvsimplify: simplifies a mesh file (or a built-in torus) into a progressive history and prints
// its levels. See SimplifyHelp() for the usage; exit status 0 success, 1 failed run, 2 bad arguments.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/HostRegistries.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/MeshFileReader.h"
#include "tools/SimplifyOptions.h"
#include "tools/SimplifyRun.h"
#include "tools/TerminalExe.h"
#include "tools/meshgen/MeshGen.h"

namespace {

std::unique_ptr<zel::DuTrans> BuiltInMesh() {
    meshgen::TriMesh torus = meshgen::MakeDefaultMesh();
    zel::MeshFileData data;
    data.positions = std::move(torus.positions);
    data.triangles.assign(torus.indices.begin(), torus.indices.end());
    auto object = std::make_unique<zel::DuTrans>();
    zel::BuildMeshObject(data, *object);
    return object;
}

int Run(const orvtools::SimplifyOptions& options) {
    orvtools::TerminalExe exe(std::cerr, options.progress);
    zel::SetOrvExe(&exe);
    struct Uninstall {
        ~Uninstall() { zel::SetOrvExe(nullptr); }
    } uninstall;

    std::unique_ptr<zel::DuTrans> object;
    std::string name;
    if (options.meshFile.empty()) {
        object = BuiltInMesh();
        name = "built-in torus";
    } else {
        object = zel::LoadMeshFile(options.meshFile);
        name = std::filesystem::path(options.meshFile).filename().string();
    }
    std::printf("simplifying %s (%d faces)\n", name.c_str(), object->GetNumFaces());
    std::fflush(stdout);
    orvtools::SimplifyReport report = orvtools::SimplifyIntoHistory(*object, options);
    std::fputs(orvtools::FormatReport(report, name).c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    orvtools::SimplifyOptions options;
    try {
        options = orvtools::ParseSimplifyOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const zel::ErrorX& x) {
        std::fprintf(stderr, "orvsimplify: %s\n", x.what());
        return 2;
    }
    if (options.help) {
        std::fputs(orvtools::SimplifyHelp().c_str(), stdout);
        return 0;
    }
    try {
        return Run(options);
    } catch (const zel::ErrorX& x) {
        std::fprintf(stderr, "orvsimplify: %s\n", x.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "orvsimplify: out of memory\n");
    } catch (const std::exception& x) {
        std::fprintf(stderr, "orvsimplify: %s\n", x.what());
    }
    return 1;
}
