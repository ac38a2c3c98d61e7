#include "undo/ManyObjUndoes.h"
#include "undo/PartPropsUndo.h"
#include "undo/UndoRegistry.h"

namespace zel {

temp_refptr<ObjUndo> CreateSmartUndo(SceneHost* host, aryptr<DuTrans*> objs, const ObjMask& channels) {
    if (channels.NoneQ()) return temp_refptr<ObjUndo>();
    refptr<ManyObjUndoesImpl> composite(new ManyObjUndoesImpl(host));
    const bool fit = channels.AnyQ(GetFitToScreenChannel());
    ObjMask remaining = channels;

    // The part properties come first, claimed for exactly what was asked.
    if (remaining.AnyQ(OBJ_PART_DATA)) {
        refptr<PartPropsUndo> parts(new PartPropsUndo(host));
        parts->SetRequestedParts(ObjMaskToPartMask(remaining & OBJ_PART_DATA));
        remaining &= ~parts->GetChannels();
        composite->Add(parts.get());
        if (fit) parts->NoAnimation();
    }

    // Then the registry in order; an entry claims its whole mask, also bits nobody asked for.
    // Indexed afresh each time: a creator that registers an entry may move the registry.
    for (int i = 0; i < GetObjUndoRegistry().Count(); ++i) {
        if (remaining.NoneQ()) break;
        const ObjUndoEntry entry = GetObjUndoRegistry()[i];
        if (!remaining.AnyQ(entry.mask)) continue;
        remaining &= ~entry.mask;
        if (!entry.creator) continue;
        refptr<ObjUndo> rec(entry.creator(host));
        if (!rec) continue;
        composite->Add(rec.get());
        if (fit) rec->NoAnimation();
    }

    const RefTAry<ObjUndo>& children = composite->GetChildren();
    if (children.Count() == 0) return temp_refptr<ObjUndo>();
    composite->AddObjs(objs.Items(), objs.Count());
    if (children.Count() == 1) return temp_refptr<ObjUndo>(children[0]);
    return temp_refptr<ObjUndo>(composite.get());
}

} // namespace zel
