#pragma once
// `DuMultiresProgressImpl`: the host's reporter of a simplification over several objects.
//
// While it lives it shows "Processing object <i+1> out of <count>" in the status text (with the wait
// cursor raised) and passes whole percents of the current object, mapped onto the whole task, to a
// progress object of the host executable (GetOrvExe), taken at construction. A report that rounds
// to the percent already reported is dropped. EdgeReport always answers true (never stops a run).
// Destroying it ends the status wait and releases the progress object. Host's thread only.

#include "framework/OrvExe.h"
#include "framework/QStatusWait.h"
#include "platform/core/RefPtr.h"
#include "simplify/MultiresGenerator.h"

namespace zel {

class DuMultiresProgressImpl : public DuMultiresProgress {
public:
    explicit DuMultiresProgressImpl(int count);
    ~DuMultiresProgressImpl();
    DuMultiresProgressImpl(const DuMultiresProgressImpl&) = delete;
    DuMultiresProgressImpl& operator=(const DuMultiresProgressImpl&) = delete;

    // The object now simplified: index i of the count; shows its number in the status text.
    void SetObj(int index);
    // Percent p = round(f * 100); a new p reaches the progress object as (p * 0.01 + index) / count.
    bool EdgeReport(DuTrans* object, float fraction) override;

private:
    int lastPercent_ = 0;
    int index_ = 0;
    int count_;
    refptr<IProgress> progress_;
    QStatusWait wait_;
};

} // namespace zel
