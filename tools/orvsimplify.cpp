// orvsimplify: simplifies a mesh file (or a built-in torus) into a progressive history, prints its
// levels and, with -o, writes one level as a mesh file. See SimplifyHelp() for the usage; exit status 0
// success, 1 failed run (reading, simplifying, writing the output or the report), 2 bad arguments.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/HostRegistries.h"
#include "framework/OrvLibVersion.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/MeshFileReader.h"
#include "platform/host/MeshFileWriter.h"
#include "tools/SimplifyOptions.h"
#include "tools/SimplifyRun.h"
#include "tools/TerminalExe.h"
#include "tools/meshgen/MeshGen.h"

namespace {

using Clock = std::chrono::steady_clock;

// Files from this size on are announced before they are read.
constexpr std::uintmax_t kAnnounceBytes = 16u << 20;

double SecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::unique_ptr<zel::DuTrans> BuiltInMesh() {
    meshgen::TriMesh torus = meshgen::MakeDefaultMesh();
    zel::MeshFileData data;
    data.positions = std::move(torus.positions);
    data.triangles.assign(torus.indices.begin(), torus.indices.end());
    auto object = std::make_unique<zel::DuTrans>();
    zel::BuildMeshObject(data, *object);
    return object;
}

std::unique_ptr<zel::DuTrans> ReadStandardInput(const std::string& format) {
    std::string bytes(std::istreambuf_iterator<char>(std::cin), {});
    if (std::cin.bad()) throw zel::ErrorX("cannot read standard input");
    zel::MeshFileData data = zel::ReadMeshBytes(bytes.data(), bytes.size(), format, "standard input");
    auto object = std::make_unique<zel::DuTrans>();
    zel::BuildMeshObject(data, *object);
    return object;
}

std::unique_ptr<zel::DuTrans> Load(const orvtools::SimplifyOptions& options, std::string& name) {
    if (options.meshFile.empty()) {
        name = "built-in torus";
        return BuiltInMesh();
    }
    if (options.meshFile == "-") {
        name = "standard input";
        return ReadStandardInput(options.format);
    }
    name = std::filesystem::path(options.meshFile).filename().string();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(options.meshFile, ec);
    if (!ec && size >= kAnnounceBytes)
        std::fprintf(stderr, "reading %s (%ju MiB)...\n", options.meshFile.c_str(), size >> 20);
    return zel::LoadMeshFile(options.meshFile);
}

// Writes the level that -o asks for and puts the object back at full resolution.
void WriteOutput(zel::DuTrans& object, const orvtools::SimplifyOptions& options, int inputFaces,
                 orvtools::RunInfo& info) {
    const Clock::time_point t0 = Clock::now();
    const int full = object.GetPos();
    info.outputPosition =
        orvtools::FindLevelPosition(object, orvtools::OutputTargetFaces(options, inputFaces));
    zel::MeshFileData data = zel::ExtractMeshData(object);
    object.SetPos(full);
    info.outputFaces = int(data.TriangleCount());
    info.outputVertices = int(data.VertexCount());
    zel::WriteMeshFile(options.outputFile, data);
    info.output = options.outputFile;
    info.writeSeconds = SecondsSince(t0);
}

int Run(const orvtools::SimplifyOptions& options) {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    orvtools::TerminalExe exe(std::cerr, options.progress,
                              terminal ? orvtools::ProgressBar::Style::Bar
                                       : orvtools::ProgressBar::Style::Lines);
    zel::SetOrvExe(&exe);
    zel::SetWarningSink([](const zel::WarningRecord& w) {
        std::fprintf(stderr, "orvsimplify: warning: %s\n", w.text.c_str());
    });
    struct Uninstall {
        ~Uninstall() {
            zel::SetWarningSink(nullptr);
            zel::SetOrvExe(nullptr);
        }
    } uninstall;

    orvtools::RunInfo info;
    info.input = options.meshFile.empty() ? std::string("built-in torus") : options.meshFile;
    std::string name;
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<zel::DuTrans> object = Load(options, name);
    info.loadSeconds = SecondsSince(t0);
    const int inputFaces = object->GetNumFaces();
    if (options.targetFaces >= inputFaces) {
        std::printf("%s has %d faces, not more than the target of %d: nothing to do, nothing written\n",
                    name.c_str(), inputFaces, options.targetFaces);
        return 0;
    }
    std::fprintf(options.json ? stderr : stdout, "simplifying %s (%d faces)\n", name.c_str(), inputFaces);
    std::fflush(stdout);
    orvtools::SimplifyReport report = orvtools::SimplifyIntoHistory(*object, options);
    if (!options.outputFile.empty()) WriteOutput(*object, options, inputFaces, info);
    const std::string text =
        options.json ? orvtools::FormatReportJson(report, info) : orvtools::FormatReport(report, name);
    std::fputs(text.c_str(), stdout);
    if (!info.output.empty() && !options.json)
        std::printf("\nwrote %s: %d faces, %d vertices (history position %d)\n", info.output.c_str(),
                    info.outputFaces, info.outputVertices, info.outputPosition);
    if (options.quality)
        std::fputs(orvtools::QualityCurveText(*object).c_str(), options.json ? stderr : stdout);
    return 0;
}

// Standard output must have taken everything (a full disk or a closed pipe is a failed run).
int CheckStandardOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "orvsimplify: cannot write the report: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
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
        return CheckStandardOutput(0);
    }
    if (options.version) {
        std::printf("orvsimplify %s\n", zel::OrvLibVersion());
        return CheckStandardOutput(0);
    }
    try {
        return CheckStandardOutput(Run(options));
    } catch (const zel::ErrorX& x) {
        std::fprintf(stderr, "orvsimplify: %s\n", x.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "orvsimplify: out of memory\n");
    } catch (const std::exception& x) {
        std::fprintf(stderr, "orvsimplify: %s\n", x.what());
    }
    return 1;
}
