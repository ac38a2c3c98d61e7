/*
 * Keeps one stored vertex position in step with each move through the base history. Insert swaps
 * record i in before step i is applied, and Remove swaps the same record after that step is taken
 * out, so the two cancel out. This works only while record i belongs to step i, which the cropping
 * and ordering methods maintain.
 */
#include "simplify/HXMPositionHistory.h"

#include "platform/core/mesh/DuTrans.h"

#include <algorithm>
#include <utility>

namespace zel {

HXMPositionHistory::HXMPositionHistory(DuTrans* object) : HXMHistory(object) {
    records_.Reserve(object ? object->verts.Count() : 0);
}

HXMPositionHistory::~HXMPositionHistory() = default;

void HXMPositionHistory::CropRight() {
    HXMHistory::CropRight();
    // Trims only: with fewer records than steps nothing is padded, and Exchange skips the steps
    // that have none.
    if (records_.Count() > GetMaxPos()) records_.SetCount(GetMaxPos());
}

uint32_t HXMPositionHistory::GetHistoryType() const {
    return historyOrdered_ ? kHXMPositionHistoryType : kHXMHistoryType;
}

VirtHistory* HXMPositionHistory::Clone(DuFace* const* faceMap, DuVert* const* vertMap, void*,
                                       DuTrans* target) {
    if (!target) return nullptr;
    HXMPositionHistory* copy = new HXMPositionHistory(target);
    try {
        copy->CopyFrom(*this, faceMap, vertMap);
    } catch (...) {
        delete copy;
        throw;
    }
    copy->historyOrdered_ = historyOrdered_;
    copy->records_ = records_;
    // The copied records still point at the source's vertices, whose ids index vertMap.
    for (PositionRecord& r : copy->records_)
        r.vertex = vertMap[r.vertex->id];
    return copy;
}

void HXMPositionHistory::ApplyXForm(const CTransform& t) {
    HXMHistory::ApplyXForm(t);
    for (PositionRecord& r : records_)
        r.position = t.Apply(r.position);
}

void HXMPositionHistory::Compact() {
    HXMHistory::Compact();
    records_.Compact();
}

void HXMPositionHistory::AddMemUsage(double& used, double& reserved, double& count) const {
    HXMHistory::AddMemUsage(used, reserved, count);
    if (records_.BorrowedQ()) return;
    used += double(records_.Count()) * sizeof(PositionRecord);
    reserved += double(records_.Capacity()) * sizeof(PositionRecord);
    count += 1;
}

void HXMPositionHistory::Exchange(int i) {
    if (i < 0 || i >= records_.Count()) return; // no position kept for this step
    PositionRecord& r = records_[i];
    DuTrans* obj = GetObject();
    if (r.vertex->id < 0 || r.vertex->id >= obj->verts.Count()) return;
    std::swap(r.position, obj->verts[r.vertex->id]);
    obj->bboxValid = false; // face normals are the history's own to restore
}

DuEFace* HXMPositionHistory::Insert() {
    const int i = GetPos();
    // Already at the finest level: no record belongs to a further step, so nothing is swapped.
    if (i >= GetMaxPos()) return HXMHistory::Insert();
    Exchange(i);
    try {
        return HXMHistory::Insert();
    } catch (...) {
        Exchange(i); // the step was not applied: the position goes back too
        throw;
    }
}

void HXMPositionHistory::Remove() {
    const int before = GetPos();
    HXMHistory::Remove();
    // Swaps only if a step really came out: going from 5 to 4 swaps record 4, the one Insert swaps
    // when leaving 4.
    if (GetPos() < before) Exchange(GetPos());
}

void HXMPositionHistory::CropLeft() {
    const int maxBefore = GetMaxPos();
    HXMHistory::CropLeft();
    const int dropped = maxBefore - GetMaxPos();
    // Records still in removal order don't start with step 0, so they stay. If the maximum falls
    // from 10 to 7, three records go, or two if only two exist.
    if (historyOrdered_ && dropped > 0) records_.RemoveAt(0, std::min(dropped, records_.Count()));
}

void HXMPositionHistory::SetHistoryOrdered() {
    // Call once after filling; a second call would restore removal order under the ordered tag.
    std::reverse(records_.begin(), records_.end());
    historyOrdered_ = true;
}

void HXMPositionHistory::SetHistoryOrderedRecords(TAry<PositionRecord>&& records) {
    records_ = std::move(records);
    historyOrdered_ = true;
}

} // namespace zel
