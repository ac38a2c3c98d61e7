#pragma once
// `HistMaxPos`: holds an object at the full resolution of its history for one scope: the
// constructor moves the history to its maximum position, the destructor moves it back to where it
// was. Does nothing for an object without a history (or null).

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"

namespace zel {

class HistMaxPos {
public:
    explicit HistMaxPos(DuTrans* obj) : obj_(obj) {
        if (obj_ && obj_->GetHistory()) {
            old_ = obj_->GetPos();
            obj_->SetPos(obj_->GetHistory()->GetMaxPos());
        }
    }
    ~HistMaxPos() {
        if (obj_ && obj_->GetHistory()) obj_->SetPos(old_);
    }
    HistMaxPos(const HistMaxPos&) = delete;
    HistMaxPos& operator=(const HistMaxPos&) = delete;

private:
    DuTrans* obj_;
    int old_ = 0;
};

} // namespace zel
