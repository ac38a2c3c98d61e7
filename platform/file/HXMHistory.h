#pragma once
// `HXMHistory`: the progressive history of one object, the file library's record store.
//
// The simplifier hands it one update record per removed vertex (AddRecord, last collapse first),
// then tells it which faces and vertices it hides (SetHiddenData). From then on the history moves
// the object between levels of detail: position 0 is the coarsest mesh, GetMaxPos() the full
// resolution. Insert applies the record at the position (one vertex and its faces come back);
// Remove takes the record before the position out again. Moving to any position and back restores
// the mesh bit for bit: ids, list order, vertex and neighbour slots, flags, per-corner texture
// indices and face normals. What each record word means is written down in FORMAT.md.
//
// Hidden faces and vertices carry flag value 2 and are chained in id order through their next
// links (GetFirstHiddenFace / GetFirstHiddenVert); the live lists run in id order too.
//
// Record words hold pointers into this object's faces (FORMAT.md); a reader that builds records
// from a file maps each (face id, corner) to this object's face and checks the id first.
//
// Ownership: the history belongs to whoever attached it (normally the mesh, through
// DuTriang::SetHistory(h, true)); it never owns the object, its faces or its vertices. Malformed
// records raise ErrorX when they are applied or handed over; nothing is changed then. Not
// thread-safe.

#include "platform/core/mesh/VirtHistory.h"
#include "platform/file/HXMRecord.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace zel {

class DuTrans;
struct FVector;
struct IVector;

// A read view of the words of one record: {first word (null when there are none), word count, 0}.
struct HXMMemStream {
    const HXMWord* first = nullptr;
    int count = 0;
    int pos = 0;
};

// What SetHiddenData needs to know about the object after its simplification run.
struct HXMHistoryResInfo {
    int remainingVerts = 0;
    int remainingFaces = 0;
    int allVerts = 0;
    int allFaces = 0;
    int numRecords = 0;
    int reserved = 0;
};

// The four-character type tags, first character in the most significant byte (FORMAT.md), spelled
// out so that they do not depend on byte order. 'hxmh': a plain history.
constexpr uint32_t kHXMHistoryType =
    (uint32_t('h') << 24) | (uint32_t('x') << 16) | (uint32_t('m') << 8) | uint32_t('h');
// 'hxmq' = 'hxmh' + 9: a history that also keeps a vertex position per record, in history order.
constexpr uint32_t kHXMPositionHistoryType =
    (uint32_t('h') << 24) | (uint32_t('x') << 16) | (uint32_t('m') << 8) | uint32_t('q');
static_assert(kHXMPositionHistoryType == kHXMHistoryType + 9);

class HXMHistory : public VirtHistory {
public:
    explicit HXMHistory(DuTrans* object);
    ~HXMHistory() override;

    // ---- VirtHistory ----
    uint32_t GetHistoryType() const override { return kHXMHistoryType; }
    int GetPos() const override { return pos_; }
    int GetMaxPos() const override { return int(starts_.size()); }
    // Applies the record at the position; answers a corner of the vertex put back (null at the
    // maximum position, where nothing happens). Throws ErrorX for a record that does not fit the mesh.
    DuEFace* Insert() override;
    // Takes out the record before the position; nothing at position 0.
    void Remove() override;
    // A copy of this history for `target`, a copy of the object: faceMap and vertMap map this
    // object's face and vertex ids to the copy's records. The caller owns the result.
    VirtHistory* Clone(DuFace* const* faceMap, DuVert* const* vertMap, void* unused,
                       DuTrans* target) override;
    // Turns the stored normals with the transform's rotation (a negative scale flips them).
    void ApplyXForm(const CTransform& t) override;
    // Drops the records past the position: the mesh cannot be refined beyond it any more. The faces
    // and vertices they hid stay unlinked in the mesh's pools until the mesh is shrunk.
    void CropRight() override;
    // Drops the records before the position, which becomes 0: the mesh cannot get coarser.
    void CropLeft() override;
    // Gives back spare capacity of the record storage.
    void Compact() override;
    // Adds the bytes in use (records, the undo journal of Remove, the id tables) to `used`, the bytes
    // held (capacities) to `reserved`, and 1 to `count`, as the object's own accounting does.
    void AddMemUsage(double& used, double& reserved, double& count) const override;
    int GetHiddenFaces() const override;
    DuFace* GetFirstHiddenFace() const override;
    int GetHiddenVerts() const override;
    DuVert* GetFirstHiddenVert() const override;

    // ---- Filling ----
    // Room for `records` more records and `words` more words.
    void Reserve(int records, int words);
    // Appends a copy of the stream's words as the next record (last collapse first). Throws ErrorX
    // when the words are not a well-formed record.
    void AddRecord(HXMMemStream& s);
    // Takes the hidden faces and vertices: the live lists hold the remaining ones in id order, and
    // firstHiddenFace (firstHiddenVert) starts the chain of the hidden ones, also in id order (null
    // when none is hidden). The position becomes 0. Throws ErrorX when the counts do not match the
    // records or the mesh.
    void SetHiddenData(HXMHistoryResInfo& info, DuFace* firstHiddenFace, DuVert* firstHiddenVert,
                       int reserved);
    // Makes this history a copy of `source` for this history's object: faceMap and vertMap map the
    // source object's ids to this object's records.
    void CopyFrom(const HXMHistory& source, DuFace* const* faceMap, DuVert* const* vertMap);

    // The one-byte flag the simplifier sets before SetHiddenData (kept, read by no operation here).
    bool GetReadyFlag() const { return ready_; }
    DuTrans* GetObject() const { return object_; }
    // The words of record i (0 is applied first by Insert), owned by the history and valid until
    // the next Reserve, AddRecord, crop or Compact; null with count 0 outside 0..GetMaxPos()-1.
    const HXMWord* GetRecord(int i, int& count) const;
    // The one-byte flag's setter; last of the virtual operations.
    virtual void SetReadyFlag(bool on) { ready_ = on; }

public:
    struct JournalEntry; // internal: one value Insert overwrote

private:
    struct Level;
    HXMWord* MutableRecord(int i, int& count); // GetRecord, for rewriting the words in place
    void CheckLevelFits(int level) const;
    void LinkLevel(int level);
    void UnlinkLevel(int level);
    DuEFace* ApplyRecord(int level);

    DuTrans* object_;
    std::vector<HXMWord> words_;
    std::vector<int> starts_;   // first word of each record
    std::vector<Level> levels_; // per record: its faces, vertices and journal start
    // The undo journal of the applied records, a stack (in blocks: it never moves as it grows):
    // record i's entries follow record i-1's.
    std::deque<JournalEntry> journal_;
    std::vector<DuFace*> faces_;        // every face by id (live ones first)
    std::vector<DuVert*> verts_;        // every vertex by id
    int baseFaces_ = 0, baseVerts_ = 0; // live at position 0
    int pos_ = 0;
    bool hiddenSet_ = false;
    bool ready_ = false;
};

} // namespace zel
