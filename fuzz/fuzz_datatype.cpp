// ReadDataType over the four camera-mapping classes ("CamMap", "CameraMap", "Projective1",
// "Projective"), as the mapping stream and the mapping plug read them. Reads data types until
// ErrorX. Every mapping read is exercised (projection, matrices, frame, edits on its own size), then
// written again: it must write "CamMap" fragments that read back to a mapping that Compares equal.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Fragments.h"
#include "texture/CameraMapping.h"

using namespace zel;

namespace {

[[noreturn]] void Mismatch() {
    std::abort();
}

void Exercise(CameraMapping& m) {
    m.Project(FVector(1, 2, -30));
    m.ProjectWithDepth(FVector(-5, 0.5f, 12));
    m.GetFocalLength();
    m.GetFieldOfView();
    ProjMat proj;
    ViewMat view;
    m.GetMatrices(proj, view);
    double used = 0, reserved = 0, blocks = 0;
    m.AddMemUsage(used, reserved, blocks);

    objptr<ICameraMapping> copy = m.Clone();
    const IPoint size = copy->GetImageSize();
    copy->Crop(size, IPoint(0, 0), size);
    copy->Reframe(size, TRect<int>(0, 0, size.x, size.y), true);
    copy->RotateImage(size, FPoint(1, 1), 0.5f);
    copy->ApplyXForm(CTransform());
    copy->Project(FVector(0, 0, -1));
}

void RoundTrip(CameraMapping& m) {
    BitStream out;
    WriteDataType(out, &m);
    out.SetBitPos(0);
    if (out.Get32() != 1 || out.GetString() != "CamMap") Mismatch();
    out.SetBitPos(0);
    std::unique_ptr<WithFragments> back(ReadDataType(out));
    auto* camera = back ? static_cast<ICameraMapping*>(back->CastTo(IID_ICameraMapping)) : nullptr;
    if (!camera || !camera->Compare(&m) || !m.Compare(camera)) Mismatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    BitStream in(data, size);
    try {
        for (;;) {
            std::unique_ptr<WithFragments> read(ReadDataType(in));
            if (!read) continue;
            auto* camera = static_cast<ICameraMapping*>(read->CastTo(IID_ICameraMapping));
            if (!camera) Mismatch(); // only camera mappings are registered
            auto& m = *static_cast<CameraMapping*>(camera);
            Exercise(m);
            RoundTrip(m);
        }
    } catch (const ErrorX&) {
    }
    return 0;
}
