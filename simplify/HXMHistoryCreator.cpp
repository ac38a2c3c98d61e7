/*
 * Gathers update records in one flat word array, with starts_ marking where each begins, and later
 * replays them backwards into the history. Flops and normals wait in side buffers until
 * WriteUpdate joins them to a record, so they must be prepared before it. Normals are packed while
 * stored and unfolded when a record is read.
 */
#include "simplify/HXMHistoryCreator.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMHistory.h"

namespace zel {

HXMHistoryCreator::~HXMHistoryCreator() {
    Dealloc();
}

void HXMHistoryCreator::Init(DuTrans* object, VirtHistory* history) {
    object_ = object;
    starts_.Empty();
    words_.Empty();
    normalFaces_ = 0;
    expanded_.Empty();
    flopBuf_.Empty();
    normalBuf_.Empty();
    cornerTriples.Empty();
    oldTexIndices.Empty();
    // Sized once for a run down to a few faces (one record per vertex, about kWordsPerRecord words
    // each): growth by copying would hold the old and the new buffer at once. Pages never written
    // are never resident.
    starts_.Reserve(object->GetVIndSpan());
    words_.Reserve(kWordsPerRecord * object->GetVIndSpan());
    VirtHistory* use = history && history->GetHistoryType() == kHXMHistoryType ? history : nullptr;
    // Passing the history already held keeps it alive; only a different one is deleted.
    if (history_ && history_ != use) delete history_;
    history_ = use ? use : new HXMHistory(object);
}

void HXMHistoryCreator::WriteFlops(aryptr<DuEFace*> flops) {
    if (flops.EmptyQ()) return;
    // The count leads the list, and WalkStored reads one such list per record, so at most one
    // non-empty call may come before each WriteUpdate.
    flopBuf_.Add(HXMIntWord(flops.Count()));
    for (int i = flops.Count() - 1; i >= 0; i--)
        flopBuf_.Add(HXMCornerWord(PrevCorner(flops[i])));
}

int HXMHistoryCreator::GenerateFNormUpdate(aryptr<const FVector> coords, aryptr<FVector> faceNormals,
                                           aryptr<DuFace*> faces) {
    normalBuf_.Empty();
    int live = 0;
    for (DuFace* f : faces)
        if (!(f->flags & FACE_REMOVED)) live++;
    if (live == 0) return 0;
    normalBuf_.Add(HXMIntWord(live));
    for (DuFace* f : faces) {
        if (f->flags & FACE_REMOVED) continue;
        FVector& n = faceNormals[f->id];
        normalBuf_.Add(HXMFaceWord(f));
        normalBuf_.Add(HXMFloatWord(n.x) | (HXMFloatWord(n.y) << 32));
        normalBuf_.Add(HXMFloatWord(n.z));
        // `n` refers into faceNormals, so the old normal must be stored before this line replaces
        // it.
        n = UnitNormal(coords[f->v[0]->id], coords[f->v[1]->id], coords[f->v[2]->id]);
    }
    return HXM_NORMALS;
}

void HXMHistoryCreator::WriteUpdate(int flags, int count, DuEFace* first, DuEFace* second) {
    if (!flopBuf_.EmptyQ()) flags |= HXM_FLOPS;
    // Taken before anything is appended, so it is the index of the record's flags word.
    starts_.Add(words_.Count());
    words_.Add(HXMWord(uint32_t(flags)));
    // A two-face record carries no counts, split pair or triples; WalkStored skips the same parts,
    // and the two must change together.
    if (!(flags & HXM_TWO_FACE)) {
        if (flags & HXM_LOST_VERTS) words_.Add(HXMIntWord(count));
        if (flags & HXM_SPLIT_PAIR) {
            words_.Add(HXMCornerWord(first));
            words_.Add(HXMCornerWord(second));
        }
        int n = cornerTriples.Count() / 3;
        words_.Add(HXMIntWord(n));
        // The triples go in from the last removed face to the first.
        for (int i = n - 1; i >= 0; i--)
            for (int j = 0; j < 3; j++)
                words_.Add(HXMCornerWord(cornerTriples[3 * i + j]));
    }
    if (flags & HXM_FLOPS) {
        words_.Append(flopBuf_.View());
        // Emptied so that these flops enter one record only.
        flopBuf_.Empty();
    }
    if (flags & HXM_TEX_SINGLE) {
        // -1 records that there was no old texture index, which keeps the word count fixed.
        words_.Add(HXMIntWord(oldTexIndices.EmptyQ() ? -1 : oldTexIndices[0]));
    } else if (flags & HXM_TEX_LIST) {
        words_.Add(HXMIntWord(oldTexIndices.Count()));
        for (int t : oldTexIndices)
            words_.Add(HXMIntWord(t));
    }
    // normalBuf_ is not emptied here, so the flag must come from a GenerateFNormUpdate call made
    // for this record.
    if (flags & HXM_NORMALS) {
        words_.Append(normalBuf_.View());
        normalFaces_ += HXMWordInt(normalBuf_[0]);
    }
}

void HXMHistoryCreator::Expand(int i, TAry<HXMWord>& out) {
    HXMWord* w = words_.Items() + starts_[i];
    const int end = StoredEnd(i) - starts_[i];
    const int normals = WalkStored(w, [](HXMWord&) {});
    out.Append(aryptr<HXMWord>(w, normals));
    // Without normals the walk ends exactly at the record's end.
    if (normals >= end) return;
    const int n = HXMWordInt(w[normals]);
    out.Add(w[normals]);
    // Two faces take 1 + 2 * 3 = 7 stored words and 1 + 2 * 4 = 9 here.
    for (int j = 0; j < n; j++) {
        const HXMWord* q = w + normals + 1 + kStoredNormalWords * j;
        out.Add(q[0]);
        out.Add(q[1] & 0xffffffffu);
        out.Add(q[1] >> 32);
        out.Add(q[2]);
    }
}

HXMWord* HXMHistoryCreator::Record(int i, int& count) {
    expanded_.Empty();
    Expand(i, expanded_);
    count = expanded_.Count();
    return expanded_.Items();
}

void HXMHistoryCreator::WriteRecords() {
    HXMHistory* h = static_cast<HXMHistory*>(history_);
    if (!h) return;
    // Each packed normal grows by one word: 100 stored words with 12 normals need 112.
    h->Reserve(starts_.Count(), words_.Count() + normalFaces_);
    for (int i = starts_.Count() - 1; i >= 0; i--) {
        int count;
        HXMWord* w = Record(i, count);
        HXMMemStream s{count ? w : nullptr, count, 0};
        h->AddRecord(s);
    }
    expanded_.Free();
}

void HXMHistoryCreator::Finish() {
    if (!object_ || !history_) return;
    object_->SetHistory(history_, true);
    // Ownership has passed to the object, so Dealloc must not find the pointer and delete it.
    history_ = nullptr;
}

void HXMHistoryCreator::Dealloc() {
    normalBuf_.Free();
    starts_.Free();
    words_.Free();
    normalFaces_ = 0;
    expanded_.Free();
    cornerTriples.Free();
    oldTexIndices.Free();
    // Reached with a history only when the run was discarded before Finish; otherwise this deletes
    // null.
    delete history_;
    history_ = nullptr;
    object_ = nullptr;
}

} // namespace zel
