#include "platform/file/HXMHistory.h"

#include "platform/core/ErrorX.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace zel {

// One value that Insert overwrote, so that Remove can put it back exactly: 16 bytes, the face as
// its place in the history's face table (by id) with the kind and the slot or corner index in one
// word, the old value (a corner reference, a vertex, a texture index or a normal) in 12 unaligned
// bytes.
struct HXMHistory::JournalEntry {
    enum Kind : uint8_t { kSlot, kVert, kTex, kNormal };
    static constexpr int kFaceShift = 4;                           // below it: kind (2 bits), index (2 bits)
    static constexpr uint32_t kMaxFaces = 1u << (32 - kFaceShift); // faces a journal can name
    uint32_t tag = 0;
    unsigned char old[12] = {};

    JournalEntry() = default;

    JournalEntry(uint32_t face, Kind kind, int k)
        : tag(face << kFaceShift | uint32_t(kind) << 2 | uint32_t(k)), old{} {}
    uint32_t Face() const { return tag >> kFaceShift; }
    Kind kind() const { return Kind((tag >> 2) & 3u); }
    int k() const { return int(tag & 3u); }

    template <class T>
    T Old() const {
        static_assert(sizeof(T) <= sizeof old);
        T v;
        std::memcpy(&v, old, sizeof(T));
        return v;
    }
    template <class T>
    void SetOld(const T& v) {
        static_assert(sizeof(T) <= sizeof old);
        std::memcpy(old, &v, sizeof(T));
    }
};

static_assert(sizeof(HXMHistory::JournalEntry) == 16, "journal entries stay compact");

// The faces and vertices one record brings back, and where its entries start in the journal.
struct HXMHistory::Level {
    int faceStart = 0, faceCount = 0; // ids
    int vertStart = 0, vertCount = 0;
    int journalStart = 0;
    bool applied = false;
};

namespace {

// The object's per-corner texture indices (null when it keeps none) and face normals, by face id.
IVector* TexTriples(DuTrans* o, int& count) {
    count = o->tcIdx.Count();
    return count ? o->tcIdx.Items() : nullptr;
}
FVector* FaceNormals(DuTrans* o, int& count) {
    count = o->norms.faceNormals.Count();
    return count ? o->norms.faceNormals.Items() : nullptr;
}

[[noreturn]] void Bad(const char* what) {
    throw ErrorX(std::string("HXMHistory: ") + what);
}

// Writes that Insert makes, each recorded in the journal first.
class Writer {
public:
    using Entry = HXMHistory::JournalEntry;
    Writer(std::deque<Entry>& j, DuTrans* o, const std::vector<DuFace*>& faces) : j_(j), faces_(faces) {
        tex_ = TexTriples(o, texCount_);
        norms_ = FaceNormals(o, normCount_);
    }
    void Slot(DuEFace* slotRef, DuEFace* value) { Slot(FaceOf(slotRef), CornerOf(slotRef), value); }
    void Slot(DuFace* f, int k, DuEFace* value) {
        Journal(f, Entry::kSlot, k, f->n[k]);
        f->n[k] = value;
    }
    void Vert(DuFace* f, int k, DuVert* value) {
        Journal(f, Entry::kVert, k, f->v[k]);
        f->v[k] = value;
    }
    bool HasTex() const { return tex_ != nullptr; }
    aryptr<IVector> TexView() const { return aryptr<IVector>(tex_, tex_ ? texCount_ : 0); }
    // Journals a face's vertex and neighbour slots and texture indices as they are now, before an
    // operation of the core changes them.
    void Keep(DuFace* f) {
        for (int k = 0; k < 3; k++) {
            Slot(f, k, f->n[k]);
            Vert(f, k, f->v[k]);
            if (tex_ && f->id >= 0 && f->id < texCount_) Tex(f, k, tex_[f->id][k]);
        }
    }
    void Tex(DuFace* f, int k, int value) {
        if (f->id < 0 || f->id >= texCount_) Bad("texture index of a face beyond the object's table");
        Journal(f, Entry::kTex, k, tex_[f->id][k]);
        tex_[f->id][k] = value;
    }
    void Normal(DuFace* f, const FVector& value) {
        if (!norms_ || f->id < 0 || f->id >= normCount_) Bad("normal of a face beyond the object's table");
        FVector& n = norms_[f->id];
        const float old[3] = {n.x, n.y, n.z};
        Journal(f, Entry::kNormal, 0, old);
        n = value;
    }

private:
    template <class T>
    void Journal(DuFace* f, Entry::Kind kind, int k, const T& old) {
        // The face is kept as its place in the table by id (every face the records touch is there).
        const std::size_t at = std::size_t(f->id);
        if (f->id < 0 || at >= faces_.size() || faces_[at] != f || at >= Entry::kMaxFaces)
            Bad("a face outside the history's face table");
        Entry e(uint32_t(at), kind, k);
        e.SetOld(old);
        j_.push_back(e);
    }

    std::deque<Entry>& j_;
    const std::vector<DuFace*>& faces_;
    IVector* tex_ = nullptr;
    int texCount_ = 0;
    FVector* norms_ = nullptr;
    int normCount_ = 0;
};

// Puts every journalled value from `start` on back, last first, and drops those entries.
void Rewind(std::deque<HXMHistory::JournalEntry>& j, size_t start, DuTrans* o,
            const std::vector<DuFace*>& faces) {
    using Entry = HXMHistory::JournalEntry;
    int texCount = 0, normCount = 0;
    IVector* tex = TexTriples(o, texCount);
    FVector* norms = FaceNormals(o, normCount);
    for (size_t i = j.size(); i-- > start;) {
        const Entry& e = j[i];
        DuFace* face = faces[e.Face()];
        switch (e.kind()) {
        case Entry::kSlot:
            face->n[e.k()] = e.Old<DuEFace*>();
            break;
        case Entry::kVert:
            face->v[e.k()] = e.Old<DuVert*>();
            break;
        case Entry::kTex:
            tex[face->id][e.k()] = e.Old<int>();
            break;
        case Entry::kNormal: {
            float n[3];
            std::memcpy(n, e.old, sizeof n);
            norms[face->id] = FVector(n[0], n[1], n[2]);
            break;
        }
        }
    }
    j.resize(start);
}

} // namespace

HXMHistory::HXMHistory(DuTrans* object) : object_(object) {}

HXMHistory::~HXMHistory() = default;

void HXMHistory::Reserve(int records, int words) {
    if (records > 0) starts_.reserve(starts_.size() + size_t(records));
    if (words > 0) words_.reserve(words_.size() + size_t(words));
}

void HXMHistory::AddRecord(HXMMemStream& s) {
    if (hiddenSet_) Bad("records added after the hidden data");
    HXMRecordLayout l;
    if (s.count < 0 || !HXMParseRecord(s.first, s.count, l)) Bad("malformed update record");
    starts_.push_back(int(words_.size()));
    words_.insert(words_.end(), s.first, s.first + s.count);
}

const HXMWord* HXMHistory::GetRecord(int i, int& count) const {
    if (i < 0 || i >= int(starts_.size())) {
        count = 0;
        return nullptr;
    }
    int end = i + 1 < int(starts_.size()) ? starts_[i + 1] : int(words_.size());
    count = end - starts_[i];
    return words_.data() + starts_[i];
}

HXMWord* HXMHistory::MutableRecord(int i, int& count) {
    return const_cast<HXMWord*>(GetRecord(i, count));
}

void HXMHistory::SetHiddenData(HXMHistoryResInfo& info, DuFace* firstHiddenFace, DuVert* firstHiddenVert,
                               int /*reserved*/) {
    if (info.numRecords != int(starts_.size())) Bad("record count does not match the hidden data");
    if (info.remainingFaces < 0 || info.remainingVerts < 0 || info.allFaces < info.remainingFaces ||
        info.allVerts < info.remainingVerts)
        Bad("inconsistent face or vertex counts");
    DuTriang& mesh = *object_;
    if (mesh.GetNumFaces() != info.remainingFaces || mesh.GetNumVerts() != info.remainingVerts)
        Bad("the mesh does not hold the remaining faces and vertices");

    // Every face and vertex by id: the live lists, then the hidden chains, all in id order.
    std::vector<DuFace*> faces;
    faces.reserve(size_t(info.allFaces));
    for (DuFace* f = mesh.GetFaceList(); f && int(faces.size()) < info.allFaces; f = f->next)
        faces.push_back(f);
    for (DuFace* f = firstHiddenFace; f && int(faces.size()) < info.allFaces; f = f->next)
        faces.push_back(f);
    std::vector<DuVert*> verts;
    verts.reserve(size_t(info.allVerts));
    for (DuVert* v = mesh.GetVertList(); v && int(verts.size()) < info.allVerts; v = v->next)
        verts.push_back(v);
    for (DuVert* v = firstHiddenVert; v && int(verts.size()) < info.allVerts; v = v->next)
        verts.push_back(v);
    if (int(faces.size()) != info.allFaces || int(verts.size()) != info.allVerts)
        Bad("the hidden chains do not hold all faces and vertices");
    for (size_t i = 0; i < faces.size(); i++)
        if (faces[i]->id != int(i)) Bad("faces are not in id order");
    for (size_t i = 0; i < verts.size(); i++)
        if (verts[i]->id != int(i)) Bad("vertices are not in id order");

    // What each record brings back.
    std::vector<Level> levels(starts_.size());
    int f = info.remainingFaces, v = info.remainingVerts;
    for (size_t i = 0; i < starts_.size(); i++) {
        int count;
        const HXMWord* w = GetRecord(int(i), count);
        HXMRecordLayout l;
        if (!HXMParseRecord(w, count, l)) Bad("malformed update record");
        levels[i].faceStart = f;
        levels[i].faceCount = l.faceCount;
        levels[i].vertStart = v;
        levels[i].vertCount = 1 + l.lostCount;
        f += l.faceCount;
        v += 1 + l.lostCount;
        if (f > info.allFaces || v > info.allVerts) Bad("the records bring back more than is hidden");
    }
    if (f != info.allFaces || v != info.allVerts) Bad("the records do not bring back all that is hidden");

    faces_ = std::move(faces);
    verts_ = std::move(verts);
    levels_ = std::move(levels);
    baseFaces_ = info.remainingFaces;
    baseVerts_ = info.remainingVerts;
    pos_ = 0;
    hiddenSet_ = true;
    for (size_t i = baseFaces_; i < faces_.size(); i++)
        faces_[i]->flags |= FACE_REMOVED;
    for (size_t i = baseVerts_; i < verts_.size(); i++)
        verts_[i]->flags |= VERT_REMOVED;
}

int HXMHistory::GetHiddenFaces() const {
    return pos_ < int(levels_.size()) ? int(faces_.size()) - levels_[pos_].faceStart : 0;
}
DuFace* HXMHistory::GetFirstHiddenFace() const {
    int n = GetHiddenFaces();
    return n ? faces_[faces_.size() - n] : nullptr;
}
int HXMHistory::GetHiddenVerts() const {
    return pos_ < int(levels_.size()) ? int(verts_.size()) - levels_[pos_].vertStart : 0;
}
DuVert* HXMHistory::GetFirstHiddenVert() const {
    int n = GetHiddenVerts();
    return n ? verts_[verts_.size() - n] : nullptr;
}

// The faces and vertices of a level join the end of the live lists.
void HXMHistory::LinkLevel(int level) {
    const Level& L = levels_[level];
    DuTriang& mesh = *object_;
    int fEnd = L.faceStart + L.faceCount, vEnd = L.vertStart + L.vertCount;
    for (int i = L.faceStart; i < fEnd; i++) {
        faces_[i]->flags &= ~uint32_t(FACE_REMOVED);
        faces_[i]->next = i + 1 < fEnd ? faces_[i + 1] : nullptr;
    }
    if (L.faceStart > 0 && L.faceCount) faces_[L.faceStart - 1]->next = faces_[L.faceStart];
    for (int i = L.vertStart; i < vEnd; i++) {
        verts_[i]->flags &= ~uint32_t(VERT_REMOVED);
        verts_[i]->next = i + 1 < vEnd ? verts_[i + 1] : nullptr;
    }
    if (L.vertStart > 0) verts_[L.vertStart - 1]->next = verts_[L.vertStart];
    mesh.SetFaceList(fEnd ? faces_[0] : nullptr, fEnd);
    mesh.SetVertList(vEnd ? verts_[0] : nullptr, vEnd);
}

// The faces and vertices of a level leave the live lists and head the hidden chains again.
void HXMHistory::UnlinkLevel(int level) {
    const Level& L = levels_[level];
    DuTriang& mesh = *object_;
    int fEnd = L.faceStart + L.faceCount, vEnd = L.vertStart + L.vertCount;
    for (int i = L.faceStart; i < fEnd; i++) {
        faces_[i]->flags |= FACE_REMOVED;
        faces_[i]->next = i + 1 < int(faces_.size()) ? faces_[i + 1] : nullptr;
    }
    if (L.faceStart > 0) faces_[L.faceStart - 1]->next = nullptr;
    for (int i = L.vertStart; i < vEnd; i++) {
        verts_[i]->flags |= VERT_REMOVED;
        verts_[i]->next = i + 1 < int(verts_.size()) ? verts_[i + 1] : nullptr;
    }
    if (L.vertStart > 0) verts_[L.vertStart - 1]->next = nullptr;
    mesh.SetFaceList(L.faceStart ? faces_[0] : nullptr, L.faceStart);
    mesh.SetVertList(L.vertStart ? verts_[0] : nullptr, L.vertStart);
}

namespace {

// A corner reference word of a record, checked to name a face of this object.
DuEFace* CheckedCorner(HXMWord w, const std::vector<DuFace*>& faces, bool allowNull) {
    DuEFace* e = HXMWordCorner(w);
    if (!e) {
        if (!allowNull) Bad("missing corner reference");
        return nullptr;
    }
    if (CornerOf(e) > 2) Bad("corner reference with corner 3");
    DuFace* f = FaceOf(e);
    if (f->id < 0 || f->id >= int(faces.size()) || faces[f->id] != f)
        Bad("corner reference to a foreign face");
    return e;
}

} // namespace

namespace {

// What the stages of one record's replay share: the record's words and layout, the journalled
// writer, the history's faces by id, the removed vertex and where the record's faces start.
struct Replay {
    const HXMWord* w;
    const HXMRecordLayout& l;
    Writer& put;
    const std::vector<DuFace*>& faces;
    DuVert* R;
    int faceStart; // faces of this record and later ones are still hidden
    int stepLimit; // bound of a fan walk

    bool Live(DuEFace* e) const { return FaceOf(e)->id < faceStart; }

    // Walks a fan from `start` until `end` (or back to start), calling fn on every corner.
    template <class Fn>
    void Walk(DuEFace* start, DuEFace* end, Fn&& fn) const {
        DuEFace* e = start;
        for (int steps = 0;; steps++) {
            if (steps > stepLimit) Bad("a fan cycle does not close");
            fn(e);
            e = FanNext(e);
            if (!e) Bad("a fan cycle is broken");
            if (e == end) return;
        }
    }
};

// Old texture indices of the fan corners of R, in the order the collapse walked them.
void RestoreTex(const Replay& r, DuEFace* start, DuEFace* end) {
    const HXMRecordLayout& l = r.l;
    if (!(l.flags & (HXM_TEX_LIST | HXM_TEX_SINGLE))) return;
    if (!r.put.HasTex()) Bad("texture indices in a record of an object without them");
    int i = 0;
    r.Walk(start, end, [&](DuEFace* e) {
        if (!r.Live(e)) return;
        if (l.flags & HXM_TEX_SINGLE) {
            r.put.Tex(FaceOf(e), Next3(CornerOf(e)), HXMWordInt(r.w[l.tex]));
        } else {
            if (i >= l.texCount) Bad("too few texture indices");
            r.put.Tex(FaceOf(e), Next3(CornerOf(e)), HXMWordInt(r.w[l.tex + i++]));
        }
    });
    if ((l.flags & HXM_TEX_LIST) && i != l.texCount) Bad("too many texture indices");
}

// A two-face record: the removed faces A (kept vertex at corner 0, so A's corner is 2) and B still
// hold the links of their neighbours: the four neighbour slots point back to them. Answers the
// corner of R to relabel from.
DuEFace* ReopenTwoFaces(const Replay& r) {
    DuFace* FA = r.faces[r.faceStart];
    DuFace* FB = r.faces[r.faceStart + 1];
    int rc = FB->CornerOfVert(r.R);
    if (rc < 0) Bad("two-face record without its vertex");
    const int a = 2, b = Prev3(rc);
    DuEFace* T = CheckedCorner(HXMCornerWord(FA->n[a]), r.faces, false);
    DuEFace* C = CheckedCorner(HXMCornerWord(FA->n[Next3(a)]), r.faces, false);
    DuEFace* S = CheckedCorner(HXMCornerWord(FB->n[b]), r.faces, false);
    DuEFace* D = CheckedCorner(HXMCornerWord(FB->n[Next3(b)]), r.faces, false);
    r.put.Slot(D, MakeEFace(FB, Next3(b)));
    r.put.Slot(S, MakeEFace(FB, b));
    r.put.Slot(C, MakeEFace(FA, Next3(a)));
    r.put.Slot(T, MakeEFace(FA, a));
    RestoreTex(r, C, MakeEFace(FB, b));
    return MakeEFace(FB, b);
}

// A regular record: the split slots exchange their contents back (R's fan separates from the kept
// vertex's), each removed face goes back into its three fan cycles, the old texture indices
// return. Answers the corner of R to relabel from, or null.
DuEFace* ReopenFaces(const Replay& r) {
    const HXMRecordLayout& l = r.l;
    DuEFace* Ks = nullptr;
    DuEFace* Rs = nullptr;
    if (l.split >= 0) {
        Ks = CheckedCorner(r.w[l.split], r.faces, true);
        Rs = CheckedCorner(r.w[l.split + 1], r.faces, true);
    }
    if (Ks && Rs) {
        DuEFace* kc = FaceOf(Ks)->n[CornerOf(Ks)];
        DuEFace* rc = FaceOf(Rs)->n[CornerOf(Rs)];
        r.put.Slot(Ks, rc);
        r.put.Slot(Rs, kc);
    }
    // The last unlinked first.
    for (int i = 0; i < l.faceCount; i++) {
        DuFace* F = r.faces[r.faceStart + i];
        for (int j = 2; j >= 0; j--) {
            DuEFace* x = CheckedCorner(r.w[l.triples + 3 * i + j], r.faces, false);
            r.put.Slot(x, MakeEFace(F, j));
        }
    }
    if (l.flags & (HXM_TEX_LIST | HXM_TEX_SINGLE)) {
        if (!Rs) Bad("texture indices without the split pair");
        DuEFace* start = Ks ? FaceOf(Rs)->n[CornerOf(Rs)] : NextCorner(Rs);
        if (!start) Bad("a fan cycle is broken");
        RestoreTex(r, start, start);
    }
    if (l.faceCount > 0) {
        DuFace* F0 = r.faces[r.faceStart];
        int rc = F0->CornerOfVert(r.R);
        if (rc < 0) Bad("removed face without its vertex");
        return MakeEFace(F0, Prev3(rc));
    }
    return Rs ? NextCorner(Rs) : nullptr;
}

// Face normals as they were before the collapse, last refreshed first.
void RestoreNormals(const Replay& r) {
    const HXMRecordLayout& l = r.l;
    for (int i = l.normalCount - 1; i >= 0; i--) {
        DuFace* f = HXMWordFace(r.w[l.normals + 4 * i]);
        if (!f || f->id < 0 || f->id >= int(r.faces.size()) || r.faces[f->id] != f)
            Bad("normal of a foreign face");
        r.put.Normal(f, FVector(HXMWordFloat(r.w[l.normals + 4 * i + 1]),
                                HXMWordFloat(r.w[l.normals + 4 * i + 2]),
                                HXMWordFloat(r.w[l.normals + 4 * i + 3])));
    }
}

// R's corners took the kept vertex; R's restored fan holds R again.
void Relabel(const Replay& r, DuEFace* start) {
    r.Walk(start, start, [&](DuEFace* e) {
        DuFace* f = FaceOf(e);
        int k = Next3(CornerOf(e));
        if (f->v[k] != r.R) r.put.Vert(f, k, r.R);
    });
}

// The flops made before the collapse are flipped back, last first (the words are the flip
// corners). The faces a flip may touch are journalled first: both faces of the edge, the faces
// their slots name and the predecessors of their corners.
void FlipFlopsBack(const Replay& r) {
    const HXMRecordLayout& l = r.l;
    for (int i = 0; i < l.flopCount; i++) {
        DuEFace* c = CheckedCorner(r.w[l.flops + i], r.faces, false);
        DuEFace* across = FaceOf(c)->n[CornerOf(c)];
        if (!across) Bad("a flop across a missing neighbour");
        DuFace* pair[2] = {FaceOf(c), FaceOf(across)};
        for (DuFace* f : pair) {
            r.put.Keep(f);
            for (int k = 0; k < 3; k++) {
                if (f->n[k]) r.put.Keep(FaceOf(f->n[k]));
                DuEFace* e = MakeEFace(f, k);
                DuEFace* x = FanNext(e);
                for (int steps = 0; x && FanNext(x) != e && steps < r.stepLimit; steps++)
                    x = FanNext(x);
                if (x) r.put.Keep(FaceOf(x));
            }
        }
        if (!NonManifoldFlip(c, r.put.TexView(), aryptr<DuEFace*>()))
            Bad("a flop that does not fit the mesh");
    }
}

} // namespace

DuEFace* HXMHistory::ApplyRecord(int level) {
    const Level& L = levels_[level];
    int len;
    const HXMWord* w = GetRecord(level, len);
    HXMRecordLayout l;
    if (!HXMParseRecord(w, len, l)) Bad("malformed update record");
    Writer put(journal_, object_, faces_);
    const Replay r{w, l, put, faces_, verts_[L.vertStart], L.faceStart, 3 * int(faces_.size()) + 3};
    DuEFace* corner = (l.flags & HXM_TWO_FACE) ? ReopenTwoFaces(r) : ReopenFaces(r);
    RestoreNormals(r);
    if (corner) Relabel(r, corner);
    FlipFlopsBack(r);
    return corner;
}

DuEFace* HXMHistory::Insert() {
    if (!hiddenSet_ || pos_ >= int(levels_.size())) return nullptr;
    Level& L = levels_[pos_];
    L.journalStart = int(journal_.size());
    DuEFace* corner;
    try {
        corner = ApplyRecord(pos_);
    } catch (...) {
        Rewind(journal_, size_t(L.journalStart), object_,
               faces_); // nothing changes on a record that does not fit
        throw;
    }
    L.applied = true;
    LinkLevel(pos_);
    pos_++;
    return corner;
}

void HXMHistory::Remove() {
    if (!hiddenSet_ || pos_ == 0) return;
    Level& L = levels_[pos_ - 1];
    if (!L.applied) Bad("a record taken out before it was applied");
    Rewind(journal_, size_t(L.journalStart), object_, faces_);
    L.applied = false;
    UnlinkLevel(pos_ - 1);
    pos_--;
}

void HXMHistory::CropRight() {
    if (!hiddenSet_ || pos_ >= int(levels_.size())) return;
    const Level& L = levels_[pos_];
    int words = starts_[pos_];
    // The faces and vertices only the dropped records could bring back are cut off the chains.
    faces_.resize(size_t(L.faceStart));
    verts_.resize(size_t(L.vertStart));
    levels_.resize(size_t(pos_));
    starts_.resize(size_t(pos_));
    words_.resize(size_t(words));
}

void HXMHistory::CropLeft() {
    if (!hiddenSet_ || pos_ == 0) return;
    int words = pos_ < int(starts_.size()) ? starts_[pos_] : int(words_.size());
    words_.erase(words_.begin(), words_.begin() + words);
    starts_.erase(starts_.begin(), starts_.begin() + pos_);
    for (int& s : starts_)
        s -= words;
    if (pos_ < int(levels_.size())) {
        baseFaces_ = levels_[pos_].faceStart;
        baseVerts_ = levels_[pos_].vertStart;
    } else {
        baseFaces_ = int(faces_.size());
        baseVerts_ = int(verts_.size());
    }
    levels_.erase(levels_.begin(), levels_.begin() + pos_);
    // Only the dropped records were applied: their journal goes with them.
    std::deque<JournalEntry>().swap(journal_);
    pos_ = 0;
}

void HXMHistory::Compact() {
    words_.shrink_to_fit();
    starts_.shrink_to_fit();
    levels_.shrink_to_fit();
    journal_.shrink_to_fit();
}

void HXMHistory::AddMemUsage(double& used, double& reserved, double& count) const {
    double inUse = double(words_.size() * sizeof(HXMWord) + starts_.size() * sizeof(int) +
                          levels_.size() * sizeof(Level) + faces_.size() * sizeof(DuFace*) +
                          verts_.size() * sizeof(DuVert*));
    double held = double(words_.capacity() * sizeof(HXMWord) + starts_.capacity() * sizeof(int) +
                         levels_.capacity() * sizeof(Level) + faces_.capacity() * sizeof(DuFace*) +
                         verts_.capacity() * sizeof(DuVert*));
    inUse += double(journal_.size() * sizeof(JournalEntry));
    held += double(journal_.size() * sizeof(JournalEntry)); // in blocks: about what it holds
    used += inUse;
    reserved += held;
    count += 1.0;
}

void HXMHistory::ApplyXForm(const CTransform& t) {
    // Stored normals follow the object's rotation; a negative scale mirrors, turning them over.
    float sign = t.scale < 0 ? -1.0f : 1.0f;
    auto turn = [&](float* n) {
        FVector r = t.rot.Apply(FVector(n[0], n[1], n[2])) * sign;
        n[0] = r.x;
        n[1] = r.y;
        n[2] = r.z;
    };
    for (size_t i = 0; i < starts_.size(); i++) {
        int len;
        HXMWord* w = MutableRecord(int(i), len);
        HXMRecordLayout l;
        if (!HXMParseRecord(w, len, l)) continue;
        for (int k = 0; k < l.normalCount; k++) {
            float n[3] = {HXMWordFloat(w[l.normals + 4 * k + 1]), HXMWordFloat(w[l.normals + 4 * k + 2]),
                          HXMWordFloat(w[l.normals + 4 * k + 3])};
            turn(n);
            for (int c = 0; c < 3; c++)
                w[l.normals + 4 * k + 1 + c] = HXMFloatWord(n[c]);
        }
    }
    for (JournalEntry& e : journal_)
        if (e.kind() == JournalEntry::kNormal) {
            float n[3];
            std::memcpy(n, e.old, sizeof n);
            turn(n);
            std::memcpy(e.old, n, sizeof n);
        }
}

void HXMHistory::CopyFrom(const HXMHistory& src, DuFace* const* faceMap, DuVert* const* vertMap) {
    auto mapFace = [&](DuFace* f) -> DuFace* { return f ? faceMap[f->id] : nullptr; };
    auto mapCorner = [&](DuEFace* e) -> DuEFace* {
        return e ? MakeEFace(faceMap[FaceOf(e)->id], CornerOf(e)) : nullptr;
    };
    words_ = src.words_;
    starts_ = src.starts_;
    levels_ = src.levels_;
    journal_ = src.journal_;
    baseFaces_ = src.baseFaces_;
    baseVerts_ = src.baseVerts_;
    pos_ = src.pos_;
    hiddenSet_ = src.hiddenSet_;
    ready_ = src.ready_;
    faces_.resize(src.faces_.size());
    verts_.resize(src.verts_.size());
    for (size_t i = 0; i < faces_.size(); i++)
        faces_[i] = faceMap[i];
    for (size_t i = 0; i < verts_.size(); i++)
        verts_[i] = vertMap[i];
    for (size_t i = 0; i < starts_.size(); i++) {
        int len;
        HXMWord* w = MutableRecord(int(i), len);
        HXMRecordLayout l;
        if (!HXMParseRecord(w, len, l)) continue;
        HXMForEachCornerWord(w, l, [&](HXMWord& x) { x = HXMCornerWord(mapCorner(HXMWordCorner(x))); });
        for (int k = 0; k < l.normalCount; k++)
            w[l.normals + 4 * k] = HXMFaceWord(mapFace(HXMWordFace(w[l.normals + 4 * k])));
    }
    // Journal entries name faces by their place in the table, which faces_ now maps.
    for (JournalEntry& e : journal_) {
        if (e.kind() == JournalEntry::kSlot) e.SetOld(mapCorner(e.Old<DuEFace*>()));
        if (e.kind() == JournalEntry::kVert) {
            DuVert* v = e.Old<DuVert*>();
            e.SetOld(v ? vertMap[v->id] : static_cast<DuVert*>(nullptr));
        }
    }
}

VirtHistory* HXMHistory::Clone(DuFace* const* faceMap, DuVert* const* vertMap, void*, DuTrans* target) {
    HXMHistory* h = new HXMHistory(target);
    h->CopyFrom(*this, faceMap, vertMap);
    return h;
}

} // namespace zel
