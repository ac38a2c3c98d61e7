/*
 * Swaps one saved flag with the document's on every run, so the record must be made before the
 * edit that changes the flag.
 */
#include "undo/ModifiedFlagUndo.h"

#include "framework/SceneHost.h"
#include "platform/core/RefCounted.h"

namespace zel {

namespace {

class ModifiedFlagUndo final : public RefCounted<IUndoInfo>, public IUndoCast {
public:
    explicit ModifiedFlagUndo(SceneDocument* doc) : document(doc), savedModified(doc && doc->IsModified()) {}

    void Redo() override { Exchange(); }
    void Undo() override { Exchange(); }
    void AddMemUsage(double&, double&, double&) override {}
    void* CastTo(const GUID&) override { return nullptr; }

private:
    void Exchange() {
        if (!document) return;
        // Read before SetModified overwrites it: with false saved and true present, Undo leaves
        // true saved, ready for Redo.
        bool present = document->IsModified();
        document->SetModified(savedModified);
        savedModified = present;
    }

    // Not owned; the document must still exist whenever the record runs.
    SceneDocument* document;
    bool savedModified;
};

} // namespace

refptr<IUndoInfo> CreateModifiedFlagUndo(SceneHost* host) {
    // A missing host gives a record without a document rather than a crash.
    return refptr<IUndoInfo>(new ModifiedFlagUndo(host ? host->GetDocument() : nullptr));
}

} // namespace zel
