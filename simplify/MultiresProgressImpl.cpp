/*
 * Turns per-object fractions into one overall progress value: SetObj stores the index that later
 * EdgeReport calls add to their fraction, so it comes before each object's reports.
 */
#include "simplify/MultiresProgressImpl.h"

#include "framework/HostRegistries.h"

#include <cmath>
#include <string>

namespace zel {

namespace {
constexpr float kPercent = 100.0f;
constexpr float kFromPercent = 0.01f;
} // namespace

DuMultiresProgressImpl::DuMultiresProgressImpl(int count) : count_(count), wait_(cstring(""), false) {
    if (IOrvExe* exe = GetOrvExe()) progress_ = exe->CreateProgress();
}

// The members end the status wait and release the progress object.
DuMultiresProgressImpl::~DuMultiresProgressImpl() = default;

void DuMultiresProgressImpl::SetObj(int index) {
    index_ = index;
    std::string text = "Processing object " + std::to_string(index + 1) + " out of " + std::to_string(count_);
    wait_.Again(cstring(text.c_str()));
}

bool DuMultiresProgressImpl::EdgeReport(DuTrans*, float fraction) {
    const int p = int(std::lround(fraction * kPercent));
    // The last percent starts at 0 and carries over between objects, so an opening 0% is not sent.
    if (p == lastPercent_) return true;
    lastPercent_ = p;
    // Index 1 of 4 at 50% gives (0.5 + 1) / 4 = 0.375.
    if (progress_) progress_->SetValue((float(p) * kFromPercent + float(index_)) / float(count_));
    return true;
}

} // namespace zel
