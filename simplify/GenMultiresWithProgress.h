#pragma once
// Simplifying a list of objects with the host's progress indicator.
//
// GenMultiresWithProgress simplifies every object of the list that carries no progressive history
// yet (default parameters, default quadric method) and passes the overall fraction to a progress
// object of the host executable (GetOrvExe), at most every 0.05 s. Objects with a history are
// left as they are. Runs on the caller's thread; nothing is thrown but exhausted memory.

#include "framework/OrvExe.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "simplify/MultiresGenerator.h"

namespace zel {

class DuTrans;

void GenMultiresWithProgress(aryptr<DuTrans*> objects);

// The reporter of GenMultiresWithProgress: maps an object's fraction f to offset + f * step and
// hands it to the host's progress object (made on the first report that is not dropped; none
// without a host executable). A report within 0.05 s of the last one is dropped. Always answers
// true. Holds one reference to its progress object until it dies.
class MultiresListProgress final : public DuMultiresProgress {
public:
    explicit MultiresListProgress(float step) : step_(step) {}
    ~MultiresListProgress();
    bool EdgeReport(DuTrans* object, float f) override;

    float offset = 0.0f;

private:
    float step_;
    refptr<IProgress> progress_;
    double last_ = 0.0;
};

} // namespace zel
