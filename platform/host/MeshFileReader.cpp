#include "platform/host/MeshFileReader.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <unordered_map>

#include "platform/core/ErrorX.h"

namespace zel {
namespace {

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

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
    throw ErrorX("Cannot read mesh file \"" + name + "\": " + what);
}

// Joins equal tuples of floats into one index, keyed by their bits (-0 folded into +0).
template <int N>
class Welder {
public:
    explicit Welder(std::vector<float>& out) : out_(out) {}
    int32_t Add(const float (&v)[N]) {
        Key k;
        for (int i = 0; i < N; ++i)
            k.p[i] = v[i] == 0.0f ? 0.0f : v[i];
        auto [it, added] = index_.try_emplace(k, int32_t(out_.size() / N));
        if (added) out_.insert(out_.end(), k.p, k.p + N);
        return it->second;
    }

private:
    struct Key {
        float p[N];
        bool operator==(const Key& o) const { return std::memcmp(p, o.p, sizeof p) == 0; }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = 1469598103934665603ull;
            uint32_t w[N];
            std::memcpy(w, k.p, sizeof w);
            for (int i = 0; i < N; ++i)
                h = (h ^ w[i]) * 1099511628211ull;
            return h;
        }
    };
    std::vector<float>& out_;
    std::unordered_map<Key, int32_t, Hash> index_;
};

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

// The OFF and PLY parsers reserve room for the element counts of the header before reading any
// element, so a header that claims a billion vertices exhausts memory. Every element takes at least
// one byte of the file in any encoding: a count above the file size cannot be true.
void CheckDeclaredCounts(const char* bytes, std::size_t size, const std::string& e, const std::string& name) {
    const std::string head(bytes, std::min<std::size_t>(size, 64 * 1024));
    std::istringstream in(head);
    auto tooMany = [&](unsigned long long count) {
        if (count > size) Fail(name, "the header declares more elements than the file holds");
    };
    std::string line;
    if (e == "ply") {
        // The PLY parser does not stop at the end of a header that lacks its last line: refuse it here.
        bool ended = false;
        for (std::istringstream scan(head); std::getline(scan, line);) {
            if (line == "end_header" || line == "end_header\r") {
                ended = true;
                break;
            }
        }
        if (!ended) Fail(name, "the PLY header is incomplete (no end_header line)");
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string word, element;
            words >> word;
            if (word == "end_header") break;
            unsigned long long count = 0;
            if (word == "element" && words >> element >> count) tooMany(count);
            if (word == "element" && words.fail()) Fail(name, "a PLY element line has no valid count");
        }
    } else if (e == "off") {
        // Header: optional comment lines, an optional keyword ending in "OFF" (with "n" in it a dimension
        // comes first), then the vertex and face counts. The parser reads each count as the digits at the
        // start of its word, whatever follows them, so the check reads them the same way.
        std::string word;
        bool keyword = false;
        int counts = 0, wanted = 2;
        while (counts < wanted && in >> word) {
            if (word[0] == '#') {
                std::getline(in, line);
                continue;
            }
            if (!keyword && counts == 0 && word.find("OFF") != std::string::npos) {
                keyword = true;
                if (word.find('n') != std::string::npos) ++wanted;
                continue;
            }
            std::size_t at = word[0] == '+' ? 1 : 0;
            if (at >= word.size() || !std::isdigit(static_cast<unsigned char>(word[at]))) break;
            unsigned long long count = 0;
            for (; at < word.size() && std::isdigit(static_cast<unsigned char>(word[at])); ++at)
                count = std::min<unsigned long long>(count * 10 + unsigned(word[at] - '0'), 1ull << 62);
            tooMany(count);
            ++counts;
        }
    }
}

} // namespace

bool MeshFileExtensionQ(const std::string& path) {
    return KnownExtension(CleanExtension(std::filesystem::path(path).extension().string()));
}

MeshFileData ReadMeshBytes(const void* bytes, std::size_t size, const std::string& extension,
                           const std::string& name) {
    const std::string e = CleanExtension(extension);
    if (!KnownExtension(e)) Fail(name, "unknown file type (expected .obj, .off or .ply)");
    if (size == 0) Fail(name, "the file is empty");
    CheckDeclaredCounts(static_cast<const char*>(bytes), size, e, name);
    Assimp::Importer importer;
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
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "the file cannot be opened");
    std::vector<char> bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        Fail(path, "the file is too large to read");
    }
    if (in.bad()) Fail(path, "the file cannot be read");
    return ReadMeshBytes(bytes.data(), bytes.size(), fs::path(path).extension().string(), path);
}

void BuildMeshObject(const MeshFileData& data, DuTrans& object) {
    TAry<FVector> positions;
    positions.SetCount(int(data.VertexCount()));
    for (int v = 0; v < positions.Count(); ++v)
        positions[v] = FVector(data.positions[3 * v], data.positions[3 * v + 1], data.positions[3 * v + 2]);
    std::vector<uint32_t> indices(data.triangles.begin(), data.triangles.end());
    object.BuildFromTriangles(positions, aryptr<const uint32_t>(indices.data(), int(indices.size())));
    if (!data.HasTexCoords()) return;
    object.tcoords.SetCount(int(data.TexCoordCount()));
    for (int t = 0; t < object.tcoords.Count(); ++t)
        object.tcoords[t] = FPoint(data.texCoords[2 * t], data.texCoords[2 * t + 1]);
    object.tcIdx.SetCount(int(data.TriangleCount()));
    for (int f = 0; f < object.tcIdx.Count(); ++f)
        object.tcIdx[f] =
            IVector(data.texTriangles[3 * f], data.texTriangles[3 * f + 1], data.texTriangles[3 * f + 2]);
}

std::unique_ptr<DuTrans> LoadMeshFile(const std::string& path) {
    MeshFileData data = ReadMeshFile(path);
    auto object = std::make_unique<DuTrans>();
    BuildMeshObject(data, *object);
    return object;
}

} // namespace zel
