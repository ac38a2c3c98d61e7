#include "platform/host/MeshFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/DefaultLogger.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/core/ErrorX.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/host/MeshFileParse.h"

namespace zel {
namespace meshfile {

void Fail(const std::string& name, const std::string& what) {
    throw ErrorX("Cannot read mesh file \"" + name + "\": " + what);
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& out, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return why = "the file cannot be opened", false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return why = "not a regular file", false;
    if (uint64_t(st.st_size) > limit)
        return why = "larger than " + std::to_string(limit >> 20) + " MiB", false;
    out.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) return why = "the file cannot be read", false;
        if (n == 0) break;
        got += std::size_t(n);
    }
    out.resize(got);
    return true;
}

} // namespace meshfile

namespace {

using meshfile::Fail;
using meshfile::Welder;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string CleanExtension(const std::string& extension) {
    std::string e = Lower(extension);
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    return e;
}

bool KnownExtension(const std::string& e) {
    return e == "obj" || e == "off" || e == "ply";
}

MeshFileData Collect(const aiScene& scene, const std::string& name) {
    MeshFileData data;
    bool allTextured = scene.mNumMeshes > 0;
    std::size_t vertices = 0, triangles = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        allTextured = allTextured && mesh.HasTextureCoords(0);
        vertices += mesh.mNumVertices;
        triangles += mesh.mNumFaces;
    }
    if (vertices > std::size_t(std::numeric_limits<int32_t>::max()) ||
        triangles > std::size_t(std::numeric_limits<int32_t>::max()) / 3)
        Fail(name, "too many vertices or triangles");
    data.triangles.reserve(triangles * 3);
    if (allTextured) data.texTriangles.reserve(triangles * 3);
    Welder<3> positions(data.positions);
    Welder<2> texCoords(data.texCoords);
    std::vector<int32_t> vertexOf, texOf;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        vertexOf.resize(mesh.mNumVertices);
        texOf.resize(allTextured ? mesh.mNumVertices : 0);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D& p = mesh.mVertices[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                Fail(name, "a vertex position is not a finite number");
            vertexOf[v] = positions.Add({p.x, p.y, p.z});
            if (allTextured) {
                const aiVector3D& t = mesh.mTextureCoords[0][v];
                // A broken coordinate is no reason to refuse the geometry: it reads as 0.
                texOf[v] = texCoords.Add({std::isfinite(t.x) ? t.x : 0.0f, std::isfinite(t.y) ? t.y : 0.0f});
            }
        }
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue; // points and lines that the sort left behind
            int32_t c[3];
            for (unsigned k = 0; k < 3; ++k) {
                if (face.mIndices[k] >= mesh.mNumVertices)
                    Fail(name, "a face names a vertex that does not exist");
                c[k] = vertexOf[face.mIndices[k]];
            }
            if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
                ++data.droppedTriangles;
                continue;
            }
            data.triangles.insert(data.triangles.end(), c, c + 3);
            if (allTextured) {
                for (unsigned k = 0; k < 3; ++k)
                    data.texTriangles.push_back(texOf[face.mIndices[k]]);
            }
        }
    }
    if (data.triangles.empty()) Fail(name, "the file contains no triangles");
    // PLY and OFF carry no materials: one part, named after the file.
    MeshFilePart part;
    part.name = std::filesystem::path(name).stem().string();
    data.parts.push_back(part);
    data.triangleParts.assign(data.TriangleCount(), 0);
    return data;
}

// The triangulation step asserts (and aborts) unless each mesh's primitive-type mask matches its
// faces, which a truncated file breaks: it leaves faces without indices under a polygon mask. Such
// faces are refused, and the mask is recomputed from the faces.
void RecountPrimitiveTypes(aiScene& scene, const std::string& name) {
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        unsigned types = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            unsigned n = mesh.mFaces[f].mNumIndices;
            if (n == 0 || !mesh.mFaces[f].mIndices)
                Fail(name, "a face has no vertices (is the file cut short?)");
            types |= n == 1   ? aiPrimitiveType_POINT
                     : n == 2 ? aiPrimitiveType_LINE
                     : n == 3 ? aiPrimitiveType_TRIANGLE
                              : aiPrimitiveType_POLYGON;
        }
        mesh.mPrimitiveTypes = types;
    }
}

// The parser's own file system: it opens nothing (the file itself comes from memory).
class NoFilesIOSystem final : public Assimp::IOSystem {
public:
    bool Exists(const char*) const override { return false; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char*, const char*) override { return nullptr; }
    void Close(Assimp::IOStream* stream) override { delete stream; }
};

// The parser's warnings and errors become warnings of ours, naming the file being read.
thread_local const std::string* tCurrentFile = nullptr;

class WarningStream final : public Assimp::LogStream {
public:
    void write(const char* message) override {
        std::string text(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const std::string file = tCurrentFile ? *tCurrentFile : std::string("?");
        AddWarning(cstring("Mesh file \"" + file + "\": " + text), true);
    }
};

void RouteParserMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        Assimp::DefaultLogger::create(nullptr, Assimp::Logger::NORMAL, 0u);
        Assimp::DefaultLogger::get()->attachStream(new WarningStream,
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
    });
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
    try {
        if (e == "obj") return meshfile::ReadObj(text, size, name, materialFolder);
    } catch (const std::bad_alloc&) {
        Fail(name, "out of memory while parsing");
    }
    if (e == "ply")
        meshfile::ScanPly(text, size, name);
    else
        meshfile::ScanOff(text, size, name);

    RouteParserMessages();
    tCurrentFile = &name;
    struct Forget {
        ~Forget() { tCurrentFile = nullptr; }
    } forget;
    Assimp::Importer importer;
    importer.SetIOHandler(new NoFilesIOSystem); // the importer owns it
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Validation runs alone first: the later steps assert (and abort) on some malformed structures that
    // truncated files leave behind, such as a face without indices.
    const unsigned steps = aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_PreTransformVertices;
    const aiScene* scene = nullptr;
    try {
        scene = importer.ReadFileFromMemory(bytes, size, aiProcess_ValidateDataStructure, e.c_str());
        if (scene) {
            RecountPrimitiveTypes(const_cast<aiScene&>(*scene), name);
            scene = importer.ApplyPostProcessing(steps);
        }
    } catch (const std::bad_alloc&) {
        Fail(name, "out of memory while parsing");
    } catch (const std::exception& x) {
        Fail(name, x.what());
    }
    if (!scene) {
        std::string why = importer.GetErrorString();
        Fail(name, why.empty() ? "the parser rejected the file" : why);
    }
    return Collect(*scene, name);
}

MeshFileData ReadMeshFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) Fail(path, "no such file");
    // A directory, a pipe or a device would hang or fail obscurely further on.
    if (!fs::is_regular_file(status)) Fail(path, "not a regular file");
    if (!MeshFileExtensionQ(path)) Fail(path, "unknown file type (expected .obj, .off or .ply)");
    std::string bytes, why;
    try {
        if (!meshfile::ReadRegularFile(path, std::numeric_limits<std::size_t>::max(), bytes, why))
            Fail(path, why);
    } catch (const std::bad_alloc&) {
        Fail(path, "the file is too large to read");
    }
    const fs::path folder = fs::path(path).parent_path();
    return ReadMeshBytes(bytes.data(), bytes.size(), fs::path(path).extension().string(), path,
                         folder.empty() ? std::string(".") : folder.string());
}

void BuildMeshObject(const MeshFileData& data, DuTrans& object) {
    TAry<FVector> positions;
    positions.SetCount(int(data.VertexCount()));
    for (int v = 0; v < positions.Count(); ++v)
        positions[v] = FVector(data.positions[3 * v], data.positions[3 * v + 1], data.positions[3 * v + 2]);
    std::vector<uint32_t> indices(data.triangles.begin(), data.triangles.end());
    object.BuildFromTriangles(positions, aryptr<const uint32_t>(indices.data(), int(indices.size())));
    if (data.HasTexCoords()) {
        object.tcoords.SetCount(int(data.TexCoordCount()));
        for (int t = 0; t < object.tcoords.Count(); ++t)
            object.tcoords[t] = FPoint(data.texCoords[2 * t], data.texCoords[2 * t + 1]);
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
