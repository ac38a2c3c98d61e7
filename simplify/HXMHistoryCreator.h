#pragma once
// `HXMHistoryCreator`: collects the update records of a simplification run and hands them to the
// object's progressive history (`HXMHistory`, platform/file), last record first.
//
// One record per removed vertex; its words are laid out as platform/file/FORMAT.md states. The
// generator fills the corner triples and the old texture indices of each collapse before calling
// WriteUpdate. Lifecycle per run: Init, any number of WriteFlops / GenerateFNormUpdate /
// WriteUpdate, then either WriteRecords and Finish (history attached) or neither (discarded), and
// Dealloc. The creator owns the history until Finish attaches it to the object.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/file/HXMRecord.h"

namespace zel {

class DuTrans;
class VirtHistory;
class HXMHistory;
struct DuFace;
struct DuEFace;

class HXMHistoryCreator {
public:
    HXMHistoryCreator() = default;
    ~HXMHistoryCreator();
    HXMHistoryCreator(const HXMHistoryCreator&) = delete;
    HXMHistoryCreator& operator=(const HXMHistoryCreator&) = delete;

    // Starts a run on `object`. `history` is used when it is an 'hxmh' history (the creator takes it
    // over); otherwise (or with null) a new HXMHistory is made, and a history that is not used stays
    // with whoever made it. A different history still held from before is deleted.
    void Init(DuTrans* object, VirtHistory* history);
    // Stores the flops for the next record (last first, each corner turned back by one).
    void WriteFlops(aryptr<DuEFace*> flops);
    // Stores the current normals of the faces without FACE_REMOVED and replaces them with the unit
    // normal of their corners' coordinates; answers HXM_NORMALS, or 0 when no face qualifies.
    int GenerateFNormUpdate(aryptr<const FVector> coords, aryptr<FVector> faceNormals, aryptr<DuFace*> faces);
    // Appends one record (HXM_FLOPS is added when flops are waiting).
    void WriteUpdate(int flags, int count, DuEFace* first, DuEFace* second);
    // Hands every record to the history, the last written first.
    void WriteRecords();
    // Attaches the history to the object; the creator forgets it.
    void Finish();
    // Frees the run's buffers and deletes a history still held.
    void Dealloc();

    // Filled by the collapse before WriteUpdate: three corner references per removed face, and the
    // old texture indices of the removed vertex's corners in fan order.
    TAry<DuEFace*> cornerTriples;
    TAry<int> oldTexIndices;

    // ---- Access for the finishing step and tests ----
    int NumRecords() const { return starts_.Count(); }
    // The words of record i in writing order (the layout of FORMAT.md), and its length. The words
    // are a copy, valid until the next call; a change to them does not reach the record.
    HXMWord* Record(int i, int& count);
    // Calls fn(HXMWord&) for every corner reference of every record (split pairs, triples, flops),
    // in writing order; fn may change the reference in place.
    template <class Fn>
    void ForEachCornerWord(Fn&& fn);
    VirtHistory* GetHistory() const { return history_; }
    bool HasUpdatesQ() const { return starts_.Count() > 0; }

private:
    // Records are kept as written but for the normal update, whose (face, x, y, z) quadruples are
    // stored as (face, x and y, z) triples: x in the low, y in the high half of the middle word.
    static constexpr int kStoredNormalWords = 3;
    // Words of a typical stored record (a two-face record with the normals of six faces).
    static constexpr int kWordsPerRecord = 20;
    // Calls corner(HXMWord&) for each corner word of the stored record at w; answers the offset of
    // its normal update (the record's end when it has none).
    template <class Fn>
    static int WalkStored(HXMWord* w, Fn&& corner);
    // Appends stored record i in the layout of FORMAT.md.
    void Expand(int i, TAry<HXMWord>& out);
    int StoredEnd(int i) const { return i + 1 < starts_.Count() ? starts_[i + 1] : words_.Count(); }

    TAry<HXMWord> normalBuf_;
    TAry<HXMWord> flopBuf_;
    DuTrans* object_ = nullptr;
    VirtHistory* history_ = nullptr;
    TAry<HXMWord> words_;
    TAry<int> starts_;
    int normalFaces_ = 0;    // quadruples stored as triples: the words Expand adds in all
    TAry<HXMWord> expanded_; // Record's copy
};

template <class Fn>
int HXMHistoryCreator::WalkStored(HXMWord* w, Fn&& corner) {
    const uint32_t flags = uint32_t(w[0]);
    int k = 1;
    if (!(flags & HXM_TWO_FACE)) {
        if (flags & HXM_LOST_VERTS) k++;
        if (flags & HXM_SPLIT_PAIR) {
            corner(w[k]);
            corner(w[k + 1]);
            k += 2;
        }
        const int n = HXMWordInt(w[k++]);
        for (int i = 0; i < 3 * n; i++)
            corner(w[k++]);
    }
    if (flags & HXM_FLOPS) {
        const int n = HXMWordInt(w[k++]);
        for (int i = 0; i < n; i++)
            corner(w[k++]);
    }
    if (flags & HXM_TEX_SINGLE)
        k++;
    else if (flags & HXM_TEX_LIST)
        k += 1 + HXMWordInt(w[k]);
    return k;
}

template <class Fn>
void HXMHistoryCreator::ForEachCornerWord(Fn&& fn) {
    for (int i = 0; i < starts_.Count(); i++)
        WalkStored(words_.Items() + starts_[i], fn);
}

} // namespace zel
