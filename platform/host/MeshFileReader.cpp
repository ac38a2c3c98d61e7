/*
 * Turns a mesh file, or bytes already in memory, into indexed triangles and then into a DuTrans.
 * LoadMeshFile chains the steps: ReadMeshFile checks the path and loads the bytes, ReadMeshBytes
 * picks the format reader by extension, and BuildMeshObject copies the result into the object.
 * MeshFileData is the one thing passed between reading and building, so either half can be used
 * alone. Failures on the reading side go through Fail and leave as ErrorX, with running out of
 * memory while loading or parsing turned into the same kind of error.
 */
#include "platform/host/MeshFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <unordered_map>

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/host/MeshFileParse.h"

namespace zel {
namespace meshfile {

void Fail(const std::string& name, const std::string& what) {
    throw ErrorX("Cannot read mesh file \"" + name + "\": " + what);
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& out, std::string& why) {
    // Without O_NONBLOCK, opening a pipe that has no writer would wait here, before fstat could
    // refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return why = "the file cannot be opened", false;
    // Closes the descriptor on every return, and also when out.resize throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return why = "not a regular file", false;
    // A limit of 16 << 20 is reported as 16 MiB. ReadMeshFile passes the largest size_t, which
    // leaves memory as its bound.
    if (uint64_t(st.st_size) > limit)
        return why = "larger than " + std::to_string(limit >> 20) + " MiB", false;
    out.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    // read may deliver less than asked for, so it is repeated until the size seen by fstat is
    // reached. Bytes appended to the file later are not read.
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) return why = "the file cannot be read", false;
        // The file became shorter after fstat; the resize below cuts the unfilled tail off.
        if (n == 0) break;
        got += std::size_t(n);
    }
    out.resize(got);
    return true;
}

} // namespace meshfile

namespace {

using meshfile::Fail;

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative char values
    // other than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Brings ".OBJ", "OBJ" and "obj" to the same "obj", the form KnownExtension compares with. One
// leading dot is removed at most.
std::string CleanExtension(const std::string& extension) {
    std::string e = Lower(extension);
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    return e;
}

bool KnownExtension(const std::string& e) {
    return e == "obj" || e == "off" || e == "ply";
}

// The parts of `data` into `object`: names, colours, a texture per distinct diffuse texture name (shared
// by the parts that name it, without an image), and the part index of every face (faces are in file
// order, so face id f is triangle f).
void BuildParts(const MeshFileData& data, DuTrans& object) {
    object.parts.Clear();
    if (data.parts.empty()) return;
    std::unordered_map<std::string, TxtInfo*> textures;
    for (const MeshFilePart& from : data.parts) {
        ObjPart& to = object.parts.AddPart();
        to.name = cstring(from.name);
        to.ambient = FVector(from.ambient[0], from.ambient[1], from.ambient[2]);
        to.diffuse = FVector(from.diffuse[0], from.diffuse[1], from.diffuse[2]);
        to.specular = FVector(from.specular[0], from.specular[1], from.specular[2]);
        to.shininess = from.shininess;
        to.transparency = from.transparency;
        if (from.diffuseTexture.empty()) continue;
        // A reference into the map: a new name starts as null, and the assignment below stores the
        // texture for later parts with that name.
        TxtInfo*& t = textures[from.diffuseTexture];
        if (!t) {
            t = new TxtInfo;
            t->name = cstring(from.diffuseTexture);
        }
        to.SetTexture(t); // the part takes the reference
    }
    object.parts.faceParts.SetCount(int(data.triangleParts.size()));
    for (int f = 0; f < object.parts.faceParts.Count(); ++f)
        object.parts.faceParts[f] = uint32_t(data.triangleParts[std::size_t(f)]);
}

} // namespace

bool MeshFileExtensionQ(const std::string& path) {
    return KnownExtension(CleanExtension(std::filesystem::path(path).extension().string()));
}

MeshFileData ReadMeshBytes(const void* bytes, std::size_t size, const std::string& extension,
                           const std::string& name, const std::string& materialFolder) {
    const std::string e = CleanExtension(extension);
    if (!KnownExtension(e)) Fail(name, "unknown file type (expected .obj, .off or .ply)");
    if (size == 0) Fail(name, "the file is empty");
    const char* text = static_cast<const char*>(bytes);
    // Only bad_alloc is translated; an ErrorX from a format reader passes through with its own
    // message.
    try {
        if (e == "obj") return meshfile::ReadObj(text, size, name, materialFolder);
        MeshFileData data =
            e == "ply" ? meshfile::ReadPly(text, size, name) : meshfile::ReadOff(text, size, name);
        // PLY and OFF carry no materials: one part, named after the file.
        data.parts[0].name = std::filesystem::path(name).stem().string();
        return data;
    } catch (const std::bad_alloc&) {
        Fail(name, "out of memory while parsing");
    }
}

MeshFileData ReadMeshFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overload does not throw for a failed query; a path that cannot be examined is
    // reported like a missing one.
    fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) Fail(path, "no such file");
    // A directory, a pipe or a device would hang or fail obscurely further on.
    if (!fs::is_regular_file(status)) Fail(path, "not a regular file");
    // Tested before the read, so a file of an unsupported type is not loaded into memory first.
    if (!MeshFileExtensionQ(path)) Fail(path, "unknown file type (expected .obj, .off or .ply)");
    std::string bytes, why;
    try {
        if (!meshfile::ReadRegularFile(path, std::numeric_limits<std::size_t>::max(), bytes, why))
            Fail(path, why);
    } catch (const std::bad_alloc&) {
        Fail(path, "the file is too large to read");
    }
    // A bare "cup.obj" has an empty parent path. It becomes "." below, because an empty folder
    // would mean that no material library is read.
    const fs::path folder = fs::path(path).parent_path();
    return ReadMeshBytes(bytes.data(), bytes.size(), fs::path(path).extension().string(), path,
                         folder.empty() ? std::string(".") : folder.string());
}

void BuildMeshObject(const MeshFileData& data, DuTrans& object) {
    TAry<FVector> positions;
    positions.SetCount(int(data.VertexCount()));
    for (int v = 0; v < positions.Count(); ++v)
        positions[v] = FVector(data.positions[3 * v], data.positions[3 * v + 1], data.positions[3 * v + 2]);
    // A negative index would turn into a huge unsigned one, -1 into 4294967295, and so be out of
    // range for the builder.
    std::vector<uint32_t> indices(data.triangles.begin(), data.triangles.end());
    // Comes before the texture coordinates and parts are touched: if the builder throws, those are
    // still the old ones.
    object.BuildFromTriangles(positions, aryptr<const uint32_t>(indices.data(), int(indices.size())));
    if (data.HasTexCoords()) {
        object.tcoords.SetCount(int(data.TexCoordCount()));
        for (int t = 0; t < object.tcoords.Count(); ++t)
            object.tcoords[t] = FPoint(data.texCoords[2 * t], data.texCoords[2 * t + 1]);
        // One triple per triangle, with -1 triples copied as they are. texTriangles must be as
        // long as triangles.
        object.tcIdx.SetCount(int(data.TriangleCount()));
        for (int f = 0; f < object.tcIdx.Count(); ++f)
            object.tcIdx[f] =
                IVector(data.texTriangles[3 * f], data.texTriangles[3 * f + 1], data.texTriangles[3 * f + 2]);
    }
    BuildParts(data, object);
}

std::unique_ptr<DuTrans> LoadMeshFile(const std::string& path) {
    MeshFileData data = ReadMeshFile(path);
    auto object = std::make_unique<DuTrans>();
    BuildMeshObject(data, *object);
    return object;
}

} // namespace zel
