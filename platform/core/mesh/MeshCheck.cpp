/*
 * Checks the structure of a mesh and describes the first broken rule as text, with an empty string
 * for a mesh that passes. The list walk runs first whatever rules are chosen, since it fills the
 * tables by id that the link rules look up. The link, border and flag rules then run in that order
 * when their bits are set, and the first message ends the check. The outer functions either return
 * that message or throw it as an ErrorX.
 */
#include "platform/core/mesh/MeshCheck.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/DuTriang.h"

#include <vector>

namespace zel {

namespace {

std::string FaceMsg(const DuFace* f, const std::string& what) {
    return "Face " + std::to_string(f->id) + ": " + what;
}

// State of one check, used for a single Run. Live and hidden records share the state tables, while
// faceById holds live faces alone.
struct Checker {
    const DuTriang& m;
    unsigned what;
    std::vector<const DuFace*> faceById; // live faces by id
    std::vector<uint8_t> vertState;      // 0 unknown, 1 live, 2 hidden
    // Same codes as vertState; a non-zero entry means the id was already met.
    std::vector<uint8_t> faceState;
    // Holds live and hidden vertices alike, so a lookup must also consult vertState to know which
    // kind it found.
    std::vector<const DuVert*> vertById;

    std::string Run() {
        const int fspan = m.GetFIndSpan(), vspan = m.GetVIndSpan();
        // Tested before the casts to size_t below, where -1 would become a huge table size.
        if (fspan < 0 || vspan < 0) return "Negative id span";
        faceById.assign(size_t(fspan), nullptr);
        faceState.assign(size_t(fspan), 0);
        vertById.assign(size_t(vspan), nullptr);
        vertState.assign(size_t(vspan), 0);
        if (std::string s = Lists(); !s.empty()) return s;
        if (what & CHECK_LINKS)
            if (std::string s = Links(); !s.empty()) return s;
        if (what & CHECK_BORDERS)
            if (std::string s = Borders(); !s.empty()) return s;
        if (what & CHECK_FLAGS)
            if (std::string s = Flags(); !s.empty()) return s;
        return {};
    }

    // Lists are always walked (bounded by the spans) so that later rules can index by id.
    std::string Lists() {
        // The id range and uniqueness rules hold even without CHECK_LISTS; that bit adds just the
        // comparison of list length and stored count.
        const int fspan = m.GetFIndSpan(), vspan = m.GetVIndSpan();
        auto walkVerts = [&](const DuVert* v, int expect, uint8_t state, const char* name) -> std::string {
            int n = 0;
            for (; v; v = v->next) {
                if (n > vspan) return std::string(name) + " vertex list does not end";
                if (v->id < 0 || v->id >= vspan)
                    return "Vertex id " + std::to_string(v->id) + " outside the span " +
                           std::to_string(vspan);
                // A list that loops back meets its own marks here. Because the marks are shared, a
                // hidden vertex with the id of a live one is caught too.
                if (vertState[size_t(v->id)]) return "Vertex id " + std::to_string(v->id) + " used twice";
                vertState[size_t(v->id)] = state;
                vertById[size_t(v->id)] = v;
                n++;
            }
            // The hidden walks pass -1 for expect, which turns the count comparison off for them.
            if ((what & CHECK_LISTS) && expect >= 0 && n != expect)
                return std::string(name) + " vertex list holds " + std::to_string(n) + ", count says " +
                       std::to_string(expect);
            return {};
        };
        auto walkFaces = [&](const DuFace* f, int expect, uint8_t state, const char* name) -> std::string {
            int n = 0;
            for (; f; f = f->next) {
                if (n > fspan) return std::string(name) + " face list does not end";
                if (f->id < 0 || f->id >= fspan)
                    return "Face id " + std::to_string(f->id) + " outside the span " + std::to_string(fspan);
                if (faceState[size_t(f->id)]) return "Face id " + std::to_string(f->id) + " used twice";
                faceState[size_t(f->id)] = state;
                // Hidden faces stay out of the table, so a live face that names one as neighbour
                // fails LiveFace.
                if (state == 1) faceById[size_t(f->id)] = f;
                n++;
            }
            if ((what & CHECK_LISTS) && expect >= 0 && n != expect)
                return std::string(name) + " face list holds " + std::to_string(n) + ", count says " +
                       std::to_string(expect);
            return {};
        };
        if (auto s = walkVerts(m.GetVertList(), m.GetNumVerts(), 1, "The"); !s.empty()) return s;
        if (auto s = walkFaces(m.GetFaceList(), m.GetNumFaces(), 1, "The"); !s.empty()) return s;
        if (m.GetHistory()) {
            if (auto s = walkVerts(m.GetFirstHiddenVert(), -1, 2, "The hidden"); !s.empty()) return s;
            if (auto s = walkFaces(m.GetFirstHiddenFace(), -1, 2, "The hidden"); !s.empty()) return s;
        }
        return {};
    }

    // A face counts as live when the table entry for its id is this very record; another record
    // carrying the same id fails.
    bool LiveFace(const DuFace* g) const {
        if (!g) return false;
        // Compare by pointer through the id table: a stray pointer is never read beyond its id.
        int id = g->id;
        return id >= 0 && id < int(faceById.size()) && faceById[size_t(id)] == g;
    }

    // Proves that the neighbour slots form closed fan cycles. Each slot must name a live face and
    // a corner around the right vertex, and no corner may be named twice.
    std::string Links() {
        // One counter per corner, at face id times 3 plus corner: corner 2 of face 4 is entry 14.
        std::vector<uint8_t> preds(faceById.size() * 3, 0);
        for (const DuFace* f = m.GetFaceList(); f; f = f->next) {
            for (int k = 0; k < 3; k++) {
                const DuVert* v = f->v[k];
                if (!v) return FaceMsg(f, "vertex slot " + std::to_string(k) + " is empty");
                // The range test must come before the table lookup. The pointer comparison rejects
                // a different record with the same id, and the state test rejects hidden vertices.
                if (v->id < 0 || v->id >= int(vertById.size()) || vertById[size_t(v->id)] != v ||
                    vertState[size_t(v->id)] != 1)
                    return FaceMsg(f,
                                   "vertex slot " + std::to_string(k) + " names a vertex that is not live");
            }
            // Fans are told apart by their vertex, so a face must not stand twice around the same
            // one.
            if (f->v[0] == f->v[1] || f->v[1] == f->v[2] || f->v[0] == f->v[2])
                return FaceMsg(f, "uses a vertex twice");
            for (int k = 0; k < 3; k++) {
                DuEFace* r = f->n[k];
                if (!r) return FaceMsg(f, "neighbour slot " + std::to_string(k) + " is empty");
                const DuFace* g = FaceOf(r);
                // Corner 3 is refused before the corner serves as an index, as a face has three
                // slots. Up to here the face pointer has not been read through.
                if (CornerOf(r) > 2)
                    return FaceMsg(f, "neighbour slot " + std::to_string(k) + " has corner 3");
                if (!LiveFace(g))
                    return FaceMsg(f,
                                   "neighbour slot " + std::to_string(k) + " names a face that is not live");
                // Slot k holds the successor of fan corner (f, next(k)), which stands for v[prev(k)].
                if (FanVert(r) != f->v[Prev3(k)])
                    return FaceMsg(f, "neighbour slot " + std::to_string(k) + " leads to face " +
                                          std::to_string(g->id) + " around another vertex");
                // A mutual pair is one edge seen from both faces: the other ends agree too.
                if (g->n[CornerOf(r)] == MakeEFace(const_cast<DuFace*>(f), k) &&
                    g->v[Prev3(CornerOf(r))] != f->v[Next3(k)])
                    return FaceMsg(f, "neighbour slot " + std::to_string(k) + " and face " +
                                          std::to_string(g->id) +
                                          " point at each other across different edges");
                // The second arrival at a corner is the error. With 2 faces there are 6 slots and
                // 6 corners, so 6 arrivals without a repeat leave no corner unreached.
                uint8_t& p = preds[size_t(g->id) * 3 + size_t(CornerOf(r))];
                if (++p > 1)
                    return "Face " + std::to_string(g->id) + " corner " + std::to_string(CornerOf(r)) +
                           " has two predecessors in its fan";
            }
        }
        // Counting: as many corners as slots, none reached twice, so every corner is reached once.
        return {};
    }

    // Checks how open fans close. If corners a, b and c lie around a border vertex, the slot of c
    // leads back to a. A lone face shows the smallest case: its slot 0 names its own corner 1.
    // Slots are followed without a null test, so they must be filled as Links demands.
    std::string Borders() {
        for (const DuFace* f = m.GetFaceList(); f; f = f->next)
            for (int k = 0; k < 3; k++) {
                DuEFace* r = f->n[k];
                DuFace* g = FaceOf(r);
                // Mutual slots are edges shared by two faces and say nothing about a border.
                if (MutualNeighQ(const_cast<DuFace*>(f), k)) continue;
                // A closing reference names a fan start: a corner whose entry slot does not point back.
                if (MutualNeighQ(g, CornerOf(r)))
                    return FaceMsg(f, "border slot " + std::to_string(k) + " names face " +
                                          std::to_string(g->id) + " inside a fan");
            }
        return {};
    }

    // Looks at the live lists alone; hidden records are not tested for flags.
    std::string Flags() {
        // The masks are read once, before the loops, since each call takes the static flag lock.
        uint32_t fm = m.UsedFaceFlags(), vm = m.UsedVertFlags();
        for (const DuFace* f = m.GetFaceList(); f; f = f->next) {
            // With 0x17 in use, a face carrying 0x20 is reported; a leftover bit that was given
            // back without clearing shows up this way.
            if (f->flags & ~fm) return FaceMsg(f, "carries flag bits that are not allocated");
            // Needs its own test, because a bit that counts as in use passes the one above.
            if (f->flags & FACE_REMOVED) return FaceMsg(f, "is live but flagged removed");
        }
        for (const DuVert* v = m.GetVertList(); v; v = v->next) {
            if (v->flags & ~vm)
                return "Vertex " + std::to_string(v->id) + ": carries flag bits that are not allocated";
            if (v->flags & VERT_REMOVED)
                return "Vertex " + std::to_string(v->id) + ": is live but flagged removed";
        }
        return {};
    }
};

} // namespace

// Each call builds a fresh Checker with empty tables, so nothing carries over between checks and
// the mesh is not changed.
std::string CheckMeshMessage(const DuTriang& mesh, unsigned what) {
    return Checker{mesh, what, {}, {}, {}, {}}.Run();
}

// Zero for flags selects CHECK_TOPOLOGY rather than no rules. A failed check leaves as an ErrorX
// carrying the message.
void CheckTriang(const DuTriang& mesh, unsigned flags, int) {
    std::string m = CheckMeshMessage(mesh, flags ? flags : unsigned(CHECK_TOPOLOGY));
    if (!m.empty()) throw ErrorX(m);
}

// A null object is an error here, not an empty mesh. The cast to the base reference picks the
// overload above.
void CheckTriang(const DuTrans* obj, unsigned flags, int value) {
    if (!obj) throw ErrorX("No object");
    CheckTriang(static_cast<const DuTriang&>(*obj), flags, value);
}

} // namespace zel
