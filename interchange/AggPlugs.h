#pragma once
// The plugs of a persisted object aggregate (a DuTransPlugAgg class `Agg` with static GetAggID()
// and GetOrCreate(DuTrans*)) under the tag `Tag`, and the maker pair of its factory
// (undo/PlugFactoryImpl.h):
// - the factory always makes a read plug; it makes a write plug only when the object carries an
//   `Agg` (so an object without one gets no plug of the tag and reads back without one);
// - the read plug's ReadData gets or creates the aggregate and calls its Read with the object, the
//   stream and the file's plug; the write plug's WriteData looks the aggregate up again and, when
//   present, calls its Write. The two further arguments are not used.
// Failures are the ErrorX of the aggregate's Read; they pass on to the history file's caller.

#include "interchange/AggSlots.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMPlugs.h"
#include "platform/file/HistFilePlug.h"

namespace zel {

template <class Agg, const char* const& Tag>
struct AggPlugs {
    class IPlug final : public HXMISkippableHeaderPlug {
    public:
        void ReadData(BitStream& s, void*, void*) override {
            Agg::GetOrCreate(obj_)->Read(obj_, s, filePlug_);
        }
    };

    class OPlug final : public HXMOSkippableHeaderPlug {
    public:
        void WriteData(BitStream& s, void*, void*) override {
            if (Agg* a = FindAgg<Agg>(obj_)) a->Write(obj_, s, filePlug_);
        }
    };

    static void MakeReadPlug(QBIHXMPlug* filePlug, DuTrans* obj) {
        SimpleAttachRead(new IPlug, filePlug, obj, Tag);
    }
    static void MakeWritePlug(QBOHXMPlug* filePlug, DuTrans* obj) {
        if (!FindAgg<Agg>(obj)) return;
        SimpleAttachWrite(new OPlug, filePlug, obj, Tag);
    }
};

} // namespace zel
