/*
 * Writes the file in two passes, because the texture table stands before the objects that refer to
 * it. Write first makes the plugs and registers the textures of all objects in the options, then
 * puts the magic, the version, the table and each object through WriteObject. In there, ids and
 * pointers are replaced by places: CollectPlaces numbers the vertices and faces once, and the
 * geometry, records, kind data and plugs of that object all refer to this numbering. It is taken
 * at position 0 of the history, so the object has to stay there until its last plug is written.
 */
#include "platform/file/QBOHistFile.h"

#include "interchange/HXMPlugFactory.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMHistory.h"
#include "platform/file/HXMHistoryKinds.h"
#include "platform/file/HistFileFormat.h"
#include "platform/file/HistFilePlug.h"
#include "platform/file/TransformStream.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel {

using namespace histfile;

namespace {

// The order is that of the texture words in a written part. Write registers the textures through
// the same table, so a slot added here is both registered and written.
constexpr TextureType kPartSlots[3] = {TXT_TEXTURE, TXT_LIGHTMAP, TXT_BUMPMAP};

// Fills up the current byte with zero bits: at bit position 13, 13 & 7 is 5 and 3 bits follow; at
// a multiple of 8 nothing is written.
void AlignToByte(BitStream& s) {
    if (int pad = int(s.GetBitPos() & 7)) s.PutBits(0, 8 - pad);
}

// Moves the object's history to position 0 for the write and back afterwards.
class AtCoarsestLevel {
public:
    // The initializer reads the position before the body moves the object, so pos_ holds the level
    // to return to.
    explicit AtCoarsestLevel(DuTrans* obj) : obj_(obj), pos_(obj->GetPos()) { obj_->SetPos(0); }
    // A destructor is noexcept by default, so an ErrorX leaving it would end the program, even
    // while the error of a refused write is on its way to the caller.
    ~AtCoarsestLevel() {
        try {
            obj_->SetPos(pos_);
        } catch (const ErrorX&) {
            // The history moved there before; a record that fails now leaves the level reached.
        }
    }
    int Pos() const { return pos_; }

private:
    DuTrans* obj_;
    int pos_;
};

// Places of the faces and vertices of one object: the live lists, then the hidden chains.
struct Places {
    // With live vertices of ids 5 and 2 and a hidden one of id 7, vertIds is {5, 2, 7} and
    // vertPlace[7] is 2. The two arrays are inverses of each other, as are faces and facePlace.
    TAry<int> vertIds;          // vertex id per place
    TAry<DuFace*> faces;        // face per place
    std::vector<int> vertPlace; // place per vertex id (-1: none)
    std::vector<int> facePlace; // place per face id
    int liveVerts = 0, liveFaces = 0;
};

[[noreturn]] void Refuse(const char* what) {
    throw ErrorX(std::string("Cannot write history file: ") + what);
}

// Numbers the elements in list order. The test for a place already given refuses a repeated id,
// and it also ends the walk of a list that runs in a circle, since its first element then comes up
// a second time.
Places CollectPlaces(DuTrans* obj, bool withHidden) {
    Places p;
    p.vertPlace.assign(size_t(obj->GetVIndSpan()), -1);
    p.facePlace.assign(size_t(obj->GetFIndSpan()), -1);
    auto addVert = [&](DuVert* v) {
        if (v->id < 0 || v->id >= obj->GetVIndSpan() || p.vertPlace[size_t(v->id)] >= 0)
            Refuse("vertex ids out of range or repeated");
        p.vertPlace[size_t(v->id)] = p.vertIds.Count();
        p.vertIds.Add(v->id);
    };
    auto addFace = [&](DuFace* f) {
        if (f->id < 0 || f->id >= obj->GetFIndSpan() || p.facePlace[size_t(f->id)] >= 0)
            Refuse("face ids out of range or repeated");
        p.facePlace[size_t(f->id)] = p.faces.Count();
        p.faces.Add(f);
    };
    p.vertIds.Reserve(obj->GetMaxVerts());
    p.faces.Reserve(obj->GetMaxFaces());
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        addVert(v);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        addFace(f);
    // Taken before the hidden chains are added: places below these counts are live, those from
    // them on are hidden.
    p.liveVerts = p.vertIds.Count();
    p.liveFaces = p.faces.Count();
    if (withHidden) {
        for (DuVert* v = obj->GetFirstHiddenVert(); v; v = v->next)
            addVert(v);
        for (DuFace* f = obj->GetFirstHiddenFace(); f; f = f->next)
            addFace(f);
    }
    return p;
}

// Packs face place and corner into one number: corner 2 of the face at place 5 gives 5 * 4 + 2 =
// 22. The pointer comparison matters because a face of another object can have an id that is valid
// here too.
int32_t CornerCode(const Places& p, const DuEFace* e) {
    if (!e) return kNoCorner;
    DuFace* f = FaceOf(e);
    int id = f->id;
    if (id < 0 || size_t(id) >= p.facePlace.size() || p.facePlace[size_t(id)] < 0 ||
        p.faces[p.facePlace[size_t(id)]] != f)
        Refuse("a corner reference to a face outside the object");
    return int32_t(p.facePlace[size_t(id)]) * 4 + CornerOf(e);
}

// Goes through CornerCode to get its checks, then divides the corner away: place 5 gives 20, and
// 20 / 4 is 5. The const_cast only serves MakeEFace; the face is not changed.
int32_t FacePlaceOf(const Places& p, const DuFace* f) {
    return CornerCode(p, MakeEFace(const_cast<DuFace*>(f), 0)) / 4;
}

void WriteTextures(BitStream& s, const QBOHistOptions& opts) {
    aryptr<TxtInfo* const> ts = opts.GetTextures();
    s.Put32(uint32_t(ts.Count()));
    for (TxtInfo* t : ts) {
        s.PutString(t->name.view());
        s.PutBits(t->fromResources, 8);
        for (int k = 0; k < 5; k++)
            s.PutSig32(t->params.IntParam(k));
        s.PutSig32(t->params.flag1);
        s.PutSig32(t->params.flag2);
        s.PutString(t->params.defaultFormat.view());
        // Pixels, packed rows.
        const Snap& im = t->image;
        // An empty image is written as three zeros without pixel bytes. Otherwise each row gives
        // just its packed bytes, so padding between rows in memory stays out of the file.
        bool has = !im.EmptyQ();
        s.Put32(has ? uint32_t(im.Width()) : 0);
        s.Put32(has ? uint32_t(im.Height()) : 0);
        s.Put32(has ? uint32_t(im.BytesPerPixel()) : 0);
        if (has)
            for (int y = 0; y < im.Height(); y++)
                s.PutBytes(im.Row(y), size_t(im.PackedRowBytes()));
    }
}

void PutVector(BitStream& s, const FVector& v) {
    s.PutFloat(v.x);
    s.PutFloat(v.y);
    s.PutFloat(v.z);
}

// A per-id array by place: flag word 0 (the object keeps none) or 1, then one value per place.
template <class T, class Put>
void PutByPlace(BitStream& s, const TAry<T>& arr, aryptr<const int> ids, Put put) {
    // The number of values follows from ids, not from the array, so it equals the vertex or face
    // count written before. With ids {5, 2, 7} and an array of 6, the values are arr[5], arr[2]
    // and a default T.
    s.Put32(arr.Count() ? 1 : 0);
    if (arr.Count())
        for (int id : ids)
            put(id >= 0 && id < arr.Count() ? arr[id] : T());
}

} // namespace

QBOHistFile::QBOHistFile(BitStream* stream, bool sync) : stream_(stream), sync_(sync) {}

QBOHistFile::~QBOHistFile() = default;

void QBOHistFile::AddHXMPlugFactory(HXMPlugFactory* factory) {
    if (factory) factories_.Add(factory);
}

namespace {

void WriteObject(BitStream& s, DuTrans* obj, QBOHXMPlug& filePlug, const QBOHistOptions& opts) {
    // An object without a history, or with one of another class, leaves h null: it is written as
    // it stands now, with no hidden elements, position 0 and no records.
    HXMHistory* h = dynamic_cast<HXMHistory*>(obj->GetHistory());
    std::unique_ptr<AtCoarsestLevel> level;
    if (h) level = std::make_unique<AtCoarsestLevel>(obj);
    // Has to follow the move to position 0, which decides what is live and what is hidden.
    Places p = CollectPlaces(obj, h != nullptr);
    int V = p.vertIds.Count(), F = p.faces.Count();
    // A history without records is written as none; a history of another type needs its kind.
    const int records = h ? h->GetMaxPos() : 0;
    const uint32_t tag = records ? h->GetHistoryType() : kHXMHistoryType;
    std::optional<HXMHistoryKind> kind;
    // The assignment runs only for a tag other than the plain one, so kind stays empty for plain
    // histories and the block for kind data below is skipped. The refusal comes before the first
    // word of this object.
    if (tag != kHXMHistoryType && !(kind = FindHXMHistoryKind(tag)))
        Refuse("a history of a type with no registered kind");

    s.PutString(obj->name.view());
    s << obj->GetTransform();
    s.Put32(uint32_t(V));
    s.Put32(uint32_t(F));
    s.Put32(uint32_t(p.liveVerts));
    s.Put32(uint32_t(p.liveFaces));
    s.Put32(uint32_t(level ? level->Pos() : 0));

    // Vertices: positions, then fixed flag bits.
    for (int id : p.vertIds) {
        FVector v = id < obj->verts.Count() ? obj->verts[id] : FVector();
        s.PutFloat(v.x);
        s.PutFloat(v.y);
        s.PutFloat(v.z);
    }
    {
        // Places keep vertex ids, not pointers, so the lists are walked again. The order must be
        // that of CollectPlaces, live before hidden, for the k-th flag word to belong to place k.
        for (DuVert* v = obj->GetVertList(); v; v = v->next)
            s.Put32(v->flags & VERT_FIXED_FLAGS);
        if (h)
            for (DuVert* v = obj->GetFirstHiddenVert(); v; v = v->next)
                s.Put32(v->flags & VERT_FIXED_FLAGS);
    }
    // Faces: fixed flag bits, vertex places, neighbour corner codes.
    for (DuFace* f : p.faces) {
        s.Put32(f->flags & FACE_FIXED_FLAGS);
        for (DuVert* v : f->v) {
            if (!v || v->id < 0 || size_t(v->id) >= p.vertPlace.size() || p.vertPlace[size_t(v->id)] < 0)
                Refuse("a face on a vertex outside the object");
            s.Put32(uint32_t(p.vertPlace[size_t(v->id)]));
        }
        for (DuEFace* e : f->n)
            s.PutSig32(CornerCode(p, e));
    }
    // Parts.
    s.Put32(uint32_t(obj->parts.Count()));
    for (int i = 0; i < obj->parts.Count(); i++) {
        const ObjPart& part = obj->parts[i];
        // Shifted by one: id 0 is stored as 1, and an id of -1 as 0.
        for (TextureType slot : kPartSlots)
            s.PutSig32(opts.GetTextureID(part.GetTxt(slot)) + 1);
        for (const FVector& c : {part.ambient, part.diffuse, part.specular}) {
            s.PutFloat(c.x);
            s.PutFloat(c.y);
            s.PutFloat(c.z);
        }
        s.PutFloat(part.shininess);
        s.PutFloat(part.transparency);
    }
    const TAry<uint32_t>& fp = obj->parts.faceParts;
    s.Put32(fp.Count() ? 1 : 0);
    if (fp.Count())
        for (DuFace* f : p.faces)
            s.Put32(f->id < fp.Count() ? fp[f->id] : 0);
    // Texture coordinates and their per-corner indices.
    s.Put32(uint32_t(obj->tcoords.Count()));
    for (const FPoint& t : obj->tcoords) {
        s.PutFloat(t.x);
        s.PutFloat(t.y);
    }
    s.Put32(obj->tcIdx.Count() ? 1 : 0);
    if (obj->tcIdx.Count())
        for (DuFace* f : p.faces) {
            // A face beyond the end of the array gets -1 for its corners, which keeps it apart
            // from a face that uses coordinate 0.
            IVector t = f->id < obj->tcIdx.Count() ? obj->tcIdx[f->id] : IVector(-1, -1, -1);
            s.PutSig32(t.x);
            s.PutSig32(t.y);
            s.PutSig32(t.z);
        }
    // Face normals.
    const TAry<FVector>& fn = obj->norms.faceNormals;
    s.Put32(fn.Count() ? 1 : 0);
    if (fn.Count())
        for (DuFace* f : p.faces) {
            FVector n = f->id < fn.Count() ? fn[f->id] : FVector();
            s.PutFloat(n.x);
            s.PutFloat(n.y);
            s.PutFloat(n.z);
        }
    // Colours and the normal set.
    TAry<int> faceIds;
    faceIds.Reserve(p.faces.Count());
    for (DuFace* f : p.faces)
        faceIds.Add(f->id);
    auto putVec = [&](const FVector& v) { PutVector(s, v); };
    PutByPlace(s, obj->vertColors, p.vertIds, putVec);
    PutByPlace(s, obj->faceColors, faceIds, putVec);
    const ObjNorms& ns = obj->norms;
    s.PutFloat(ns.angle);
    s.PutFloat(ns.second);
    PutByPlace(s, ns.smoothIds, faceIds, [&](uint32_t m) { s.Put32(m); });
    s.Put32(uint32_t(ns.normals.Count()));
    for (const FVector& n : ns.normals)
        PutVector(s, n);
    IVector noNormals(-1, -1, -1);
    s.Put32(ns.normIdx.Count() ? 1 : 0);
    if (ns.normIdx.Count())
        for (int id : faceIds) {
            IVector t = id < ns.normIdx.Count() ? ns.normIdx[id] : noNormals;
            s.PutSig32(t.x);
            s.PutSig32(t.y);
            s.PutSig32(t.z);
        }
    // History: the type tag, the records (corner and face references as places), the kind's data.
    s.Put32(tag);
    s.Put32(uint32_t(records));
    std::vector<HXMWord> words;
    for (int r = 0; r < records; r++) {
        int n = 0;
        const HXMWord* w = h->GetRecord(r, n);
        // The record is worked on as a copy, so the history keeps its own references.
        words.assign(w, w + n);
        HXMRecordLayout l;
        if (!HXMParseRecord(words.data(), n, l)) Refuse("a malformed history record");
        // Starts as the low 32 bits of each word. Words that refer to corners or faces in memory
        // mean nothing in a file and are overwritten below.
        std::vector<uint32_t> out(static_cast<size_t>(n));
        for (int i = 0; i < n; i++)
            out[size_t(i)] = uint32_t(words[size_t(i)]);
        HXMWord* base = words.data();
        // The callback gets a reference into words, so its distance from base is the index in out:
        // the word at base + 7 replaces out[7].
        HXMForEachCornerWord(base, l, [&](HXMWord& cw) {
            out[size_t(&cw - base)] = uint32_t(CornerCode(p, HXMWordCorner(cw)));
        });
        // Each normal entry takes four words, the first of them a face reference: with normals at
        // 10, entry 2 starts at 10 + 4 * 2 = 18. The other three keep their copied values.
        for (int i = 0; i < l.normalCount; i++) {
            size_t at = size_t(l.normals + 4 * i);
            out[at] = uint32_t(FacePlaceOf(p, HXMWordFace(words[at])));
        }
        s.Put32(uint32_t(n));
        for (uint32_t v : out)
            s.Put32(v);
    }
    // The kind writes to a stream of its own, so that the byte count is known before the data is
    // put.
    if (kind) {
        BitStream ks;
        HXMHistoryWriteData data(ks, p.vertPlace, records);
        kind->write(*h, data);
        AlignToByte(s);
        s.Put32(uint32_t(ks.GetByteCount()));
        s.PutBytes(ks.GetData(), ks.GetByteCount());
    }

    // Plugs, each in a byte-aligned frame of its own.
    filePlug.SetPlaces(std::move(p.vertIds), std::move(p.faces));
    HXMPlugList<HXMOPlug>& plugs = filePlug.Plugs();
    s.Put32(uint32_t(plugs.Count()));
    for (int i = 0; i < plugs.Count(); i++) {
        HXMOPlug* plug = plugs.PlugAt(i);
        BitStream ps;
        plug->WriteHeader(ps);
        plug->WriteHistory(ps);
        AlignToByte(s);
        WriteString(s, plugs.TagAt(i).c_str(), 0);
        s.Put32(uint32_t(ps.GetByteCount()));
        s.PutBytes(ps.GetData(), ps.GetByteCount());
    }
}

} // namespace

// The checks for a missing stream and null objects come first, before a plug is made or a history
// is moved.
void QBOHistFile::Write(aryptr<DuTrans* const> objs, QBOHistOptions* options) {
    if (!stream_) throw ErrorX("Cannot write history file: no stream");
    for (DuTrans* obj : objs)
        if (!obj) Refuse("a null object");
    // Declared before filePlugs, whose elements hold the address of the options, so it is
    // destroyed after them.
    QBOHistOptions own;
    QBOHistOptions& opts = options ? *options : own;

    // Preparation: plugs per object, then every texture gets its id before anything is written.
    std::vector<std::unique_ptr<QBOHXMPlug>> filePlugs;
    filePlugs.reserve(size_t(objs.Count()));
    for (DuTrans* obj : objs) {
        filePlugs.push_back(std::make_unique<QBOHXMPlug>(obj, &opts));
        for (HXMPlugFactory* f : factories_)
            f->GetWriteFactory()->CreateWritePlug(filePlugs.back().get(), obj);
        for (int i = 0; i < obj->parts.Count(); i++)
            for (TextureType slot : kPartSlots)
                opts.RegisterTexture(obj->parts[i].GetTxt(slot));
        HXMPlugList<HXMOPlug>& plugs = filePlugs.back()->Plugs();
        for (int i = 0; i < plugs.Count(); i++) {
            // A trial run whose output is dropped; it lets plugs register their textures in time.
            // WriteHeader thus runs twice for each plug, here at the object's current position and
            // later at position 0, while WriteHistory runs once.
            BitStream none;
            plugs.PlugAt(i)->SetPreparing(true);
            plugs.PlugAt(i)->WriteHeader(none);
            plugs.PlugAt(i)->SetPreparing(false);
        }
    }

    BitStream& s = *stream_;
    s.Put32(kMagic);
    s.Put32(kVersion);
    WriteTextures(s, opts);
    s.Put32(uint32_t(objs.Count()));
    for (int i = 0; i < objs.Count(); i++)
        WriteObject(s, objs[i], *filePlugs[size_t(i)], opts);
    if (sync_) s.Sync();
}

} // namespace zel
