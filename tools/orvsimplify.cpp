// orvsimplify: simplifies a mesh file (or a built-in torus) into a progressive history, prints its
// levels and, with -o, writes one level as a mesh file; --save writes the history to a history file,
// --load reads one and lists its levels. As the host of the library it initialises the subsystems,
// runs the executable-init chain (which registers the plug factories) at start and the library's
// clean-up chain at exit. See SimplifyHelp() for the usage; exit status 0
// success, 1 failed run (reading, simplifying, writing the output or the report), 2 bad arguments.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/Chains.h"
#include "framework/HostRegistries.h"
#include "framework/OrvLibVersion.h"
#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Subsystem.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "platform/file/QBIHistFile.h"
#include "platform/file/QBOHistFile.h"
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

// The library's start-up and clean-up as its host runs them: subsystems and the executable-init chain
// at start, the clean-up chain (the plug-factory registry is emptied) and the subsystems' end at exit.
class LibraryScope {
public:
    LibraryScope() {
        zel::GetSubsystemManager().InitializeAll();
        zel::CallChain(GetExeInitFuncChain());
    }
    ~LibraryScope() {
        zel::CallChain(zel::GetOrvLibCleanupFuncs());
        zel::GetSubsystemManager().TerminateAll();
    }
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;
};

// The levels of --levels in the object's history: faces, vertices and position of each. The
// object is put back at full resolution.
std::string FormatLevels(zel::DuTrans& object, const std::vector<double>& levels) {
    const int full = object.GetHistory() ? object.GetHistory()->GetMaxPos() : 0;
    object.SetPos(full);
    const int fullFaces = object.GetNumFaces();
    std::string text = "history levels (" + std::to_string(full) + " steps, " + std::to_string(fullFaces) +
                       " faces at full resolution):\n";
    for (double percent : levels) {
        const int pos = orvtools::FindLevelPosition(object, int(fullFaces * percent / 100));
        char line[160];
        std::snprintf(line, sizeof line, "  %g%%: %d faces, %d vertices (position %d)\n", percent,
                      object.GetNumFaces(), object.GetNumVerts(), pos);
        text += line;
    }
    object.SetPos(full);
    return text;
}

// Writes the object with its history to `file`: first to a new file beside it, then renamed over it.
void SaveHistory(zel::DuTrans& object, const std::string& file) {
    zel::BitStream stream;
    zel::QBOHistFile out(&stream, false);
    zel::AddOrvFactories(out);
    zel::DuTrans* objs[1] = {&object};
    out.Write(zel::aryptr<zel::DuTrans* const>(objs, 1), nullptr);
    const std::string temp = file + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(stream.GetData()), std::streamsize(stream.GetByteCount()));
        f.close();
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            throw zel::ErrorX("cannot write " + file);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw zel::ErrorX("cannot write " + file + ": " + ec.message());
    }
}

int LoadHistory(const orvtools::SimplifyOptions& options) {
    std::ifstream f(options.loadFile, std::ios::binary);
    if (!f) throw zel::ErrorX("cannot open " + options.loadFile);
    std::string bytes(std::istreambuf_iterator<char>(f), {});
    if (f.bad()) throw zel::ErrorX("cannot read " + options.loadFile);
    zel::BitStream stream(bytes.data(), bytes.size());
    zel::QBIStdIOHistFile in(&stream);
    zel::AddOrvFactories(in);
    zel::PtrTAry<zel::DuTrans> objs;
    in.ReadAll(objs);
    struct Owner {
        zel::PtrTAry<zel::DuTrans>& objs;
        ~Owner() { objs.DeleteAll(); }
    } owner{objs};
    std::printf("loaded %s: %d object%s\n", options.loadFile.c_str(), objs.Count(),
                objs.Count() == 1 ? "" : "s");
    for (zel::DuTrans* object : objs)
        std::fputs(FormatLevels(*object, options.levels).c_str(), stdout);
    return 0;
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

    if (!options.loadFile.empty()) return LoadHistory(options);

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
    if (!options.saveFile.empty()) {
        SaveHistory(*object, options.saveFile);
        std::FILE* to = options.json ? stderr : stdout;
        std::fprintf(to, "\nsaved %s\n", options.saveFile.c_str());
        std::fputs(FormatLevels(*object, options.levels).c_str(), to);
    }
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
        LibraryScope library;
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
