#pragma once
// The undo records of the scene-format identifiers: Kst3ObjIdUndo keeps one id per object
// ("KST3 ID (Object)", OBJ_KST3_ID_OBJECT), Kst3TxtIdUndo one id per texture of the objects' parts
// ("KST3 ID (Texture)", OBJ_KST3_ID_TEXTURE; texture, light map and bump map, each once).
//
// The id is the 64-bit sceneId of the object (DuTrans) or texture (TxtInfo), kept as two 32-bit
// words compared and copied as one. Both records follow the per-channel scheme of their templates
// (ObjKeyedUndo.h, TxtKeyedUndo.h). A link of the custom-undo chain registers the texture record,
// then the object record, so smart undo makes the texture record first.

#include <cstdint>

#include "platform/core/mesh/TxtInfo.h"
#include "undo/ChannelUndo.h"

namespace zel {

// A saved id: the low word first. A fresh value holds 0xFFFFFFFF and 0 until it is captured.
struct Kst3Id {
    uint32_t low = 0xFFFFFFFFu;
    uint32_t high = 0;

    static Kst3Id Of(uint64_t id) { return Kst3Id{uint32_t(id), uint32_t(id >> 32)}; }
    uint64_t Value() const { return uint64_t(low) | (uint64_t(high) << 32); }
    bool operator==(const Kst3Id&) const = default;
};

class Kst3ObjIdUndo final : public ObjKeyedUndo<Kst3Id> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;
    ObjMask GetChannels() override { return OBJ_KST3_ID_OBJECT; }
    void Get(DuTrans* obj, Kst3Id* v) override;
    void Set(DuTrans* obj, const Kst3Id* v) override;
    void Swap(DuTrans* obj, Kst3Id* v, bool undoing) override;
    bool Differs(DuTrans* obj, const Kst3Id* v) override;
};

class Kst3TxtIdUndo final : public TxtKeyedUndo<Kst3Id, TxtInfo, PartTextures> {
public:
    using TxtKeyedUndo::TxtKeyedUndo;
    ObjMask GetChannels() override { return OBJ_KST3_ID_TEXTURE; }
    void Set(TxtInfo* txt, const Kst3Id* v) override;
    void Get(TxtInfo* txt, Kst3Id* v) override;
    void Swap(TxtInfo* txt, Kst3Id* v, bool undoing) override;
    bool Differs(TxtInfo* txt, const Kst3Id* v) override;
};

// New, empty records for `host` (may be null), reference count 0: the registry's creators.
ObjUndo* CreateKst3ObjIdUndo(SceneHost* host);
ObjUndo* CreateKst3TxtIdUndo(SceneHost* host);

} // namespace zel
