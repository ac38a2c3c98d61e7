#pragma once
// `ContourThread3`: one contour operation on the objects of a scene. While the user draws, the
// host pushes the drawn segments (PushSegment) and a worker thread cuts each into the meshes of the
// selected objects (cut mode); after the contour is closed, DoSelect changes the selection by it.
// Every change to every object is recorded in one recorder per object; at the end the host either
// takes them as one undo record (GetUndo) or throws them away (Cancel). `GetGenCamera` gives the
// camera of a view or of a scene's active view.
//
// Calling order: SetExtraFaceAvoidFlag (optional); DelayedInit; PushSegment any number of times;
// optionally DoSelect and GetObjs; exactly one of GetUndo or Cancel; destruction.
//
// Threads: between DelayedInit and the join (DoSelect, GetObjs, GetUndo, Cancel, destructor) the
// worker alone touches the objects, caches, recorders and inserters; the host's thread only pushes
// segments. When the worker cannot start, the preparation runs on the caller's thread, and in cut
// mode the join consumes the queue there (so the cut is not lost).
//
// Flags: the operation's own face and vertex bits are cleared on every record of its objects when it
// ends (GetUndo, Cancel, or destruction with the objects still held), before they are given back.

#include "meshedit/ContourSegmentQueue.h"
#include "meshedit/ContourSelectionModifier3.h"
#include "meshedit/InsertContour3.h"
#include "platform/core/QFlags.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/Threads.h"
#include "platform/core/camera/GenProjCache.h"
#include "platform/core/camera/PaneGenCamera.h"

#include <memory>
#include <vector>

namespace zel {

class DuTrans;
class GenCamera;
class ObjActionRecorderImpl;
class ObjUndo;
class SceneHost;
class SceneView;
enum _SelectionTypeMask : unsigned int {};

// The selection types of DoSelect.
enum : unsigned int {
    CONTOUR_SELECT_FACES = 1,
    CONTOUR_SELECT_VERTICES = 2,
    CONTOUR_SELECT_FALLOFF = 4,
};

using SelectionType = QFlags<_SelectionTypeMask, unsigned int>;

class ContourThread3 {
public:
    ContourThread3();
    ~ContourThread3();
    ContourThread3(const ContourThread3&) = delete;
    ContourThread3& operator=(const ContourThread3&) = delete;

    void SetExtraFaceAvoidFlag(int flag) { extraAvoid_ = flag; }
    // Nothing at all with a null camera or host; otherwise starts the worker (priority -1).
    void DelayedInit(SceneHost* host, GenCamera* camera, aryptr<DuTrans*> objs, bool computeVisibility,
                     bool cut, SelectionType selType, bool add, bool clearSelFirst);
    void PushSegment(const FPoint& from, const FPoint& to);
    void DoSelect(aryptr<const TAry<FPoint>> contours);
    aryptr<DuTrans*> GetObjs();
    refptr<ObjUndo> GetUndo();
    void Cancel();

    // For tests: the worker's priority and whether it was started.
    int GetWorkerPriority() const { return worker_.GetPriority(); }
    bool WorkerStartedQ() const { return started_; }

private:
    static void WorkerMain(void* self);
    void Prepare();
    void IslandPass(DuTrans* obj);
    void ConsumeQueue();
    void Join();
    void DropRecorders();
    // Clears the operation's face and vertex bits on every record of the working objects (also on
    // the faces a cut replaced, which the recorders keep), so that none outlives the operation.
    void ClearOwnFlags();

    TAry<DuTrans*> objs_;
    std::vector<GenProjCache> caches_;
    GenCamera* camera_ = nullptr;
    std::vector<std::unique_ptr<InsertContour3>> inserters_;
    std::vector<std::unique_ptr<ObjActionRecorderImpl>> recorders_;
    ContourSelectionModifier3 modifier_;
    SelectionType selType_;
    bool cut_ = false;
    bool computeVisibility_ = false;
    uint32_t contourFaceFlag_ = 0;
    int extraAvoid_ = 0;
    uint32_t contourVertFlag_ = 0;
    bool cullBackFaces_ = false;
    bool clearSelFirst_ = false;
    Thread worker_;
    SceneHost* host_ = nullptr;
    Completion prepared_;
    ContourSegmentQueue queue_;
    TAry<int> vertSpans_;
    bool started_ = false;
    bool joined_ = false;
    bool ranHere_ = false; // the preparation ran on the caller's thread
};

GenCamera* GetGenCamera(SceneView* view);
GenCamera* GetGenCamera(SceneHost* host);

} // namespace zel
