// ImportMapping over objects whose parts carry the names a mapping stream typically records
// ("region", "region0", "left_arm", ...). A stream either fails with ErrorX and leaves the objects
// as they were, or is read whole; then exporting the objects again and importing that stream must
// succeed and give every part back the name it had before the export.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "interchange/MappingStream.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "texture/CameraMapping.h"

using namespace zel;

namespace {

[[noreturn]] void Mismatch() {
    std::abort();
}

const char* const kPartNames[] = {"region", "region0", "left_arm", "n", "a", "", "cube", "region"};

std::vector<std::string> PartNames(const std::vector<std::unique_ptr<DuTrans>>& objects) {
    std::vector<std::string> names;
    for (const auto& o : objects)
        for (int p = 0; p < o->parts.Count(); p++)
            names.push_back(o->parts[p].name.c_str());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    refptr<TxtInfo> texture(new TxtInfo);
    objptr<ICameraMapping> camera = CreateCameraMapping({640, 480});
    std::vector<std::unique_ptr<DuTrans>> objects;
    TAry<DuTrans*> list;
    for (int i = 0; i < 2; i++) {
        objects.push_back(std::make_unique<DuTrans>());
        objects.back()->name = "object";
        for (const char* name : kPartNames) {
            ObjPart& part = objects.back()->parts.AddPart();
            part.name = name;
            part.SetTexture(texture);
            part.SetMapping(camera);
        }
        list.Add(objects.back().get());
    }

    const std::vector<std::string> before = PartNames(objects);
    BitStream in(data, size);
    try {
        ImportMapping(list, in);
    } catch (const ErrorX&) {
        if (PartNames(objects) != before) Mismatch(); // nothing changes on failure
        return 0;
    }

    const std::vector<std::string> imported = PartNames(objects);
    BitStream out;
    ExportMapping(list, out, 32, true);
    out.SetBitPos(0);
    ImportMapping(list, out); // our own stream: no ErrorX
    if (PartNames(objects) != imported) Mismatch();
    return 0;
}
