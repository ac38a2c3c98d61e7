// The OBJ reader: one pass over the lines held in memory, then the material libraries, then welding.
// A strict line reader of our own: every number is checked (a coordinate that does not parse, or is not
// finite, is an error naming its line), every vertex reference is checked against the vertices, and
// time and memory are linear in the file.
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "platform/core/Warnings.h"
#include "platform/host/MeshFileParse.h"

namespace zel::meshfile {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSpace = " \t";

// The next word of `line` (advancing it), or an empty view at the end.
std::string_view NextWord(std::string_view& line) {
    std::size_t b = line.find_first_not_of(kSpace);
    if (b == std::string_view::npos) {
        line = {};
        return {};
    }
    std::size_t e = line.find_first_of(kSpace, b);
    std::string_view w = line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    line.remove_prefix(e == std::string_view::npos ? line.size() : e);
    return w;
}

std::string_view Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

bool ParseFloat(std::string_view w, float& out) {
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

bool ParseInt(std::string_view w, int64_t& out) {
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

// Reads up to `n` numbers of a line into `out`; answers how many there were, or -1 for a word that is
// not a number.
int ReadFloats(std::string_view rest, float* out, int n) {
    int got = 0;
    for (std::string_view w = NextWord(rest); !w.empty() && got < n; w = NextWord(rest)) {
        if (!ParseFloat(w, out[got])) return -1;
        ++got;
    }
    return got;
}

// Splits the lines of a text held in memory, numbering them from 1; a final line without a newline
// counts, a carriage return before the newline is dropped.
class Lines {
public:
    Lines(const char* bytes, std::size_t size) : rest_(bytes, size) {}
    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        std::size_t e = rest_.find('\n');
        line = rest_.substr(0, e);
        rest_.remove_prefix(e == std::string_view::npos ? rest_.size() : e + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number_;
        return true;
    }
    std::size_t Number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// Reads a material library's text: newmtl, Ka, Kd, Ks, Ns, d, Tr and map_Kd; the first definition of a
// name wins. A line it cannot read gets a warning and is skipped.
void ParseMaterials(std::string_view text, const std::string& library,
                    std::unordered_map<std::string, MeshFilePart>& out) {
    Lines lines(text.data(), text.size());
    MeshFilePart* current = nullptr;
    std::string_view line;
    while (lines.Next(line)) {
        std::string_view rest = line;
        std::string_view key = NextWord(rest);
        if (key.empty() || key[0] == '#') continue;
        auto bad = [&] {
            AddWarning(cstring("Material library \"" + library + "\", line " +
                               std::to_string(lines.Number()) + ": cannot read \"" + std::string(Trim(line)) +
                               "\""),
                       true);
        };
        if (key == "newmtl") {
            std::string name(Trim(rest));
            auto [it, added] = out.try_emplace(name);
            current = added ? &it->second : nullptr;
            if (current) {
                current->name = name;
                current->hasMaterial = true;
            }
            continue;
        }
        if (!current) continue;
        float v[3];
        if (key == "Ka" || key == "Kd" || key == "Ks") {
            if (ReadFloats(rest, v, 3) != 3) {
                bad();
                continue;
            }
            float* to = key == "Ka" ? current->ambient : key == "Kd" ? current->diffuse : current->specular;
            std::copy(v, v + 3, to);
        } else if (key == "Ns" || key == "d" || key == "Tr") {
            if (ReadFloats(rest, v, 1) != 1) {
                bad();
                continue;
            }
            if (key == "Ns") current->shininess = v[0];
            if (key == "d") current->transparency = 1.0f - v[0];
            if (key == "Tr") current->transparency = v[0];
        } else if (key == "map_Kd") {
            // Options come first ("-s 1 1 1 name"): the name is the last word.
            std::string_view last, w;
            while (!(w = NextWord(rest)).empty())
                last = w;
            current->diffuseTexture = std::string(last);
        }
    }
}

// Reads a material library named by an OBJ, if it may be read: a relative name without "..", a
// regular file whose canonical path lies in `folder`, at most kMaxMaterialLibraryBytes long. Answers
// the text, or why not.
bool ReadMaterialLibrary(const std::string& folder, const std::string& name, std::string& text,
                         std::string& why) {
    if (folder.empty()) return why = "materials are not read for this mesh", false;
    const fs::path rel(name);
    if (rel.empty() || rel.is_absolute() || rel.has_root_name())
        return why = "not a name relative to the mesh's folder", false;
    for (const fs::path& piece : rel)
        if (piece == "..") return why = "it climbs out of the mesh's folder", false;
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    if (ec) return why = "the mesh's folder cannot be resolved", false;
    const fs::path full = fs::canonical(base / rel, ec);
    if (ec) return why = "no such file", false;
    const std::string b = base.string() + "/";
    if (full.string().compare(0, b.size(), b) != 0) return why = "it leads out of the mesh's folder", false;
    struct stat byPath {};
    if (::stat(full.c_str(), &byPath) != 0 || !S_ISREG(byPath.st_mode))
        return why = "not a regular file", false;
    return ReadRegularFile(full.string(), kMaxMaterialLibraryBytes, text, why);
}

// One polygon as read: its corners start at `first` in the corner lists.
struct Polygon {
    std::size_t first;
    int32_t count;
    int32_t part;
    bool textured; // every corner names a texture coordinate
};

class ObjReader {
public:
    ObjReader(const std::string& name, const std::string& folder) : name_(name), folder_(folder) {}

    MeshFileData Read(const char* bytes, std::size_t size) {
        Lines lines(bytes, size);
        std::string_view line;
        while (lines.Next(line))
            ReadLine(line, lines.Number());
        ResolveMaterials();
        return Finish();
    }

private:
    [[noreturn]] void FailAt(std::size_t line, const std::string& what) {
        Fail(name_, "line " + std::to_string(line) + ": " + what);
    }

    void ReadLine(std::string_view line, std::size_t number) {
        std::string_view rest = line;
        const std::string_view key = NextWord(rest);
        if (key == "v") {
            float p[3];
            const int n = ReadFloats(rest, p, 3);
            if (n < 0) FailAt(number, "a vertex coordinate is not a number");
            if (n < 3) FailAt(number, "a vertex needs three coordinates");
            for (float c : p)
                if (!std::isfinite(c)) FailAt(number, "a vertex position is not a finite number");
            positions_.insert(positions_.end(), p, p + 3);
        } else if (key == "vt") {
            float t[2] = {0.0f, 0.0f};
            const int n = ReadFloats(rest, t, 2);
            if (n < 1) FailAt(number, "a texture coordinate is not a number");
            // A broken coordinate is no reason to refuse the geometry: it reads as 0.
            for (float& c : t)
                if (!std::isfinite(c)) c = 0.0f;
            texCoords_.insert(texCoords_.end(), t, t + 2);
        } else if (key == "f") {
            ReadFace(rest, number);
        } else if (key == "usemtl") {
            material_ = std::string(Trim(rest));
            part_ = -1;
        } else if (key == "mtllib") {
            for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest))
                libraries_.emplace_back(w);
        }
        // Anything else (normals, groups, objects, smoothing, points, lines, comments) is not kept.
    }

    // A vertex reference: positive from 1, negative counting back from the last one read; 0 is none.
    int64_t Resolve(std::string_view w, std::size_t have, std::size_t line, const char* what) {
        int64_t i = 0;
        if (!ParseInt(w, i) || i == 0)
            FailAt(line,
                   std::string("a face corner's ") + what + " index \"" + std::string(w) + "\" is not valid");
        if (i < 0) {
            i += int64_t(have);
            if (i < 0) FailAt(line, std::string("a face names a ") + what + " before the first one");
            return i;
        }
        return i - 1; // checked against the final count at the end
    }

    void ReadFace(std::string_view rest, std::size_t line) {
        const std::size_t first = posRefs_.size();
        const std::size_t verts = positions_.size() / 3, texs = texCoords_.size() / 2;
        bool textured = true;
        for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
            const std::size_t s1 = w.find('/');
            posRefs_.push_back(Resolve(w.substr(0, s1), verts, line, "vertex"));
            int64_t t = -1;
            if (s1 != std::string_view::npos) {
                std::string_view tw = w.substr(s1 + 1);
                tw = tw.substr(0, tw.find('/'));
                if (!tw.empty()) t = Resolve(tw, texs, line, "texture coordinate");
            }
            textured = textured && t >= 0;
            texRefs_.push_back(t);
            if (posRefs_.size() - first > std::size_t(std::numeric_limits<int32_t>::max()))
                FailAt(line, "a face with too many corners");
        }
        const std::size_t count = posRefs_.size() - first;
        if (count < 3) {
            ++shortFaces_;
            posRefs_.resize(first);
            texRefs_.resize(first);
            return;
        }
        polygons_.push_back(Polygon{first, int32_t(count), CurrentPart(), textured});
    }

    int32_t CurrentPart() {
        if (part_ < 0) {
            const std::string name = material_.empty() ? std::string("default") : material_;
            auto [it, added] = partOf_.try_emplace(name, int32_t(parts_.size()));
            if (added) {
                MeshFilePart p;
                p.name = name;
                parts_.push_back(p);
            }
            part_ = it->second;
        }
        return part_;
    }

    void ResolveMaterials() {
        if (libraries_.empty()) return;
        std::unordered_map<std::string, MeshFilePart> materials;
        for (const std::string& lib : libraries_) {
            std::string text, why;
            if (!ReadMaterialLibrary(folder_, lib, text, why)) {
                AddWarning(cstring("Mesh file \"" + name_ + "\": material library \"" + lib +
                                   "\" not read (" + why + ")"),
                           true);
                continue;
            }
            ParseMaterials(text, lib, materials);
        }
        for (MeshFilePart& p : parts_) {
            auto it = materials.find(p.name);
            if (it != materials.end()) p = it->second;
        }
    }

    // Kept when some face has them and the faces without them all lie in parts without a texture.
    bool KeepTextureCoordinates() const {
        bool any = false;
        for (const Polygon& p : polygons_) {
            if (p.textured)
                any = true;
            else if (!parts_[std::size_t(p.part)].diffuseTexture.empty())
                return false;
        }
        return any;
    }

    MeshFileData Finish() {
        const std::size_t verts = positions_.size() / 3, texs = texCoords_.size() / 2;
        for (int64_t r : posRefs_)
            if (r >= int64_t(verts))
                Fail(name_, "a face names vertex " + std::to_string(r + 1) + "; the file has " +
                                std::to_string(verts) + " vertices");
        for (int64_t r : texRefs_)
            if (r >= int64_t(texs))
                Fail(name_, "a face names texture coordinate " + std::to_string(r + 1) + "; the file has " +
                                std::to_string(texs));
        if (verts > std::size_t(std::numeric_limits<int32_t>::max())) Fail(name_, "too many vertices");

        // Only what faces use is kept, welded, in the order of first use.
        MeshFileData data;
        Welder<3> welded(data.positions);
        std::vector<int32_t> vertexOf(verts, -1);
        auto vertex = [&](std::size_t v) {
            if (vertexOf[v] < 0)
                vertexOf[v] = welded.Add({positions_[3 * v], positions_[3 * v + 1], positions_[3 * v + 2]});
            return vertexOf[v];
        };
        const bool textured = KeepTextureCoordinates();
        Welder<2> weldedTex(data.texCoords);
        std::vector<int32_t> texOf(textured ? texs : 0, -1);
        auto texture = [&](std::size_t t) {
            if (texOf[t] < 0) texOf[t] = weldedTex.Add({texCoords_[2 * t], texCoords_[2 * t + 1]});
            return texOf[t];
        };

        for (const Polygon& poly : polygons_) {
            // A fan from the first corner.
            for (int32_t k = 1; k + 1 < poly.count; ++k) {
                const std::size_t at[3] = {poly.first, poly.first + std::size_t(k),
                                           poly.first + std::size_t(k) + 1};
                int32_t c[3];
                for (int i = 0; i < 3; ++i)
                    c[i] = vertex(std::size_t(posRefs_[at[i]]));
                if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
                    ++data.droppedTriangles;
                    continue;
                }
                if (data.triangles.size() / 3 >= std::size_t(std::numeric_limits<int32_t>::max()) / 3)
                    Fail(name_, "too many triangles");
                data.triangles.insert(data.triangles.end(), c, c + 3);
                data.triangleParts.push_back(poly.part);
                if (textured)
                    for (int i = 0; i < 3; ++i)
                        data.texTriangles.push_back(poly.textured ? texture(std::size_t(texRefs_[at[i]]))
                                                                  : -1);
            }
        }
        if (data.triangles.empty()) Fail(name_, "the file contains no triangles");
        if (!textured) data.texCoords.clear();
        data.parts = std::move(parts_);
        data.droppedShortFaces = shortFaces_;
        if (shortFaces_)
            AddWarning(cstring("Mesh file \"" + name_ + "\": " + std::to_string(shortFaces_) +
                               (shortFaces_ == 1 ? " face" : " faces") +
                               " of fewer than three vertices left out"),
                       true);
        return data;
    }

    const std::string& name_;
    const std::string& folder_;
    std::vector<float> positions_, texCoords_;
    std::vector<int64_t> posRefs_, texRefs_; // per corner, resolved to 0-based (texture: -1 for none)
    std::vector<Polygon> polygons_;
    std::vector<MeshFilePart> parts_;
    std::unordered_map<std::string, int32_t> partOf_;
    std::vector<std::string> libraries_;
    std::string material_;
    int32_t part_ = -1;
    std::size_t shortFaces_ = 0;
};

} // namespace

MeshFileData ReadObj(const char* bytes, std::size_t size, const std::string& name,
                     const std::string& materialFolder) {
    return ObjReader(name, materialFolder).Read(bytes, size);
}

} // namespace zel::meshfile
