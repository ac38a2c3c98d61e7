#pragma once
// A host executable for the simplification tests: its progress objects record their values.

#include <vector>

#include "framework/OrvExe.h"

namespace zel::testmesh {

// A host executable whose progress objects record their values, and which counts the wait cursor.
struct RecordingExe : IOrvExe {
    struct Progress : IProgress {
        RecordingExe* exe;
        int refs = 0;
        explicit Progress(RecordingExe* e) : exe(e) {}
        int AddRef() override { return ++refs; }
        int Release() override {
            int n = --refs;
            if (n == 0) {
                exe->released++;
                delete this;
            }
            return n;
        }
        void SetValue(float v) override { exe->values.push_back(v); }
        void SetText(const char*) override {}
    };
    std::vector<float> values;
    int made = 0;
    int released = 0;
    int waitCursor = 0;
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    temp_refptr<IProgress> CreateProgress() override {
        made++;
        return temp_refptr<IProgress>(new Progress(this));
    }
    void WaitCursor(int step) override { waitCursor += step; }
};

} // namespace zel::testmesh
