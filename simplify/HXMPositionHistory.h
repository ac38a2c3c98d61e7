#pragma once
// `HXMPositionHistory`: a progressive history that also keeps one vertex position per record.
//
// The vertex-moving quadric method moves the surviving vertex of every collapse; this history keeps
// the position that vertex had before the move and exchanges it with the object's position whenever
// the history is stepped. So the object shows the positions of the unsimplified mesh at full
// resolution and the optimised positions at every coarser level. Stepping down and back up restores
// every position bit for bit (the exchange is its own inverse).
//
// While the simplifying method fills it the records are in removal order and the type tag is 'hxmh'
// (so the history writer adopts it); once the method has finished, the records are in history order
// (record i belongs to refinement step i) and the tag is 'hxmq' (kHXMPositionHistoryType, declared
// beside kHXMHistoryType).
//
// Ownership: as every HXMHistory (normally the mesh owns it); records refer to vertices of the
// history's object, never owned. Not thread-safe.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/file/HXMHistory.h"

#include <cstdint>

namespace zel {

// The position a vertex had before the collapse whose record this is, and that vertex.
struct PositionRecord {
    FVector position;
    DuVert* vertex = nullptr;
};

class HXMPositionHistory : public HXMHistory {
public:
    // An empty history for `object`, with room for one record per vertex position.
    explicit HXMPositionHistory(DuTrans* object);
    ~HXMPositionHistory() override;

    // Then the record count becomes GetMaxPos(); records beyond it are dropped.
    void CropRight() override;
    uint32_t GetHistoryType() const override;
    // Null for a null target; otherwise a copy whose records name the copy's vertices (vertMap).
    VirtHistory* Clone(DuFace* const* faceMap, DuVert* const* vertMap, void* unused,
                       DuTrans* target) override;
    // Also moves every stored position by the transform.
    void ApplyXForm(const CTransform& t) override;
    // Also shrinks the record storage to the record count.
    void Compact() override;
    void AddMemUsage(double& used, double& reserved, double& count) const override;
    // Exchanges record GetPos()'s position with its vertex's, then applies the step.
    DuEFace* Insert() override;
    // Takes the step out, then exchanges record GetPos()'s position with its vertex's.
    void Remove() override;
    // Drops the steps before the position, and their records with them, so that record i stays the
    // record of step i.
    void CropLeft() override;

    // ---- Filling (the simplifying method) ----
    void AddPositionRecord(const PositionRecord& r) { records_.Add(r); }
    // Reverses the records into history order and switches the tag to 'hxmq'.
    void SetHistoryOrdered();
    // Takes records already in history order (read from a file) in place of the ones held and
    // switches the tag to 'hxmq'.
    void SetHistoryOrderedRecords(TAry<PositionRecord>&& records);
    bool HistoryOrderedQ() const { return historyOrdered_; }
    aryptr<const PositionRecord> Records() const { return records_.View(); }

private:
    void Exchange(int i);

    TAry<PositionRecord> records_;
    bool historyOrdered_ = false;
};

} // namespace zel
