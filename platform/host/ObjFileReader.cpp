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

class ObjReader {
public:
    ObjReader(const std::string& name, const std::string& folder) : name_(name), folder_(folder) {}

    MeshFileData Read(const char* bytes, std::size_t size) {
        Lines lines(bytes, size);
        std::string_view line;
        while (lines.Next(line))
            ReadLine(line, lines.Number());
        ResolveMaterials();
        return Assemble(std::move(raw_), name_);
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
            raw_.positions.insert(raw_.positions.end(), p, p + 3);
        } else if (key == "vt") {
            float t[2] = {0.0f, 0.0f};
            const int n = ReadFloats(rest, t, 2);
            if (n < 1) FailAt(number, "a texture coordinate is not a number");
            // A broken coordinate is no reason to refuse the geometry: it reads as 0.
            for (float& c : t)
                if (!std::isfinite(c)) c = 0.0f;
            raw_.texCoords.insert(raw_.texCoords.end(), t, t + 2);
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
        if (!ParseNumber(w, i) || i == 0)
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
        const std::size_t first = raw_.posRefs.size();
        const std::size_t verts = raw_.positions.size() / 3, texs = raw_.texCoords.size() / 2;
        bool textured = true;
        for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
            const std::size_t s1 = w.find('/');
            raw_.posRefs.push_back(Resolve(w.substr(0, s1), verts, line, "vertex"));
            int64_t t = -1;
            if (s1 != std::string_view::npos) {
                std::string_view tw = w.substr(s1 + 1);
                tw = tw.substr(0, tw.find('/'));
                if (!tw.empty()) t = Resolve(tw, texs, line, "texture coordinate");
            }
            textured = textured && t >= 0;
            raw_.texRefs.push_back(t);
            if (raw_.posRefs.size() - first > std::size_t(std::numeric_limits<int32_t>::max()))
                FailAt(line, "a face with too many corners");
        }
        raw_.EndPolygon(first, raw_.posRefs.size() - first >= 3 ? CurrentPart() : 0, textured);
    }

    int32_t CurrentPart() {
        if (part_ < 0) {
            const std::string name = material_.empty() ? std::string("default") : material_;
            auto [it, added] = partOf_.try_emplace(name, int32_t(raw_.parts.size()));
            if (added) {
                MeshFilePart p;
                p.name = name;
                raw_.parts.push_back(p);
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
        for (MeshFilePart& p : raw_.parts) {
            auto it = materials.find(p.name);
            if (it != materials.end()) p = it->second;
        }
    }

    const std::string& name_;
    const std::string& folder_;
    RawMesh raw_;
    std::unordered_map<std::string, int32_t> partOf_;
    std::vector<std::string> libraries_;
    std::string material_;
    int32_t part_ = -1;
};

} // namespace

MeshFileData ReadObj(const char* bytes, std::size_t size, const std::string& name,
                     const std::string& materialFolder) {
    return ObjReader(name, materialFolder).Read(bytes, size);
}

} // namespace zel::meshfile
