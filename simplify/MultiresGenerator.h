#pragma once
// Mesh simplification into a progressive history: the public face.
//
// A multires generator simplifies an object (`DuTrans`) by repeated vertex-pair collapses, always
// taking the cheapest candidate its cost method proposed, and records every collapse so that the
// removed vertices and faces can be brought back step by step: either as a progressive history
// attached to the object (`writeHistory`, the default: the object ends at full resolution and
// `DuTrans::SetPos` shows any coarser level), or by shrinking the mesh to what is left.
//
//   refptr<DuMultiresGenerator> g = CreateMultiresGenerator(); // takes the first reference
//   DuMultiresParams p;            // defaults below
//   p.numFaces = 1000;
//   g->SetParams(p);
//   g->Generate(object, nullptr);  // default quadric method, no progress sink
//                                  // the refptr releases (and deletes) the generator
//
// Step by step: Prepare, then RemoveBest / RemoveDownTo / RemoveVertex / RemovePair, then Finish.
//
// Threading: none; the generator runs on its caller's thread, and nobody else may change the object
// between Prepare and Finish. Nothing here throws except the core's exhausted-memory error.
//
// Ids and pointers: Finish relinks and renumbers the object's faces and vertices (survivors take
// ids 0..remaining-1, then the removed ones from the last removed to the first); every face or
// vertex id and every corner reference kept from before Finish is invalid afterwards.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuTrans;
struct DuVert;
struct DuEFace;
class DuMultiresMethod;
class VertexRemoveInfoKeeper;

// The parameters of a run. Copied word for word.
struct DuMultiresParams {
    int numFaces = 0;                   // stop as soon as at most this many faces remain
    bool writeHistory = true;           // true: keep removed faces behind a history; false: shrink
    double spatialDist = 1e-4;          // pairing distance of near border vertices (0 switches off)
    bool spatialDistRelative = true;    // spatialDist is a fraction of the object's largest extent
    double spare = 1.0;                 // carried, read by nothing
    TAry<float>* vertWeights = nullptr; // weight per vertex id, not owned; 0 keeps a vertex
};

// The sink of a run's progress. EdgeReport gets the object and the fraction done (0..1 over the
// whole list of a list run); answering false stops the removals (Finish still runs).
class DuMultiresProgress {
public:
    virtual bool EdgeReport(DuTrans* object, float fraction) = 0;

protected:
    ~DuMultiresProgress() = default;
};

// The generator, reference counted: a new one has the count 0 and the first AddRef makes it 1;
// the Release that reaches 0 deletes it (never its method).
class DuMultiresGenerator {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // The cost method from now on (not owned; null: the next preparation makes a default quadric
    // method, which the generator owns).
    virtual void SetMethod(DuMultiresMethod* method) = 0;
    // Simplifies each of n objects in turn, skipping objects that already carry a history; progress
    // runs over the whole list (object i reports within [i/n, (i+1)/n]). `progress` may be null.
    virtual void Generate(DuTrans** objects, int n, DuMultiresProgress* progress) = 0;
    // Simplifies one object: Prepare, collapses until the heap is empty, `numFaces` is reached or
    // the sink answers false, then Finish. `progress` may be null.
    virtual void Generate(DuTrans* object, DuMultiresProgress* progress) = 0;
    // Takes the object and builds the candidates. An object without faces or positions is taken
    // but not prepared (no collapse will happen).
    virtual void Prepare(DuTrans* object) = 0;
    // One collapse of the cheapest usable candidate; false when none is left.
    virtual bool RemoveBest() = 0;
    // Ends the run: writes the history (or shrinks), renumbers, releases the run's memory. An object
    // on which nothing was collapsed keeps whatever history it carried before.
    virtual void Finish() = 0;
    // Collapses this vertex onto its cheapest neighbour, if it has one.
    virtual void RemoveVertex(DuVert* v) = 0;
    // Penalty of the cheapest candidate; 0.0 when there is none.
    virtual double BestKey() = 0;
    virtual int NumCandidates() = 0;
    // Copies the parameters in (and hands them to the method when an object is prepared).
    virtual void SetParams(DuMultiresParams& params) = 0;
    virtual void GetParams(DuMultiresParams& params) = 0;
    // Rebuilds every candidate of the prepared object.
    virtual void Recompute() = 0;
    // Faces of the object not yet removed.
    virtual int NumRemainingFaces() = 0;
    // Collapses until at most n faces remain; answers the remaining count, or 0 when the candidates
    // ran out first.
    virtual int RemoveDownTo(int n) = 0;
    // ---- For cost methods (valid between Prepare and Finish) ----
    virtual VertexRemoveInfoKeeper* GetKeeper() = 0;
    // Normalised coordinate = (position - origin) * scale, inside the unit cube.
    virtual float GetCoordScale() = 0;
    virtual FVector GetCoordOrigin() = 0;
    // Texture patch number per face id.
    virtual aryptr<int> GetPatchIds() = 0;
    virtual aryptr<FVector> GetNormalizedCoords() = 0;
    virtual DuTrans* GetObject() = 0;
    // One corner of a live face per vertex id (null for a vertex without faces).
    virtual aryptr<DuEFace*> GetVertCorners() = 0;
    // Collapses exactly this pair (removed into kept) after the given flops. A pair with a removed
    // vertex does nothing but log "Cannot use dead <id>" per removed vertex.
    virtual void RemovePair(DuVert* removed, DuVert* kept, DuEFace** flops, int flopCount) = 0;
    virtual ~DuMultiresGenerator() = default;
};

// A new generator with the reference count 0, default parameters, no method and no object; the
// caller takes it with a refptr (which adds the first reference).
DuMultiresGenerator* CreateMultiresGenerator();

} // namespace zel
