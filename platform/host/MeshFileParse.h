#pragma once
// Private to the mesh-file reader: what its format readers share. Not part of the host's interface.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/MeshFileReader.h"

namespace zel::meshfile {

// Throws ErrorX "Cannot read mesh file "<name>": <what>".
[[noreturn]] void Fail(const std::string& name, const std::string& what);

// Reads a regular file of at most `limit` bytes whole into `out`; false with `why` when it is not a
// regular file (checked on the opened file: nothing can be swapped in between), is larger, or cannot be
// read. Opening never blocks.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& out, std::string& why);

// --- Text --------------------------------------------------------------------------------------------

inline constexpr std::string_view kSpace = " \t\r";

// The next word of `line` (advancing past it), or an empty view at the end.
inline std::string_view NextWord(std::string_view& line) {
    const std::size_t b = line.find_first_not_of(kSpace);
    if (b == std::string_view::npos) {
        line = {};
        return {};
    }
    const std::size_t e = line.find_first_of(kSpace, b);
    const std::string_view w = line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    line.remove_prefix(e == std::string_view::npos ? line.size() : e);
    return w;
}

inline std::string_view Trim(std::string_view s) {
    const std::size_t b = s.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// The whole word as a number (a leading '+' allowed); false for anything else.
template <class T>
bool ParseNumber(std::string_view w, T& out) {
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

// Reads up to `n` numbers of a line into `out`; answers how many there were, or -1 for a word that is
// not a number.
inline int ReadFloats(std::string_view rest, float* out, int n) {
    int got = 0;
    for (std::string_view w = NextWord(rest); !w.empty() && got < n; w = NextWord(rest)) {
        if (!ParseNumber(w, out[got])) return -1;
        ++got;
    }
    return got;
}

// The lines of a text held in memory, numbered from 1; a final line without a newline counts, a
// carriage return before the newline is dropped.
class Lines {
public:
    Lines(const char* bytes, std::size_t size) : rest_(bytes, size) {}
    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        const std::size_t e = rest_.find('\n');
        line = rest_.substr(0, e);
        rest_.remove_prefix(e == std::string_view::npos ? rest_.size() : e + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number_;
        return true;
    }
    std::size_t Number() const { return number_; }
    // Where the next line starts, counted from `base`.
    std::size_t Offset(const char* base) const { return std::size_t(rest_.data() - base); }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// --- Meshes ------------------------------------------------------------------------------------------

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

// What a format reader collects: the file's own vertex and texture-coordinate lists, and its polygons
// as corner references into them (0-based, checked by Assemble; a texture reference of -1 is none).
struct RawMesh {
    struct Polygon {
        std::size_t first; // its first corner in posRefs / texRefs
        int32_t count;
        int32_t part;
        bool textured; // every corner names a texture coordinate
    };

    // Ends the polygon whose corners were appended since `first`: one of fewer than three corners is
    // counted and its corners taken back.
    void EndPolygon(std::size_t first, int32_t part, bool textured) {
        const std::size_t count = posRefs.size() - first;
        if (count < 3) {
            ++shortFaces;
            posRefs.resize(first);
            texRefs.resize(first);
            return;
        }
        polygons.push_back(Polygon{first, int32_t(count), part, textured});
    }

    std::vector<float> positions, texCoords; // x, y, z and u, v as the file lists them
    std::vector<int64_t> posRefs, texRefs;   // per corner
    std::vector<Polygon> polygons;
    std::vector<MeshFilePart> parts; // empty: one part named after the file
    std::size_t shortFaces = 0;
};

// The mesh data of `raw`: references checked, only what faces use kept and welded (in order of first
// use), polygons split into fans, triangles naming a vertex twice dropped, short faces warned about.
MeshFileData Assemble(RawMesh&& raw, const std::string& name);

// --- Formats -----------------------------------------------------------------------------------------

// Reads an OBJ file held in memory; material libraries come from `materialFolder` (empty: none).
MeshFileData ReadObj(const char* bytes, std::size_t size, const std::string& name,
                     const std::string& materialFolder);

// Read PLY (ASCII and both binary orders) and OFF files held in memory. Every count and list length is
// checked against what the rest of the file holds before it is used, every vertex index against the
// vertex count; failures name the line (in binary PLY, the element and row).
MeshFileData ReadPly(const char* bytes, std::size_t size, const std::string& name);
MeshFileData ReadOff(const char* bytes, std::size_t size, const std::string& name);

} // namespace zel::meshfile
