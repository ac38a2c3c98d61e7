/*
 * Saves the names of an object's parts with the object and puts them back on reading. Both plugs
 * walk the parts by index, so a name finds its part by position alone. The factory struct supplies
 * the two attach functions used by PlugFactoryImpl; the write side attaches nothing when no part
 * is named.
 */
#include "interchange/PartsNamesPlug.h"

#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMPlugs.h"
#include "platform/file/HistFilePlug.h"
#include "undo/PlugFactoryImpl.h"

namespace zel {

namespace {

class PartsNamesIPlug final : public HXMISkippableHeaderPlug {
public:
    void ReadData(BitStream& s, void*, void*) override {
        ObjParts& parts = obj_->parts;
        for (int i = 0; i < parts.Count(); i++) {
            // The name goes to the part only after ReadString returns, so a throw leaves this
            // part's old name in place.
            cstring name;
            ReadString(s, name, 0);
            parts[i].name = name;
        }
    }
};

class PartsNamesOPlug final : public HXMOSkippableHeaderPlug {
public:
    void WriteData(BitStream& s, void*, void*) override {
        const ObjParts& parts = obj_->parts;
        for (int i = 0; i < parts.Count(); i++)
            WriteString(s, parts[i].name.c_str(), 0);
    }
};

// One named part is enough; WriteData then writes a string for the unnamed ones too, which keeps
// the positions right.
bool AnyPartNamedQ(const DuTrans* obj) {
    for (int i = 0; i < obj->parts.Count(); i++)
        if (!obj->parts[i].name.view().empty()) return true;
    return false;
}

struct PartsNamesPlugFactory {
    static void MakeReadPlug(QBIHXMPlug* filePlug, DuTrans* obj) {
        SimpleAttachRead(new PartsNamesIPlug, filePlug, obj, kPartsNamesPlugTag);
    }
    static void MakeWritePlug(QBOHXMPlug* filePlug, DuTrans* obj) {
        if (!AnyPartNamedQ(obj)) return;
        SimpleAttachWrite(new PartsNamesOPlug, filePlug, obj, kPartsNamesPlugTag);
    }
};

} // namespace

HXMPlugFactory* CreatePartsNamesPlugFactory() {
    return new PlugFactoryImpl<PartsNamesPlugFactory>;
}

void RegisterPartsNamesPlugFactory() {
    RegisterOrvFactory(CreatePartsNamesPlugFactory());
}

} // namespace zel
