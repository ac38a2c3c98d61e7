// Reads a mesh file, simplifies it into a progressive history and writes one level.
// usage: simplify_file IN OUT PERCENT
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/ErrorX.h"
#include "platform/host/MeshFileReader.h"
#include "platform/host/MeshFileWriter.h"
#include "simplify/MultiresGenerator.h"

int main(int argc, char** argv) {
    if (argc != 4) return std::fprintf(stderr, "usage: simplify_file IN OUT PERCENT\n"), 2;
    try {
        std::unique_ptr<zel::DuTrans> object = zel::LoadMeshFile(argv[1]);
        const int target = int(object->GetNumFaces() * std::atof(argv[3]) / 100.0);
        zel::refptr<zel::DuMultiresGenerator> generator = zel::CreateMultiresGenerator();
        generator->Generate(object.get(), nullptr); // the whole history, back at full resolution
        int pos = object->GetPos();
        while (pos > 0 && object->GetNumFaces() > target)
            pos = object->SetPos(pos - 1);
        zel::WriteMeshFile(argv[2], zel::ExtractMeshData(*object));
        std::printf("%d faces written\n", object->GetNumFaces());
    } catch (const zel::ErrorX& x) {
        return std::fprintf(stderr, "%s\n", x.what()), 1;
    }
}
