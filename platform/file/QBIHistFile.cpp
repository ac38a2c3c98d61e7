/*
 * Reads a history file into objects: ReadAll checks the magic word and version, loads the texture
 * table, then runs one ObjectReader per object, its steps in the order of the data. Header gives
 * the counts, and Mesh fills blocks of vertices and faces by place. Later steps turn file numbers
 * into pointers into these blocks, so they cannot run before Mesh. History adds the records, Check
 * moves the mesh to the written position, and Plugs hands each frame to the plug of its tag. The
 * caller gets the objects only after all of them have been read.
 */
#include "platform/file/QBIHistFile.h"

#include "interchange/HXMPlugFactory.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMHistory.h"
#include "platform/file/HXMHistoryKinds.h"
#include "platform/file/HistFileFormat.h"
#include "platform/file/HistFilePlug.h"
#include "platform/file/TransformStream.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel {

using namespace histfile;

namespace {

constexpr TextureType kPartSlots[3] = {TXT_TEXTURE, TXT_LIGHTMAP, TXT_BUMPMAP};
// Adds up to 640 bits, so with fewer than 800 bytes left a claim of 10 objects is refused.
constexpr uint64_t kMinObjectBits = 32 + 8 * 32 + 5 * 32 + 6 * 32; // name, transform, counts, tables

void SkipToByte(BitStream& s) {
    // At bit position 13 the low bits give 5, so 3 bits are dropped; an aligned stream loses
    // nothing.
    if (int pad = int(s.GetBitPos() & 7)) s.GetBits(8 - pad);
}

// A type tag for a message: its four characters when they are printable, else its hex value.
std::string TagText(uint32_t tag) {
    std::string chars;
    // Starts from the high byte, so 0x41424344 gives 'ABCD'.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((tag >> shift) & 0xFF);
        if (c < ' ' || c > '~') {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", unsigned(tag));
            return hex;
        }
        chars += c;
    }
    return "'" + chars + "'";
}

TxtInfo* ReadTexture(BitStream& s, uint32_t version) {
    // Owned here until the end, so that an error on the way frees the half-read texture.
    std::unique_ptr<TxtInfo> t(new TxtInfo);
    t->name = s.GetString();
    t->fromResources = uint8_t(s.GetBits(8));
    t->params.param1 = s.GetSig32();
    t->params.param2 = s.GetSig32();
    t->params.param3 = s.GetSig32();
    t->params.param4 = s.GetSig32();
    t->params.quality = s.GetSig32();
    t->params.flag1 = s.GetSig32();
    t->params.flag2 = s.GetSig32();
    t->params.defaultFormat = s.GetString();
    if (version >= kVersionColours) {
        uint32_t w = s.Get32(), h = s.Get32(), bpp = s.Get32();
        // Three zeros stand for a texture without pixels; a mix such as 64, 0, 3 is an error.
        if (w || h || bpp) {
            if (!w || !h || bpp < uint32_t(kMinBytesPerPixel) || bpp > uint32_t(kMaxBytesPerPixel) ||
                uint64_t(w) * h * bpp > uint64_t(Snap::kMaxBytes))
                Bad("a texture image of a bad size");
            uint64_t bytes = uint64_t(w) * h * bpp;
            if (!s.Underflow(size_t(bytes * kByteBits))) Bad("texture pixels beyond the data");
            t->image.Resize(int(w), int(h), int(bpp));
            for (int y = 0; y < int(h); y++)
                s.GetBytes(t->image.Row(y), size_t(w) * bpp);
            t->ownsImage = 1;
        }
    }
    return t.release();
}

FVector GetVector(BitStream& s) {
    // Separate statements fix the reading order, which C++ leaves open for the arguments of a
    // call.
    float x = s.GetFloat();
    float y = s.GetFloat();
    float z = s.GetFloat();
    return FVector(x, y, z);
}

// The object being read, with its face and vertex records by place.
struct ObjectReader {
    BitStream& s;
    uint32_t version;
    std::unique_ptr<DuTrans> obj = std::make_unique<DuTrans>();
    int V = 0, F = 0, liveV = 0, liveF = 0, pos = 0;
    DuVert* verts = nullptr;
    DuFace* faces = nullptr;

    DuEFace* Corner(int32_t code) const {
        if (code == kNoCorner) return nullptr;
        // A code is the face's place times 4 plus the corner: 14 is corner 2 of face 3. Corners
        // run from 0 to 2, hence the last test.
        if (code < 0 || (code >> 2) >= F || (code & 3) == 3) Bad("a corner reference out of range");
        return MakeEFace(faces + (code >> 2), code & 3);
    }

    void Header() {
        obj->name = s.GetString();
        CTransform t;
        s >> t;
        obj->SetTransform(t);
        V = ReadCount(s, kVertBits, "vertex count beyond the data");
        F = ReadCount(s, kFaceBits, "face count beyond the data");
        // A word above INT_MAX turns negative in the cast and fails the test below.
        liveV = int(s.Get32());
        liveF = int(s.Get32());
        pos = int(s.Get32());
        if (liveV < 0 || liveV > V || liveF < 0 || liveF > F || pos < 0) Bad("inconsistent counts");
    }

    void Mesh() {
        obj->verts.SetCount(V);
        for (int k = 0; k < V; k++)
            obj->verts[k] = GetVector(s);
        // One block holds live and hidden vertices alike, so that place k is verts + k for all
        // later steps.
        if (V) verts = obj->AllocVerts(V);
        for (int k = 0; k < V; k++) {
            verts[k].id = k;
            verts[k].flags = s.Get32() & VERT_FIXED_FLAGS;
            // Cuts the chain in two at liveV: with V = 5 and liveV = 3, places 0, 1, 2 form the
            // live list and 3, 4 the hidden one that History passes on.
            verts[k].next = (k + 1 < V && k + 1 != liveV) ? verts + k + 1 : nullptr;
        }
        if (F) faces = obj->AllocFaces(F);
        for (int k = 0; k < F; k++) {
            DuFace& f = faces[k];
            f.id = k;
            f.flags = s.Get32() & FACE_FIXED_FLAGS;
            for (DuVert*& v : f.v) {
                uint32_t place = s.Get32();
                if (place >= uint32_t(V)) Bad("a face on a vertex out of range");
                v = verts + place;
            }
            if (f.v[0] == f.v[1] || f.v[1] == f.v[2] || f.v[0] == f.v[2]) Bad("a face uses a vertex twice");
            // A neighbour may lie further on in the block and not be filled yet; only its address
            // is needed here.
            for (DuEFace*& n : f.n)
                n = Corner(s.GetSig32());
            f.next = (k + 1 < F && k + 1 != liveF) ? faces + k + 1 : nullptr;
        }
        obj->SetVertList(liveV ? verts : nullptr, liveV);
        obj->SetFaceList(liveF ? faces : nullptr, liveF);
        // The spans cover all places, since hidden faces and vertices already hold ids up to F - 1
        // and V - 1.
        obj->SetIdSpans(F, V);
    }

    void Parts(aryptr<TxtInfo* const> textures) {
        int P = ReadCount(s, kPartBits + (version < kVersionColours ? kPartNameBits : 0),
                          "part count beyond the data");
        for (int i = 0; i < P; i++) {
            ObjPart& part = obj->parts.AddPart();
            if (version < kVersionColours) part.name = s.GetString();
            for (TextureType slot : kPartSlots) {
                // The file holds the id plus one: 0 means no texture, 1 means textures[0].
                const int64_t id = int64_t(s.GetSig32()) - 1; // the smallest word must not overflow
                if (id < -1 || id >= textures.Count()) Bad("a texture id out of range");
                part.SetTxt(slot, id >= 0 ? textures[int(id)] : nullptr);
            }
            part.ambient = GetVector(s);
            part.diffuse = GetVector(s);
            part.specular = GetVector(s);
            part.shininess = s.GetFloat();
            part.transparency = s.GetFloat();
        }
        // A zero word leaves faceParts empty. Otherwise each face needs an existing part, so an
        // object with faces but no parts fails here.
        if (s.Get32()) {
            if (!s.Underflow(size_t(uint64_t(F) * 32))) Bad("part indices beyond the data");
            obj->parts.faceParts.SetCount(F);
            for (int k = 0; k < F; k++) {
                uint32_t p = s.Get32();
                if (p >= uint32_t(P)) Bad("a part index out of range");
                obj->parts.faceParts[k] = p;
            }
        }
    }

    void Coords() {
        int T = ReadCount(s, kTexCoordBits, "texture coordinate count beyond the data");
        obj->tcoords.SetCount(T);
        for (int i = 0; i < T; i++) {
            float x = s.GetFloat();
            float y = s.GetFloat();
            obj->tcoords[i] = FPoint(x, y);
        }
        if (s.Get32()) {
            if (!s.Underflow(size_t(uint64_t(F) * 96))) Bad("texture indices beyond the data");
            obj->tcIdx.SetCount(F);
            for (int k = 0; k < F; k++) {
                int32_t t[3];
                for (int32_t& v : t) {
                    v = s.GetSig32();
                    // Besides 0 to T - 1 the index -1 passes, so code that uses tcIdx must allow
                    // for it.
                    if (v < -1 || v >= T) Bad("a texture coordinate index out of range");
                }
                obj->tcIdx[k] = IVector(t[0], t[1], t[2]);
            }
        }
        if (s.Get32()) {
            if (!s.Underflow(size_t(uint64_t(F) * 96))) Bad("face normals beyond the data");
            obj->norms.faceNormals.SetCount(F);
            for (int k = 0; k < F; k++)
                obj->norms.faceNormals[k] = GetVector(s);
        }
    }

    // A per-place array behind a flag word: `get` reads one value.
    template <class T, class Get>
    void ByPlace(TAry<T>& arr, int places, uint64_t bitsEach, const char* what, Get get) {
        // A zero flag leaves the array empty rather than filled with defaults.
        if (!s.Get32()) return;
        if (!s.Underflow(size_t(uint64_t(places) * bitsEach))) Bad(what);
        arr.SetCount(places);
        for (int k = 0; k < places; k++)
            arr[k] = get();
    }

    void ColoursAndNormals() {
        // Version 1 has none of this data; reading on would eat into the history that comes next.
        if (version < kVersionColours) return;
        auto vec = [&] { return GetVector(s); };
        ByPlace(obj->vertColors, V, kVectorBits, "vertex colours beyond the data", vec);
        ByPlace(obj->faceColors, F, kVectorBits, "face colours beyond the data", vec);
        ObjNorms& ns = obj->norms;
        ns.angle = s.GetFloat();
        ns.second = s.GetFloat();
        ByPlace(ns.smoothIds, F, kWordBits, "smoothing groups beyond the data", [&] { return s.Get32(); });
        // The normals come before their indices, so that N is known when the indices are checked.
        int N = ReadCount(s, kVectorBits, "normal count beyond the data");
        ns.normals.SetCount(N);
        for (int i = 0; i < N; i++)
            ns.normals[i] = GetVector(s);
        ByPlace(ns.normIdx, F, kTripleBits, "normal indices beyond the data", [&] {
            int32_t t[3];
            for (int32_t& v : t) {
                v = s.GetSig32();
                if (v < -1 || v >= N) Bad("a normal index out of range");
            }
            return IVector(t[0], t[1], t[2]);
        });
    }

    void History() {
        const uint32_t tag = version >= kVersionHistoryType ? s.Get32() : kHXMHistoryType;
        // An empty kind stands for the plain history, whose tag is also assumed for files before
        // version 3.
        std::optional<HXMHistoryKind> kind;
        if (tag != kHXMHistoryType && !(kind = FindHXMHistoryKind(tag)))
            Bad(("a history of unknown type " + TagText(tag)).c_str());
        int R = ReadCount(s, kWordBits, "record count beyond the data");
        if (R == 0) {
            if (kind) Bad("a history type without records");
            // Without records nothing can bring hidden places back, so all places must be live and
            // the position 0.
            if (liveV != V || liveF != F || pos != 0) Bad("hidden faces without a history");
            return;
        }
        std::unique_ptr<HXMHistory> h(kind ? kind->make(obj.get()) : new HXMHistory(obj.get()));
        if (!h) Bad("a history type that makes no history");
        h->Reserve(R, 0);
        std::vector<HXMWord> words;
        for (int r = 0; r < R; r++) {
            int n = ReadCount(s, kWordBits, "record length beyond the data");
            words.resize(size_t(n));
            for (int i = 0; i < n; i++)
                words[size_t(i)] = HXMIntWord(s.GetSig32());
            HXMRecordLayout l;
            // Parsed while the words are still file numbers: the layout tells which of them are
            // references to turn into pointers.
            if (!HXMParseRecord(words.data(), n, l)) Bad("a malformed history record");
            HXMForEachCornerWord(words.data(), l,
                                 [&](HXMWord& w) { w = HXMCornerWord(Corner(HXMWordInt(w))); });
            for (int i = 0; i < l.normalCount; i++) {
                HXMWord* q = words.data() + l.normals + 4 * i;
                int place = HXMWordInt(q[0]);
                if (place < 0 || place >= F) Bad("a normal of a face out of range");
                q[0] = HXMFaceWord(faces + place);
                // The floats were sign-extended with the other words: -1.0f, pattern 0xBF800000,
                // came in with its upper half set, which this clears.
                for (int c = 1; c <= 3; c++)
                    q[c] = HXMWord(uint32_t(q[c]));
            }
            // The next record reuses the buffer, so the history must take what it needs during
            // this call.
            HXMMemStream ms{words.data(), n, 0};
            h->AddRecord(ms);
        }
        HXMHistoryResInfo info{liveV, liveF, V, F, R, 0};
        h->SetReadyFlag(true);
        // The hidden lists begin where Mesh cut the chains, at places liveF and liveV; null when
        // nothing is hidden.
        h->SetHiddenData(info, liveF < F ? faces + liveF : nullptr, liveV < V ? verts + liveV : nullptr, 0);
        // Done while h is still owned here, so that an error in the kind's data frees the history.
        if (kind) KindData(*kind, *h, R);
        obj->SetHistory(h.release(), true);
        if (pos > R) Bad("a position beyond the history");
    }

    // The frame of the kind's own data: byte-aligned, a byte count, the bytes, read whole.
    void KindData(const HXMHistoryKind& kind, HXMHistory& h, int records) {
        SkipToByte(s);
        const int bytes = ReadCount(s, kByteBits, "history data length beyond the data");
        const size_t start = s.GetBitPos();
        // The division is exact, because the padding and the 32-bit count end on a byte boundary.
        BitStream ks(s.GetData() + start / 8, size_t(bytes));
        HXMHistoryReadData data(ks, verts, V, records);
        kind.read(h, data);
        // Rounds up to whole bytes, so unused bits in the last byte are allowed: 17 bits read
        // count as 3 bytes.
        if ((ks.GetBitPos() + kByteBits - 1) / kByteBits != size_t(bytes)) Bad("history data left unread");
        s.SetBitPos(start + size_t(bytes) * kByteBits);
    }

    void Check() {
        // Tests the mesh as it was read, before SetPos moves it through the records.
        if (!obj->Invariant(false)) Bad(obj->InvariantMessage(false).c_str());
        if (obj->SetPos(pos) != pos) Bad("the history does not reach the written position");
    }

    void Plugs(aryptr<HXMPlugFactory* const> factories, aryptr<TxtInfo* const> textures, bool skipUnknown) {
        // Lives for this call only, so a plug must not use its pointer to it after FinishRead.
        QBIHXMPlug filePlug(obj.get(), textures);
        TAry<DuFace*> byPlace;
        byPlace.SetCount(F);
        for (int k = 0; k < F; k++)
            byPlace[k] = faces + k;
        // Set before the factories run, so that a plug can ask for the places as soon as it is
        // attached.
        filePlug.SetPlaces(V, byPlace);
        for (HXMPlugFactory* f : factories)
            f->CreateReadPlug(&filePlug, obj.get());
        int n = ReadCount(s, 8 + 32, "plug count beyond the data");
        HXMHeaderInfo info{V, F};
        // Plain pointers are enough, since filePlug holds its references until this method
        // returns.
        TAry<HXMIPlug*> read; // plugs that met their data, in file order
        for (int i = 0; i < n; i++) {
            SkipToByte(s);
            cstring tag;
            ReadString(s, tag, 0);
            int bytes = ReadCount(s, 8, "plug length beyond the data");
            size_t start = s.GetBitPos();
            HXMIPlug* plug = filePlug.Plugs().Find(tag.view());
            if (plug) {
                BitStream ps(s.GetData() + start / 8, size_t(bytes));
                plug->ReadHeader(ps, info);
                plug->ReadHistory(ps);
                // When two frames carry the same tag, the plug reads both but finishes once.
                if (read.Find(plug) < 0) read.Add(plug);
            } else if (!skipUnknown) {
                Bad((std::string("no reader for the plug ") + tag.c_str()).c_str());
            }
            // Moves on by the stored length, not by what was read, so unknown plugs and unread
            // bytes are passed over; KindData is stricter.
            s.SetBitPos(start + size_t(bytes) * 8);
        }
        // Once the object's plugs are read, each plug that read data finishes.
        for (HXMIPlug* plug : read) {
            BitStream none;
            plug->FinishRead(none);
        }
    }
};

} // namespace

QBIHistFile::QBIHistFile(BitStream* stream) : stream_(stream) {}

QBIHistFile::~QBIHistFile() = default;

void QBIHistFile::ResetPlugFactories() {
    factories_.Free();
}

void QBIHistFile::SkipUnknownPlugs(const bool& skip) {
    skipUnknown_ = skip;
}

void QBIHistFile::AddHXMPlugFactory(HXMPlugFactory* factory) {
    // Null is dropped here, so Plugs can call each entry without a test.
    if (factory) factories_.Add(factory);
}

void QBIHistFile::ReadAll(PtrTAry<DuTrans>& out) {
    if (!stream_) throw ErrorX("Bad history file: no stream");
    BitStream& s = *stream_;
    if (s.Get32() != kMagic) Bad("not a history file");
    uint32_t version = s.Get32();
    if (version < kVersionNoColours || version > kVersion) Bad("unsupported version");
    // Ids count from 0 in each file, so the textures of an earlier call must go first.
    textures_.Free();
    int T = ReadCount(s, kTextureBits + (version >= kVersionColours ? kImageSizeBits : 0),
                      "texture count beyond the data");
    for (int i = 0; i < T; i++)
        textures_.Add(ReadTexture(s, version));
    int N = ReadCount(s, kMinObjectBits, "object count beyond the data");
    // Owns the objects until the last one is read; an error before that frees them and leaves out
    // as it was.
    std::vector<std::unique_ptr<DuTrans>> objs;
    for (int i = 0; i < N; i++) {
        ObjectReader r{s, version};
        r.Header();
        r.Mesh();
        r.Parts(textures_);
        r.Coords();
        r.ColoursAndNormals();
        r.History();
        r.Check();
        r.Plugs(factories_, textures_, skipUnknown_);
        objs.push_back(std::move(r.obj));
    }
    // Makes room while the objects still have owners; they are then added behind what out already
    // holds.
    out.Reserve(out.Count() + N);
    for (auto& o : objs)
        out.Add(o.release());
}

} // namespace zel
