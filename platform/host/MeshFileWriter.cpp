/*
 * Turns an object's live faces into flat arrays, then serialises those arrays as OBJ, PLY or OFF.
 * ExtractMeshData fills a MeshFileData, and WriteMeshFile picks a format writer by extension. Each
 * format writer builds its complete output in an Out buffer before WriteWhole touches the disk, so
 * formatting never leaves a partial target. The arrays run in parallel: three entries of
 * `triangles` per face, matched by three of `texTriangles` when there are texture coordinates and
 * one of `triangleParts`. Failures found here go through Fail, which throws.
 */
#include "platform/host/MeshFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/TxtInfo.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw ErrorX("Cannot write mesh file \"" + path + "\": " + why);
}

// Text and bytes collected in memory, then written whole.
class Out {
public:
    // The callers pass numbers through Number or std::to_string, so Text only ever appends
    // finished characters.
    void Text(std::string_view s) { buf_.append(s); }
    // Calls need an exact float or int64_t argument: a plain int would be ambiguous between the
    // two overloads, hence the int64_t casts in the writers. std::to_chars ignores the locale, so
    // the decimal separator is a point everywhere.
    void Number(float v) {
        char b[32];
        auto r = std::to_chars(b, b + sizeof b, v); // the shortest text that reads back as the same float
        buf_.append(b, r.ptr);
    }
    void Number(int64_t v) {
        // The longest int64_t takes 20 characters with its sign, so the conversion always fits and
        // its error code needs no check.
        char b[24];
        auto r = std::to_chars(b, b + sizeof b, v);
        buf_.append(b, r.ptr);
    }
    // The type of the argument decides how many bytes reach the file, so callers cast to the exact
    // width the PLY header declares.
    template <class T>
    void Binary(T v) {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof v); // the machine is little-endian, as the PLY header says
        buf_.append(b, sizeof b);
    }
    const std::string& Bytes() const { return buf_; }

private:
    std::string buf_;
};

// Writes `bytes` as `path` through a temporary file beside it: created exclusively, flushed, renamed.
void WriteWhole(const std::string& path, const std::string& bytes) {
    const fs::path target(path);
    // The temporary file must share the target's folder because rename cannot cross file systems.
    // A bare file name has no parent path, so "." stands in.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    // mkstemp replaces the X's inside `temp` itself, so from here on `temp` holds the real name
    // that the clean-up and the rename use.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) Fail(path, std::string("cannot create a file in its folder: ") + std::strerror(errno));
    auto failAfter = [&](const char* what) {
        // Saved first because close and unlink may overwrite errno, and the message must report
        // the original failure.
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        Fail(path, std::string(what) + std::strerror(e));
    };
    // write may accept fewer bytes than asked. With 10 bytes and a first call that takes 4, `done`
    // becomes 4 and the next call asks for the remaining 6. Empty input skips the loop and gives
    // an empty file.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same range is
            // tried again.
            if (errno == EINTR) continue;
            failAfter("write failed: ");
        }
        done += std::size_t(n);
    }
    // A replaced file keeps its mode; a new one is readable by all, as files are by default.
    struct stat old {};
    // The mask keeps the permission, set-id and sticky bits and drops the file type. The mode must
    // be set explicitly because mkstemp creates the file for its owner alone.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) failAfter("cannot set the file's mode: ");
    // The flush comes before the rename; otherwise a crash could leave the target's name on a file
    // whose contents never reached the disk.
    if (::fsync(fd) != 0) failAfter("cannot flush the file: ");
    // failAfter is not used from here on because it would close the descriptor a second time.
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        Fail(path, std::string("cannot close the file: ") + std::strerror(errno));
    }
    // rename swaps the name in one step, so a reader opens either the old file or the complete new
    // one.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        Fail(path, std::string("cannot replace the file: ") + std::strerror(e));
    }
}

// The result keeps its dot: "a/Mesh.OBJ" gives ".obj", and a name without an extension gives "",
// which WriteMeshFile rejects.
std::string Extension(const std::string& path) {
    std::string e = fs::path(path).extension().string();
    // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// One part that answers true is enough for WriteObj to produce a library.
bool PartNeedsMaterial(const MeshFilePart& p) {
    return p.hasMaterial || !p.diffuseTexture.empty();
}

// Parts without a material of their own get an entry too, since `usemtl` in the OBJ may name them.
std::string MaterialLibrary(const std::vector<MeshFilePart>& parts) {
    Out m;
    for (const MeshFilePart& p : parts) {
        m.Text("newmtl " + p.name + "\n");
        auto colour = [&](const char* key, const float* c) {
            m.Text(key);
            for (int i = 0; i < 3; ++i) {
                m.Text(" ");
                m.Number(c[i]);
            }
            m.Text("\n");
        };
        colour("Ka", p.ambient);
        colour("Kd", p.diffuse);
        colour("Ks", p.specular);
        m.Text("Ns ");
        m.Number(p.shininess);
        m.Text("\nd ");
        // `d` is opacity, the complement of the stored value: a transparency of 0.25 is written as
        // 0.75. ObjFileReader applies the same inversion when reading.
        m.Number(1.0f - p.transparency);
        m.Text("\n");
        if (!p.diffuseTexture.empty()) m.Text("map_Kd " + p.diffuseTexture + "\n");
    }
    return m.Bytes();
}

void WriteObj(const std::string& path, const MeshFileData& d) {
    Out o;
    const bool materials = std::any_of(d.parts.begin(), d.parts.end(), PartNeedsMaterial);
    const std::string library = fs::path(path).stem().string() + ".mtl";
    if (materials) o.Text("mtllib " + library + "\n");
    for (std::size_t v = 0; v < d.VertexCount(); ++v) {
        o.Text("v");
        for (int k = 0; k < 3; ++k) {
            o.Text(" ");
            o.Number(d.positions[3 * v + std::size_t(k)]);
        }
        o.Text("\n");
    }
    for (std::size_t t = 0; t < d.TexCoordCount(); ++t) {
        o.Text("vt ");
        o.Number(d.texCoords[2 * t]);
        o.Text(" ");
        o.Number(d.texCoords[2 * t + 1]);
        o.Text("\n");
    }
    // Starts at an index no part has, so the first face with a valid part writes its `usemtl`.
    // Faces in parts 0, 0, 1, 0 give three such lines.
    int32_t part = -1;
    for (std::size_t f = 0; f < d.TriangleCount(); ++f) {
        // A face beyond the end of `triangleParts` counts as part 0.
        const int32_t p = f < d.triangleParts.size() ? d.triangleParts[f] : 0;
        // A negative index becomes huge as size_t, so this one comparison rejects both ends of the
        // range; such a face stays under the material last named.
        if (p != part && std::size_t(p) < d.parts.size()) {
            o.Text("usemtl " + d.parts[std::size_t(p)].name + "\n");
            part = p;
        }
        o.Text("f");
        for (int k = 0; k < 3; ++k) {
            o.Text(" ");
            // OBJ counts from 1 while the arrays count from 0: position 4 with texture coordinate
            // 6 becomes "5/7". Widening before the addition keeps the largest int32_t from
            // overflowing.
            o.Number(int64_t(d.triangles[3 * f + std::size_t(k)]) + 1);
            // A corner marked -1 is written as the position alone.
            if (d.HasTexCoords() && d.texTriangles[3 * f + std::size_t(k)] >= 0) {
                o.Text("/");
                o.Number(int64_t(d.texTriangles[3 * f + std::size_t(k)]) + 1);
            }
        }
        o.Text("\n");
    }
    WriteWhole(path, o.Bytes());
    if (materials) WriteWhole((fs::path(path).parent_path() / library).string(), MaterialLibrary(d.parts));
}

void WritePly(const std::string& path, const MeshFileData& d) {
    // A PLY vertex carries one texture coordinate: a vertex is written once per coordinate it has.
    std::vector<int64_t> corner(d.triangles.size());
    // `corner` maps each triangle corner to an entry in this list, and the entries' order is the
    // vertex order in the file.
    std::vector<std::pair<int32_t, int32_t>> vertices; // position, texture coordinate (-1: none)
    if (d.HasTexCoords()) {
        // An ordered map, as the standard library has no hash for std::pair.
        std::map<std::pair<int32_t, int32_t>, int64_t> index;
        for (std::size_t c = 0; c < d.triangles.size(); ++c) {
            // The size before the push is the new entry's index. Corners (5,0), (5,1), (5,0) give
            // indices 0, 1, 0, so position 5 is written twice. Positions that no corner uses are
            // left out on this path.
            auto [it, added] =
                index.try_emplace({d.triangles[c], d.texTriangles[c]}, int64_t(vertices.size()));
            if (added) vertices.push_back(it->first);
            corner[c] = it->second;
        }
    } else {
        // Without texture coordinates the vertices keep their order and number, so a corner's
        // position index is already its PLY index.
        for (std::size_t v = 0; v < d.VertexCount(); ++v)
            vertices.emplace_back(int32_t(v), -1);
        for (std::size_t c = 0; c < d.triangles.size(); ++c)
            corner[c] = d.triangles[c];
    }
    Out o;
    // The binary body has no separators: readers find their way by these counts and property types
    // alone, so the loops below must match them in order and width.
    o.Text("ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(vertices.size()) +
           "\nproperty float x\nproperty float y\nproperty float z\n");
    if (d.HasTexCoords()) o.Text("property float u\nproperty float v\n");
    o.Text("element face " + std::to_string(d.TriangleCount()) +
           "\nproperty list uchar int vertex_indices\nend_header\n");
    for (auto [p, t] : vertices) {
        for (int k = 0; k < 3; ++k)
            o.Binary(d.positions[3 * std::size_t(p) + std::size_t(k)]);
        if (d.HasTexCoords()) {
            o.Binary(t >= 0 ? d.texCoords[2 * std::size_t(t)] : 0.0f);
            o.Binary(t >= 0 ? d.texCoords[2 * std::size_t(t) + 1] : 0.0f);
        }
    }
    for (std::size_t f = 0; f < d.TriangleCount(); ++f) {
        // The corner count is the one-byte `uchar` of the list property; three four-byte indices
        // follow, making 13 bytes per face.
        o.Binary(uint8_t(3));
        for (int k = 0; k < 3; ++k)
            o.Binary(int32_t(corner[3 * f + std::size_t(k)]));
    }
    WriteWhole(path, o.Bytes());
}

void WriteOff(const std::string& path, const MeshFileData& d) {
    Out o;
    // The third number is the edge count, which OFF has a place for but this writer leaves at 0.
    o.Text("OFF\n" + std::to_string(d.VertexCount()) + " " + std::to_string(d.TriangleCount()) + " 0\n");
    for (std::size_t v = 0; v < d.VertexCount(); ++v) {
        for (int k = 0; k < 3; ++k) {
            if (k) o.Text(" ");
            o.Number(d.positions[3 * v + std::size_t(k)]);
        }
        o.Text("\n");
    }
    for (std::size_t f = 0; f < d.TriangleCount(); ++f) {
        o.Text("3");
        for (int k = 0; k < 3; ++k) {
            o.Text(" ");
            // OFF indices count from 0, so no offset is added here, unlike in WriteObj.
            o.Number(int64_t(d.triangles[3 * f + std::size_t(k)]));
        }
        o.Text("\n");
    }
    WriteWhole(path, o.Bytes());
}

} // namespace

MeshFileData ExtractMeshData(const DuTrans& object) {
    MeshFileData d;
    // Object ids to output indices, kept apart because positions and texture coordinates are
    // numbered independently.
    std::unordered_map<int32_t, int32_t> vertexOf, texOf;
    const bool perCorner = object.tcIdx.Count() > 0 && object.tcoords.Count() > 0;
    // Needs at least as many coordinates as vertices because vertex ids are then used to index
    // `tcoords`. When neither mode applies, both texture arrays stay empty.
    const bool perVertex =
        !perCorner && object.tcoords.Count() > 0 && object.tcoords.Count() >= object.verts.Count();
    auto vertex = [&](int32_t id) {
        // The count is taken before the position is appended, so it is the new vertex's index. Ids
        // 7, 2, 7 return 0, 1, 0 and store two positions.
        auto [it, added] = vertexOf.try_emplace(id, int32_t(d.VertexCount()));
        if (added) {
            const FVector& p = object.verts[id];
            d.positions.insert(d.positions.end(), {p.x, p.y, p.z});
        }
        return it->second;
    };
    auto texture = [&](int32_t id) {
        auto [it, added] = texOf.try_emplace(id, int32_t(d.TexCoordCount()));
        if (added) {
            const FPoint& t = object.tcoords[id];
            d.texCoords.insert(d.texCoords.end(), {t.x, t.y});
        }
        return it->second;
    };
    for (const DuFace* f = object.GetFaceList(); f; f = f->next) {
        for (int k = 0; k < 3; ++k) {
            d.triangles.push_back(vertex(f->v[k]->id));
            if (perCorner) {
                // Indexed by the face's own id, not by its place in the list, since the list may
                // hold only some of the faces.
                const IVector& c = object.tcIdx[f->id];
                const int32_t t = k == 0 ? c.x : k == 1 ? c.y : c.z;
                d.texTriangles.push_back(t < 0 ? -1 : texture(t)); // -1: a face of an untextured part
            } else if (perVertex) {
                d.texTriangles.push_back(texture(f->v[k]->id));
            }
        }
        d.triangleParts.push_back(object.parts.Count() ? object.parts.GetFacePart(f) : 0);
    }
    for (int p = 0; p < object.parts.Count(); ++p) {
        const ObjPart& from = object.parts[p];
        MeshFilePart to;
        to.name = from.name.c_str();
        // A fresh part supplies the default values; the comparison below is exact, so a difference
        // in a single channel already counts as a material.
        const MeshFilePart defaults;
        auto copy = [](const FVector& v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; };
        copy(from.ambient, to.ambient);
        copy(from.diffuse, to.diffuse);
        copy(from.specular, to.specular);
        to.shininess = from.shininess;
        to.transparency = from.transparency;
        // A part with the default values has no material of its own.
        to.hasMaterial = !std::equal(to.ambient, to.ambient + 3, defaults.ambient) ||
                         !std::equal(to.diffuse, to.diffuse + 3, defaults.diffuse) ||
                         !std::equal(to.specular, to.specular + 3, defaults.specular) ||
                         to.shininess != defaults.shininess || to.transparency != defaults.transparency;
        if (const TxtInfo* t = from.GetTxt(TXT_TEXTURE)) to.diffuseTexture = t->name.c_str();
        d.parts.push_back(std::move(to));
    }
    // An object without parts still gets one, so that the index 0 stored for each face refers to
    // something.
    if (d.parts.empty()) {
        d.parts.emplace_back().name = "default";
        d.triangleParts.assign(d.TriangleCount(), 0);
    }
    return d;
}

void WriteMeshFile(const std::string& path, const MeshFileData& data) {
    // Checked before a writer runs, so an empty mesh leaves an existing file alone.
    if (data.triangles.empty()) Fail(path, "there are no faces to write");
    const std::string e = Extension(path);
    if (e == ".obj")
        WriteObj(path, data);
    else if (e == ".ply")
        WritePly(path, data);
    else if (e == ".off")
        WriteOff(path, data);
    else
        Fail(path, "unknown file type (expected .obj, .off or .ply)");
}

} // namespace zel
