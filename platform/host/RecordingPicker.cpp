/*
 * Keeps two lists of the objects handed in: one follows removals and resets and is what GetObject
 * reads, the other just grows. The set-up calls add their name and arguments to a text log in call
 * order; AddObject goes to the second list instead of the log.
 */
#include "platform/host/RecordingPicker.h"

#include <algorithm>

namespace zel::host {

namespace {

std::string Flag(const char* name, bool on) {
    return std::string(name) + (on ? " 1" : " 0");
}

} // namespace

// Clears the current objects and the prepared result, so a result must be set after this call. The
// log, the added list and both flags are kept.
void RecordingPicker::Reset() {
    calls_.push_back("Reset");
    objects_.clear();
    result_ = Result();
}

void RecordingPicker::SetViewport(const TRect<int>& w) {
    calls_.push_back("SetViewport " + std::to_string(w.left) + " " + std::to_string(w.top) + " " +
                     std::to_string(w.right) + " " + std::to_string(w.bottom));
}

void RecordingPicker::SetPickRadius(int pixels) {
    calls_.push_back("SetPickRadius " + std::to_string(pixels));
}

void RecordingPicker::SetFaceMask(int mask) {
    calls_.push_back("SetFaceMask " + std::to_string(mask));
}

void RecordingPicker::SetBackFaceCulling(bool on) {
    calls_.push_back(Flag("SetBackFaceCulling", on));
}

void RecordingPicker::SetSelectedOnly(bool on) {
    calls_.push_back(Flag("SetSelectedOnly", on));
}

DuTrans* RecordingPicker::GetObject(int i) const {
    return i >= 0 && std::size_t(i) < objects_.size() ? objects_[std::size_t(i)] : nullptr;
}

void RecordingPicker::RemoveObject(DuTrans* obj) {
    calls_.push_back("RemoveObject");
    // Drops every entry equal to obj, so an object added twice is gone after one call.
    objects_.erase(std::remove(objects_.begin(), objects_.end(), obj), objects_.end());
}

void RecordingPicker::AddObject(DuTrans* obj) {
    added_.push_back(obj);
    if (obj) objects_.push_back(obj);
}

void RecordingPicker::SetAltPointFlag(bool on) {
    calls_.push_back(Flag("SetAltPointFlag", on));
    alt_ = on;
}

void RecordingPicker::SetHitPointFlag(bool on) {
    calls_.push_back(Flag("SetHitPointFlag", on));
    hitFlag_ = on;
}

} // namespace zel::host
