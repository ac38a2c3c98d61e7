/*
 * Simplifies the objects one after another with a single generator and reporter, giving each list
 * entry an equal share of the progress range. Skipped entries keep their share: of four, the third
 * starts at 0.5.
 */
#include "simplify/GenMultiresWithProgress.h"

#include "framework/HostRegistries.h"
#include "framework/OrvExe.h"
#include "platform/core/RefPtr.h"
#include "platform/core/Timers.h"
#include "platform/core/mesh/DuTrans.h"
#include "simplify/MultiresGenerator.h"

#include <cfloat>

namespace zel {

MultiresListProgress::~MultiresListProgress() = default;

bool MultiresListProgress::EdgeReport(DuTrans*, float f) {
    double now = AbsRealTimer::Now();
    // Tested before the host is looked up, so a dropped report costs little.
    if (now - last_ <= double(0.05f)) return true;
    if (!progress_) {
        IOrvExe* exe = GetOrvExe();
        if (!exe) return true;
        progress_ = exe->CreateProgress();
    }
    progress_->SetValue(offset + f * step_);
    // The clock is read again so that time spent in SetValue does not shorten the pause.
    last_ = AbsRealTimer::Now();
    return true;
}

void GenMultiresWithProgress(aryptr<DuTrans*> objects) {
    bool any = false;
    for (DuTrans* o : objects)
        any |= o && !o->HasHistoryQ();
    if (!any) return;
    refptr<DuMultiresGenerator> g = CreateMultiresGenerator(); // released also when a run throws
    const float step = 1.0f / (float(objects.Count()) + FLT_MIN);
    MultiresListProgress reporter(step);
    for (int i = 0; i < objects.Count(); i++) {
        DuTrans* o = objects[i];
        if (!o || o->HasHistoryQ()) continue;
        reporter.offset = float(i) * step;
        g->Generate(o, &reporter);
    }
}

} // namespace zel
