#pragma once
// `MappingGuard`: keeps the projective mappings of object parts right while their textures are
// cropped or resampled. StartWatchTxts drops the mappings that already disagree with their image
// size and puts a size watcher (SnapSizeWatcher.h) on every part texture; StopWatchTxts hands each
// mapping the resample and crop records of its part's texture of the moment (a crop may have given
// the part a watched clone), drops the mappings that still disagree, and removes the watchers.
// Dropped mappings are reported as one user warning per pass:
// "MappingGuard::Start: Removed 1 incorrect mapping info(s)" (or "Stop"). Nothing is thrown.
//
// The guard holds a reference on every watched texture and copies the object list; the objects
// must outlive the watch. The destructor stops watching. Not thread-safe.

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/TxtInfo.h"

namespace zel {

class DuTrans;

class MappingGuard {
public:
    MappingGuard() = default;
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;
    ~MappingGuard();

    // Starts watching the textures of `objects` (null entries are skipped); a guard that is still
    // watching stops first.
    void StartWatchTxts(aryptr<DuTrans*> objects);
    // Ends the watch; with nothing watched it only empties the lists.
    void StopWatchTxts();

    int NumWatchedTxts() const { return txts_.Count(); }

private:
    TAry<refptr<TxtInfo>> txts_; // watched textures, each once
    TAry<DuTrans*> objects_;     // watched objects
};

} // namespace zel
