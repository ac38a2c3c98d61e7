#pragma once
// HostExe: the headless host's executable services (IOrvExe) with a recording progress object and a
// wait-cursor count; HostConfig: its application configuration (AppConfig).
//
// HostExe is meant to live as long as it is installed (zel::SetOrvExe); its counts are real but it
// is never deleted through Release. The progress objects it makes are counted and deleted at 0;
// HostExe keeps a record of every progress call, which outlives the objects. Single-threaded.

#include <string>
#include <vector>

#include "framework/AppConfig.h"
#include "framework/OrvExe.h"

namespace zel::host {

class HostExe final : public IOrvExe {
public:
    // What the progress objects were told, in order: "value 0.5", "text Loading", "destroyed".
    const std::vector<std::string>& ProgressCalls() const { return progressCalls_; }
    int ProgressCount() const { return progressMade_; }
    // Progress objects made and not yet destroyed.
    int LiveProgressCount() const { return progressLive_; }
    // Current wait-cursor level, and the highest it reached.
    int WaitLevel() const { return waitLevel_; }
    int MaxWaitLevel() const { return maxWaitLevel_; }
    // Every WaitCursor step in order.
    const std::vector<int>& WaitSteps() const { return waitSteps_; }
    int RefCount() const { return refs_; }
    void ClearRecords();

    int AddRef() override { return ++refs_; }
    int Release() override { return --refs_; }
    temp_refptr<IProgress> CreateProgress() override;
    void WaitCursor(int step) override;

private:
    class Progress;
    int refs_ = 0;
    int progressMade_ = 0;
    int progressLive_ = 0;
    int waitLevel_ = 0;
    int maxWaitLevel_ = 0;
    std::vector<int> waitSteps_;
    std::vector<std::string> progressCalls_;
};

class HostConfig final : public AppConfig {
public:
    HostConfig(cstring folder, cstring name, cstring suffix = cstring())
        : folder_(std::move(folder)), name_(std::move(name)), suffix_(std::move(suffix)) {}
    ~HostConfig() override = default;

    void SetFolder(strptr folder) { folder_ = folder; }
    void SetName(strptr name) { name_ = name; }
    void SetSuffix(strptr suffix) { suffix_ = suffix; }

    cstring GetRegistryFolder() override { return folder_; }
    cstring GetRegistryName() override { return name_; }
    strptr GetRegistrySuffix() override { return suffix_; }

private:
    cstring folder_, name_, suffix_;
};

} // namespace zel::host
