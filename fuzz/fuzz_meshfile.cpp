// Fuzz target of the host's mesh-file reader: any bytes, read as an OBJ, OFF or PLY file (the first
// byte picks which), give indexed triangles within range or an ErrorX, never a crash or a hang.

#include "platform/core/ErrorX.h"
#include "platform/host/MeshFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kTypes[] = {"obj", "off", "ply"};
    const char* type = kTypes[data[0] % 3];
    try {
        zel::MeshFileData d = zel::ReadMeshBytes(data + 1, size - 1, type, "fuzz");
        const std::size_t verts = d.VertexCount(), texs = d.TexCoordCount();
        for (int32_t v : d.triangles)
            if (v < 0 || std::size_t(v) >= verts) std::abort();
        for (std::size_t c = 0; c < d.texTriangles.size(); ++c) {
            const int32_t t = d.texTriangles[c];
            if (t < -1 || (t >= 0 && std::size_t(t) >= texs)) std::abort();
            if (t == -1 && (d.texTriangles[c - c % 3] != -1 || d.texTriangles[c - c % 3 + 1] != -1 ||
                            d.texTriangles[c - c % 3 + 2] != -1))
                std::abort();
        }
        if (d.triangles.empty() || d.triangles.size() % 3 != 0) std::abort();
        if (d.HasTexCoords() && d.texTriangles.size() != d.triangles.size()) std::abort();
    } catch (const zel::ErrorX&) {
    }
    return 0;
}
