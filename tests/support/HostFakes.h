#pragma once
// Small recording implementations of the host-side interfaces, for tests of any folder.
//
// Counted fakes (IdleClientFake, CmdLineHandlerFake, ClipboardContentFake, ChannelListenerFake)
// are made with new and count 0, delete themselves when Release brings the count to 0, and report
// their end through a Lifetime record that the test owns, so that a test can see that (and when) an
// object died without touching it afterwards.

#include <functional>
#include <string>
#include <vector>

#include "framework/ChannelChangeListener.h"
#include "framework/Clipboards.h"
#include "framework/HostClients.h"

namespace zel::test {

// What a test learns about a counted fake's end: AddRef and Release calls, and its destruction.
struct Lifetime {
    int addRefs = 0;
    int releases = 0;
    bool destroyed = false;
    std::vector<std::string>* log = nullptr;  // when set, "<name> destroyed" is appended there
};

class UIInfoFake final : public UIInfo {
public:
    // "Enable 1", "SetCheck 0", ... in call order.
    std::vector<std::string> calls;
    void SetCheck(bool checked) override { calls.push_back(std::string("SetCheck ") + (checked ? "1" : "0")); }
    void Enable(bool enabled) override { calls.push_back(std::string("Enable ") + (enabled ? "1" : "0")); }
};

class StatusClientFake final : public StatusTextClient {
public:
    std::vector<std::string> texts;
    std::function<void(char const*)> onText;  // runs after recording, when set
    void OnStatusText(char const* text) override {
        texts.push_back(text);
        if (onText)
            onText(text);
    }
};

// A modal-idle client whose idle call appends "<name>:<n>" to a shared log and then runs `action`.
class IdleClientFake final : public ModalIdleClient {
public:
    IdleClientFake(std::string name, std::vector<std::string>& log, Lifetime& life)
        : name_(std::move(name)), log_(log), life_(life) {}

    std::function<void(int)> action;

    int AddRef() override {
        ++life_.addRefs;
        return ++refs_;
    }
    int Release() override {
        ++life_.releases;
        int left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    void OnModalIdle(int n) override {
        log_.push_back(name_ + ":" + std::to_string(n));
        if (action)
            action(n);
    }

private:
    ~IdleClientFake() override;
    std::string name_;
    std::vector<std::string>& log_;
    Lifetime& life_;
    int refs_ = 0;
};

class CmdLineHandlerFake final : public CmdLineHandler {
public:
    explicit CmdLineHandlerFake(Lifetime& life) : life_(life) {}
    int AddRef() override {
        ++life_.addRefs;
        return ++refs_;
    }
    int Release() override {
        ++life_.releases;
        int left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~CmdLineHandlerFake() override { life_.destroyed = true; }
    Lifetime& life_;
    int refs_ = 0;
};

class ClipboardContentFake final : public ClipboardContent {
public:
    explicit ClipboardContentFake(Lifetime& life) : life_(life) {}
    int AddRef() override {
        ++life_.addRefs;
        return ++refs_;
    }
    int Release() override {
        ++life_.releases;
        int left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    int RefCount() const { return refs_; }

private:
    ~ClipboardContentFake() override { life_.destroyed = true; }
    Lifetime& life_;
    int refs_ = 0;
};

// A clipboard that notes its destruction.
class ClipboardFake final : public BaseClipboard {
public:
    ClipboardFake(ClipboardContent* content, Lifetime& life) : BaseClipboard(content), life_(life) {}
    ~ClipboardFake() override {
        ++life_.releases;  // counts destructions: more than 1 is a double delete
        life_.destroyed = true;
    }

private:
    Lifetime& life_;
};

// A channel listener with set channels that records what the scene host tells it.
class ChannelListenerFake : public ChannelChangeListener {
public:
    ChannelListenerFake(ObjMask modChannels, ObjMask lisChannels) : mod_(modChannels), lis_(lisChannels) {}
    virtual ~ChannelListenerFake() = default;

    std::vector<ObjMask> changes;    // OnChange, the channels of each notice
    std::vector<bool> stops;         // StopRunning, the keep flag of each call
    std::function<void()> onStop;    // runs inside StopRunning, when set

    int AddRef() override { return ++refs_; }
    int Release() override { return --refs_; }  // owned by the test, never deleted here
    ObjMask GetModChannels() override { return mod_; }
    ObjMask GetLisChannels() override { return lis_; }
    void OnChange(ChangeInfo& info) override { changes.push_back(info.channels); }
    void StopRunning(bool keep) override {
        stops.push_back(keep);
        if (onStop)
            onStop();
    }

private:
    ObjMask mod_, lis_;
    int refs_ = 0;
};

} // namespace zel::test
