#pragma once
// Test objects whose parts name their textures: textures held by name, objects with one part per
// entry of {texture, light map, bump map} ("" for an empty slot).

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::test {

struct TexturedObjects {
    // The texture of that name, made on first use.
    TxtInfo* Txt(const std::string& name) {
        for (auto& t : txts)
            if (t->name.str() == name) return t.get();
        txts.emplace_back(new TxtInfo);
        txts.back()->name = name.c_str();
        return txts.back().get();
    }
    // A new object with one part per entry of `slots`.
    DuTrans* Obj(const std::vector<std::vector<std::string>>& slots) {
        objs.push_back(std::make_unique<DuTrans>());
        DuTrans* o = objs.back().get();
        for (const auto& part : slots) {
            ObjPart& p = o->parts.AddPart();
            for (int k = 0; k < 3; ++k)
                if (!part[k].empty()) p.SetTxt(TextureType(k + 1), Txt(part[k]));
        }
        raw.push_back(o);
        return o;
    }
    // Every object made so far, in order.
    aryptr<DuTrans*> All() { return aryptr<DuTrans*>(raw.data(), int(raw.size())); }

    std::vector<refptr<TxtInfo>> txts;
    std::vector<std::unique_ptr<DuTrans>> objs;
    std::vector<DuTrans*> raw;
};

} // namespace zel::test
