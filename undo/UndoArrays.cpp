#include "undo/UndoArrays.h"

#include <cfloat>
#include <unordered_set>

#include "framework/SceneHost.h"
#include "platform/core/RefPtr.h"
#include "undo/IUndoInfo.h"

namespace zel {

double UndoShare(IUndoInfo* rec) {
    int r = RefCountOf(rec);
    // The tiny addend keeps the share finite for a record whose count reads 0.
    return 1.0 / (double(r) + DBL_MIN);
}

int MarkHeldObjs(aryptr<DuTrans*> held, DuTrans* const* objs, int count, IBitSet& skip) {
    int fresh = 0;
    // Short lists are searched directly; long ones through a set, to stay linear.
    if (held.Count() + count <= 32) {
        for (int i = 0; i < count; ++i) {
            bool seen = held.Find(objs[i]) >= 0;
            for (int k = 0; k < i && !seen; ++k)
                seen = objs[k] == objs[i];
            if (seen)
                skip.Set(i);
            else
                ++fresh;
        }
        return fresh;
    }
    std::unordered_set<DuTrans*> seen(held.begin(), held.end());
    for (int i = 0; i < count; ++i) {
        if (seen.insert(objs[i]).second)
            ++fresh;
        else
            skip.Set(i);
    }
    return fresh;
}

void PrepareObjs(SceneHost* host, const ObjMask& channels) {
    if (host) host->PrepareChannels(channels);
}

void NotifyObjs(SceneHost* host, TAry<DuTrans*>& objects, const ObjMask& channels) {
    if (host) host->NotifyObjsChanged(aryptr<DuTrans*>(objects), channels);
}

} // namespace zel
