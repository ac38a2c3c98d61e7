// The mesh-drawing half of the recording renderer (RecordingRenderer.h).

#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/RecordingRenderer.h"
#include "platform/renderers/VirtRenderHook.h"

#include <type_traits>

namespace zel {

// Starts a record with its kind and a copy of the colour, leaving the rest zero or default for the
// caller to fill in. The copy keeps old records unchanged when the colour changes later.
RecordingRenderer::MeshCall RecordingRenderer::MakeCall(MeshKind kind, const float color[4]) {
    MeshCall c{kind, {}, 0, {color[0], color[1], color[2], color[3]}, 0, {}, 0};
    return c;
}

void RecordingRenderer::DrawTriangle(const VRVert& a, const VRVert& b, const VRVert& c, int fmt) {
    MeshCall m = MakeCall(MeshKind::Triangle, color_);
    m.v[0] = a;
    m.v[1] = b;
    m.v[2] = c;
    m.fmt = fmt;
    meshCalls_.push_back(m);
}

void RecordingRenderer::SetFaceNormal(const FVector& n) {
    MeshCall m = MakeCall(MeshKind::FaceNormal, color_);
    m.vec = n;
    meshCalls_.push_back(m);
}

void RecordingRenderer::DrawSegment(const VRVert& a, const VRVert& b, int fmt) {
    MeshCall m = MakeCall(MeshKind::Segment, color_);
    m.v[0] = a;
    m.v[1] = b;
    m.fmt = fmt;
    meshCalls_.push_back(m);
}

void RecordingRenderer::SetMode(int mode) {
    // The override would otherwise hide the mode from the base class.
    VirtRenderer::SetMode(mode);
    MeshCall m = MakeCall(MeshKind::SetMode, color_);
    m.value = mode;
    meshCalls_.push_back(m);
}

void RecordingRenderer::BeginWireFaces() {
    meshCalls_.push_back(MakeCall(MeshKind::BeginWire, color_));
}

void RecordingRenderer::EndWireFaces() {
    meshCalls_.push_back(MakeCall(MeshKind::EndWire, color_));
}

void RecordingRenderer::BeginLineList() {
    meshCalls_.push_back(MakeCall(MeshKind::BeginList, color_));
    // Drops a vertex left without a partner, so it cannot pair with the first one of this list.
    listPending_.clear();
    inList_ = true;
}

void RecordingRenderer::EndLineList() {
    meshCalls_.push_back(MakeCall(MeshKind::EndList, color_));
    listPending_.clear();
    inList_ = false;
}

// Gathers vertices two at a time into separate lines: four vertices make two lines, not a
// connected chain of three. Outside a list the vertex is left out here and appears only among the
// mesh calls.
void RecordingRenderer::RecordListVertex(const FVector& p) {
    if (!inList_) return;
    // The colour is saved with each vertex because it may change between the two ends, as when a
    // line runs from red to blue.
    listPending_.push_back({p, std::vector<float>(color_, color_ + 4)});
    if (listPending_.size() == 2) {
        ListLine l{listPending_[0].first, listPending_[1].first, {}, {}};
        for (int i = 0; i < 4; i++) {
            l.colorA[i] = listPending_[0].second[size_t(i)];
            l.colorB[i] = listPending_[1].second[size_t(i)];
        }
        listLines_.push_back(l);
        listPending_.clear();
    }
}

void RecordingRenderer::AddVert(const VRVert& v, int fmt) {
    MeshCall m = MakeCall(MeshKind::Vertex, color_);
    m.v[0] = v;
    m.fmt = fmt;
    meshCalls_.push_back(m);
    RecordListVertex(v.position);
}

void RecordingRenderer::AddVerts(const VRVert& a, const VRVert& b, int fmt) {
    // Going through AddVert gives each end its own record and its own step in the line pairing.
    AddVert(a, fmt);
    AddVert(b, fmt);
}

void RecordingRenderer::AddVertPos(const FVector& p) {
    MeshCall m = MakeCall(MeshKind::VertexPos, color_);
    m.vec = p;
    meshCalls_.push_back(m);
    RecordListVertex(p);
}

void RecordingRenderer::SetPackedColor(uint32_t abgr) {
    // The lowest byte is red and the highest alpha, each scaled from 0..255 to 0..1: 0xff0000ff
    // gives (1, 0, 0, 1), and a byte of 0x80 gives 128 / 255, about 0.502.
    const float c[4] = {float(abgr & 0xff) / 255.0f, float((abgr >> 8) & 0xff) / 255.0f,
                        float((abgr >> 16) & 0xff) / 255.0f, float((abgr >> 24) & 0xff) / 255.0f};
    // Stored before the record is made, so that the record carries the converted colour and not
    // the previous one.
    for (int i = 0; i < 4; i++)
        color_[i] = c[i];
    MeshCall m = MakeCall(MeshKind::PackedColor, color_);
    m.packed = abgr;
    meshCalls_.push_back(m);
}

std::vector<RecordingRenderer::MeshCall> RecordingRenderer::MeshCallsOf(MeshKind kind) const {
    std::vector<MeshCall> out;
    for (const MeshCall& m : meshCalls_)
        if (m.kind == kind) out.push_back(m);
    return out;
}

void RecordingRenderer::DrawObject(DuTrans& obj, int fmt, bool wire, uint32_t skipFlags) {
    // Read once, so the hook that gets the begin call also gets the faces and the end call.
    VirtRenderHook* hook = GetHook();
    if (hook) hook->PrepareHook(*this, fmt);
    if (wire) {
        if (hook)
            hook->BeginWireFaces();
        else
            BeginLineList();
    }
    // An index outside the array gives a default value, so a mesh with missing or short arrays can
    // still be drawn.
    auto at = [](const auto& arr, int i) {
        using V = std::decay_t<decltype(arr[0])>;
        return i >= 0 && i < arr.Count() ? arr[i] : V();
    };
    for (DuFace* f = obj.GetFaceList(); f; f = f->next) {
        // One shared bit is enough to skip: flags 6 with skipFlags 2 leaves the face out, and
        // skipFlags 0 draws them all.
        if (f->flags & skipFlags) continue;
        VRVert v[3];
        FVector n[3];
        // Normals are asked for per face and corner, so a shared vertex can have a different
        // normal in each face.
        if (fmt & VRVERT_NORMAL) obj.norms.GetNormals(f, n[0], n[1], n[2]);
        const IVector tri = at(obj.tcIdx, f->id);
        for (int k = 0; k < 3; k++) {
            const int id = f->v[k]->id;
            v[k].position = at(obj.verts, id);
            if (fmt & VRVERT_NORMAL) v[k].normal = n[k];
            // Without a face index table, texture coordinates run parallel to the vertices. With
            // one, the face picks its own: for corner 1 with vertex id 5 and indices (2, 7, 3),
            // the empty table reads tcoords[5] and the filled one tcoords[7].
            if (fmt & VRVERT_TCOORDS) v[k].tcoord = at(obj.tcoords, obj.tcIdx.EmptyQ() ? id : tri[k]);
        }
        if (hook) {
            if (wire)
                hook->DrawWireFace(f, v, 7);
            else
                hook->DrawFace(f, v);
        } else if (wire) {
            // The qualifier selects the namespace function. The mask 7 has its three low bits set,
            // one for each edge.
            zel::DrawWireFace(*this, f, v, fmt, 7);
        } else {
            DrawTriangle(v[0], v[1], v[2], fmt);
        }
    }
    if (wire) {
        if (hook)
            hook->EndWireFaces();
        else
            EndLineList();
    }
}

void RecordingRenderer::DrawSegThroughHook(const VRVert& a, const VRVert& b, int fmt) {
    // The hook works on these local copies, so whatever it changes does not reach the caller's
    // vertices.
    VRVert ca = a, cb = b;
    if (VirtRenderHook* hook = GetHook())
        hook->DrawSeg(ca, cb);
    else
        DrawSegment(ca, cb, fmt);
}

} // namespace zel
