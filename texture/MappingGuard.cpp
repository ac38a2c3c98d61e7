/*
 * Runs one walk over the textured parts at the start of a watch and one at its end, and both drop
 * the mappings that do not fit their image. The first walk also fills the list of watched
 * textures. The second replays on each mapping the size changes recorded for its part's texture,
 * so it has to run before the watchers and their records are removed. Both lists are emptied last.
 */
#include "texture/MappingGuard.h"

#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/IProjMapping.h"
#include "platform/core/mesh/SnapSizeWatcher.h"
#include "texture/TextArgs.h"

#include <string>

namespace zel {

namespace {

constexpr const char* kRemovedMessage = "MappingGuard::%1: Removed %2 incorrect mapping info(s)";

// Silent for a count of 0, so a pass that dropped nothing gives no warning.
void ReportRemovals(const char* pass, int count) {
    if (count == 0) return;
    AddWarning(FillArgs(kRemovedMessage, {cstring(pass), cstring(std::to_string(count))}), true);
}

// Drops the part's mapping when it does not fit the texture's image size; answers whether it did.
bool DropMisfit(ObjPart& part, const TxtInfo& txt) {
    IProjMapping* m = part.GetMapping();
    if (!m || m->SameSizeQ(txt.ImageSize())) return false;
    part.SetMapping(nullptr);
    return true;
}

// Calls fn(part, texture) for every part of the objects, in order, that has a texture.
template <class Fn>
void ForEachTexturedPart(const TAry<DuTrans*>& objects, Fn fn) {
    for (DuTrans* obj : objects) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); p++) {
            ObjPart& part = obj->parts[p];
            if (TxtInfo* txt = part.GetTxt(TXT_TEXTURE)) fn(part, txt);
        }
    }
}

} // namespace

MappingGuard::~MappingGuard() {
    StopWatchTxts();
}

void MappingGuard::StartWatchTxts(aryptr<DuTrans*> objects) {
    if (!txts_.EmptyQ()) StopWatchTxts();
    objects_.Free();
    for (DuTrans* o : objects)
        objects_.Add(o);
    int removed = 0;
    ForEachTexturedPart(objects_, [&](ObjPart& part, TxtInfo* txt) {
        if (DropMisfit(part, *txt)) removed++;
        bool known = false;
        for (const refptr<TxtInfo>& w : txts_)
            if (w.get() == txt) known = true;
        // Parts often share a texture; the check gives it one watcher and one reference.
        if (!known) {
            txts_.Add(refptr<TxtInfo>(txt));
            InstallSnapSizeWatcher(txt);
        }
    });
    ReportRemovals("Start", removed);
}

void MappingGuard::StopWatchTxts() {
    TAry<refptr<TxtInfo>> partTxts;
    TAry<IProjMapping*> followed; // a mapping shared by parts follows its records once
    int removed = 0;
    ForEachTexturedPart(objects_, [&](ObjPart& part, TxtInfo* txt) {
        // Holds the texture the part has now, which need not be in txts_, so that its watcher is
        // removed too.
        partTxts.Add(refptr<TxtInfo>(txt));
        IProjMapping* m = part.GetMapping();
        if (!m) return;
        // Without this check a mapping shared by two parts would be cropped twice for one crop.
        if (followed.Find(m) < 0) {
            followed.Add(m);
            if (const ResampleSnapInfo* r = GetResampleSnapInfo(txt)) m->SetImageSize(r->oldSize, r->newSize);
            if (const CropSnapInfo* c = GetCropSnapInfo(txt)) m->Crop(c->oldSize, c->from, c->to);
        }
        if (DropMisfit(part, *txt)) removed++;
    });
    ReportRemovals("Stop", removed);
    // Removal waits until the walk is over, because later parts may still need the records of the
    // same texture.
    for (const refptr<TxtInfo>& t : partTxts)
        RemoveSnapSizeWatcher(t.get());
    for (const refptr<TxtInfo>& t : txts_)
        RemoveSnapSizeWatcher(t.get());
    txts_.Free();
    objects_.Free();
}

} // namespace zel
