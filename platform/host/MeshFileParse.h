#pragma once
// Private to the mesh-file reader: what its format readers share. Not part of the host's interface.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/MeshFileReader.h"

namespace zel::meshfile {

// Throws ErrorX "Cannot read mesh file "<name>": <what>".
[[noreturn]] void Fail(const std::string& name, const std::string& what);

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

// Reads a regular file of at most `limit` bytes whole into `out`; false with `why` when it is not a
// regular file (checked on the opened file: nothing can be swapped in between), is larger, or cannot be
// read. Opening never blocks.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& out, std::string& why);

// Checks the structure of a PLY or OFF file before the parser sees it: the header, every element row,
// every list length against what the rest of the file holds, every face's vertex indices against the
// vertex count, and that the file holds every row it declares. Throws through Fail, naming the line (or,
// in binary PLY, the element and row).
void ScanPly(const char* bytes, std::size_t size, const std::string& name);
void ScanOff(const char* bytes, std::size_t size, const std::string& name);

// Reads an OBJ file held in memory; material libraries come from `materialFolder` (empty: none).
MeshFileData ReadObj(const char* bytes, std::size_t size, const std::string& name,
                     const std::string& materialFolder);

} // namespace zel::meshfile
