/*
 * Saves and loads an object's vertex weights and face selection as raw bits inside a history file.
 * Writing takes two passes: the first only settles which of the two parts exist, the second emits
 * those answers as header bits and then the parts themselves. The reader takes the two bits first
 * and lets them choose what to read next, so both classes must keep the same field order and
 * widths.
 */
#include "undo/VertSelPlug.h"

#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMPlugs.h"
#include "platform/file/HistFilePlug.h"
#include "undo/PlugFactoryImpl.h"
#include "undo/VertSel.h"
#include "undo/VertSelImpl.h"

#include <algorithm>
#include <cstring>

namespace zel {

namespace {

// Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3F800000 and BitsFloat
// gives back the same float.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

class VertSelIPlug final : public HXMIPlug {
public:
    void ReadHeader(BitStream& s, const HXMHeaderInfo& info) override {
        vertSel_ = GetVertSel(obj_);
        weightArray_ = &vertSel_->GetWeights();
        weightArray_->Empty();
        int n = info.numVerts;
        // Growth at least doubles the capacity: with capacity 100 and 120 vertices it reserves
        // 200, and FinishRead later compacts to the number of weights added.
        if (n > weightArray_->Capacity()) weightArray_->Reserve(std::max(2 * weightArray_->Capacity(), n));
        hasWeights_ = s.GetBit();
        hasFaceFlags_ = s.GetBit();
    }
    void ReadVertex(BitStream& s, int) override {
        weightArray_->Add(BitsFloat(s.bit_get_32()));
        vertSel_->SelChanged();
    }
    void ReadFace(BitStream& s, DuFace* face) override {
        if (s.GetBit())
            face->flags |= uint32_t(FACE_SELECTED);
        else
            face->flags &= ~uint32_t(FACE_SELECTED);
        vertSel_->SelChanged();
    }
    void ReadHistory(BitStream& s) override {
        // Weights come before face flags, as in WriteHistory. A part whose header bit is 0 has no
        // data, so reading it would consume the bits that follow.
        if (hasWeights_) ReadHistVerts(s);
        if (hasFaceFlags_) ReadHistFaces(s);
    }
    void FinishRead(BitStream&) override {
        if (!weightArray_) return;
        if (weightArray_->Capacity() != weightArray_->Count()) weightArray_->Compact();
        vertSel_->SelChanged();
    }
    cstring GetDescription() const override { return cstring(kVertSelPlugDescription); }

private:
    VertSel* vertSel_ = nullptr;
    TAry<float>* weightArray_ = nullptr;
    bool hasWeights_ = false;
    bool hasFaceFlags_ = false;
};

class VertSelOPlug final : public HXMOPlug {
public:
    void WriteHeader(BitStream& s) override {
        if (PreparingQ()) {
            vertSel_ = GetVertSel(obj_);
            weightArray_ = &vertSel_->GetWeights();
            // Both answers are fixed here and reused by the later pass, so the header bits agree
            // with what WriteHistory emits.
            hasWeights_ = weightArray_->Count() == obj_->GetMaxVerts();
            hasFaceFlags_ = vertSel_->AnyFacesSelectedQ();
            return;
        }
        s.PutBit(hasWeights_);
        s.PutBit(hasFaceFlags_);
    }
    void WriteHistory(BitStream& s) override {
        if (PreparingQ() || !vertSel_) return;
        // The array may have moved since the preparation pass (the history was moved to its
        // coarsest level); take it again without revalidating.
        weightArray_ = &vertSel_->GetWeightsRaw();
        if (hasWeights_) WriteHistVerts(s);
        if (hasFaceFlags_) WriteHistFaces(s);
    }
    void WriteVertex(BitStream& s, const HXMHistTriang& triang, int place) override {
        int index = triang.VertIndex(place);
        // An index outside the array writes weight 0 rather than nothing, because the reader takes
        // 32 bits for each vertex place.
        float w = index >= 0 && index < weightArray_->Count() ? (*weightArray_)[index] : 0.0f;
        s.bit_put_32(FloatBits(w));
    }
    void WriteFace(BitStream& s, DuFace* face) override {
        s.PutBit((face->flags & uint32_t(FACE_SELECTED)) != 0);
    }

private:
    VertSel* vertSel_ = nullptr;
    TAry<float>* weightArray_ = nullptr;
    bool hasWeights_ = false;
    bool hasFaceFlags_ = false;
};

struct VertSelPlugs {
    static void MakeReadPlug(QBIHXMPlug* filePlug, DuTrans* obj) {
        SimpleAttachRead(new VertSelIPlug, filePlug, obj, kVertSelPlugTag);
    }
    static void MakeWritePlug(QBOHXMPlug* filePlug, DuTrans* obj) {
        VertSel* vs = GetVertSel(obj);
        // With 8 vertices, no selected face and 0 weights there is no plug; 8 weights are enough
        // for one, even if all are zero.
        if (!vs->AnyFacesSelectedQ() && vs->GetWeights().Count() != obj->GetMaxVerts()) return;
        SimpleAttachWrite(new VertSelOPlug, filePlug, obj, kVertSelPlugTag);
    }
};

} // namespace

HXMPlugFactory* CreateVertSelPlugFactory() {
    return new PlugFactoryImpl<VertSelPlugs>;
}

void RegisterVertSelPlugFactory() {
    RegisterOrvFactory(CreateVertSelPlugFactory());
}

} // namespace zel
