#pragma once
// RecordingPicker: the headless host's picker (VirtPicker). It picks nothing itself: it records the
// objects it is given and every set-up call, and answers the result a test or tool sets
// (SetResult); that is how tests check what is handed to a picker and how code reads a pick.
//
// Counted: made with new at count 0 (hold it in a refptr); the Release that brings the count to 0
// deletes it. Single-threaded.

#include <string>
#include <vector>

#include "framework/VirtPicker.h"
#include "platform/core/RefCounted.h"

namespace zel::host {

class RecordingPicker final : public RefCounted<VirtPicker> {
public:
    // The answer of the next result calls: hit value, object, hit point and alternative point.
    struct Result {
        int hit = 0;
        DuTrans* obj = nullptr;
        FVector hitPoint;
        FVector altPoint;
    };

    RecordingPicker() = default;

    // --- set-up and what was received (not part of the interface)
    void SetResult(const Result& result) { result_ = result; }
    // Every AddObject call in order (including those made through AddObjects), null ones too.
    const std::vector<DuTrans*>& Added() const { return added_; }
    // The set-up calls in order: "Reset", "SetViewport 0 0 10 10", "SetPickRadius 3",
    // "SetFaceMask 1", "SetBackFaceCulling 1", "SetSelectedOnly 0", "RemoveObject",
    // "SetAltPointFlag 1", "SetHitPointFlag 0".
    const std::vector<std::string>& Calls() const { return calls_; }
    bool AltPointFlag() const { return alt_; }
    bool HitPointFlag() const { return hitFlag_; }

    // --- VirtPicker
    void Reset() override;
    void SetViewport(const TRect<int>& window) override;
    void SetPickRadius(int pixels) override;
    void SetFaceMask(int mask) override;
    void SetBackFaceCulling(bool on) override;
    void SetSelectedOnly(bool on) override;
    int GetObjectCount() const override { return int(objects_.size()); }
    DuTrans* GetObject(int i) const override;
    void RemoveObject(DuTrans* obj) override;
    void AddObject(DuTrans* obj) override;
    int GetHit() const override { return result_.hit; }
    DuTrans* GetHitObject() const override { return result_.obj; }
    FVector GetResult() const override { return alt_ ? result_.altPoint : result_.hitPoint; }
    FVector GetHitPoint() const override { return result_.hitPoint; }
    FVector GetAltPoint() const override { return result_.altPoint; }
    void SetAltPointFlag(bool on) override;
    void SetHitPointFlag(bool on) override;

private:
    ~RecordingPicker() override = default;

    Result result_;
    bool alt_ = false;
    bool hitFlag_ = true;
    std::vector<DuTrans*> objects_; // considered now (non-null, in order)
    std::vector<DuTrans*> added_;
    std::vector<std::string> calls_;
};

} // namespace zel::host
