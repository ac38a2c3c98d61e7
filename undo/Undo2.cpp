/*
 * Joins two records into one undo step, and builds the pair only when both exist, so its methods
 * call them without null checks.
 */
#include "undo/Undo2.h"

#include "platform/core/RefCounted.h"

namespace zel {
namespace {

class Undo2 final : public RefCounted<IUndoInfo>, public IUndoCast {
public:
    Undo2(IUndoInfo* a, IUndoInfo* b) : first(a), second(b) {}

    void Redo() override {
        first->Redo();
        second->Redo();
    }
    void Undo() override {
        // The second record's change was made on top of the first's, so it must come off first.
        second->Undo();
        first->Undo();
    }
    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        first->AddMemUsage(used, allocated, blocks);
        second->AddMemUsage(used, allocated, blocks);
    }
    // Answers no interface id, even one that a joined record would answer.
    void* CastTo(const GUID&) override { return nullptr; }

private:
    ~Undo2() override = default; // members go in reverse order: the second record first

    refptr<IUndoInfo> first;
    refptr<IUndoInfo> second;
};

} // namespace

refptr<IUndoInfo> MakeUndo2(IUndoInfo* a, IUndoInfo* b) {
    if (!a) return refptr<IUndoInfo>(b);
    if (!b) return refptr<IUndoInfo>(a);
    return refptr<IUndoInfo>(new Undo2(a, b));
}

} // namespace zel
