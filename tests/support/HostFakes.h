#pragma once
// Small recording implementations of the host-side interfaces, for tests of any folder.
//
// Counted fakes (IdleClientFake, CmdLineHandlerFake, ClipboardContentFake) are made with new and
// count 0, delete themselves when Release brings the count to 0, and report their end through a
// Lifetime record that the test owns, so that a test can see that (and when) an object died without
// touching it afterwards. ChannelListenerFake is counted but owned by the test: Release never
// deletes it.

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
    std::vector<std::string>* log = nullptr; // when set, "<name> destroyed" is appended there
};

// The counting shared by the counted fakes: AddRef and Release over an interface whose count starts
// at 0, noted in the test's Lifetime; the Release that brings the count to 0 deletes the object.
template <class Base>
class LifetimeCounted : public Base {
public:
    explicit LifetimeCounted(Lifetime& life) : life_(life) {}
    int AddRef() override {
        ++life_.addRefs;
        return ++refs_;
    }
    int Release() override {
        ++life_.releases;
        int left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    int RefCount() const { return refs_; }

protected:
    ~LifetimeCounted() override { life_.destroyed = true; }
    Lifetime& life() { return life_; }

private:
    Lifetime& life_;
    int refs_ = 0;
};

class UIInfoFake final : public UIInfo {
public:
    // "Enable 1", "SetCheck 0", ... in call order.
    std::vector<std::string> calls;
    void SetCheck(bool checked) override {
        calls.push_back(std::string("SetCheck ") + (checked ? "1" : "0"));
    }
    void Enable(bool enabled) override { calls.push_back(std::string("Enable ") + (enabled ? "1" : "0")); }
};

class StatusClientFake final : public StatusTextClient {
public:
    std::vector<std::string> texts;
    std::function<void(const char*)> onText; // runs after recording, when set
    void OnStatusText(const char* text) override {
        texts.push_back(text);
        if (onText) onText(text);
    }
};

// A modal-idle client whose idle call appends "<name>:<n>" to a shared log and then runs `action`.
class IdleClientFake final : public LifetimeCounted<ModalIdleClient> {
public:
    IdleClientFake(std::string name, std::vector<std::string>& log, Lifetime& life)
        : LifetimeCounted(life), name_(std::move(name)), log_(log) {}

    std::function<void(int)> action;

    void OnModalIdle(int n) override {
        log_.push_back(name_ + ":" + std::to_string(n));
        if (action) action(n);
    }

private:
    ~IdleClientFake() override; // appends "<name> destroyed" to the Lifetime's log, when set
    std::string name_;
    std::vector<std::string>& log_;
};

class CmdLineHandlerFake final : public LifetimeCounted<CmdLineHandler> {
public:
    using LifetimeCounted::LifetimeCounted;

private:
    ~CmdLineHandlerFake() override = default;
};

class ClipboardContentFake final : public LifetimeCounted<ClipboardContent> {
public:
    using LifetimeCounted::LifetimeCounted;

private:
    ~ClipboardContentFake() override = default;
};

// A clipboard that notes its destruction.
class ClipboardFake final : public BaseClipboard {
public:
    ClipboardFake(ClipboardContent* content, Lifetime& life) : BaseClipboard(content), life_(life) {}
    ~ClipboardFake() override {
        ++life_.releases; // counts destructions: more than 1 is a double delete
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

    std::vector<ObjMask> changes; // OnChange, the channels of each notice
    std::vector<bool> stops;      // StopRunning, the keep flag of each call
    std::function<void()> onStop; // runs inside StopRunning, when set

    int AddRef() override { return ++refs_; }
    int Release() override { return --refs_; } // owned by the test, never deleted here
    ObjMask GetModChannels() override { return mod_; }
    ObjMask GetLisChannels() override { return lis_; }
    void OnChange(ChangeInfo& info) override { changes.push_back(info.channels); }
    void StopRunning(bool keep) override {
        stops.push_back(keep);
        if (onStop) onStop();
    }

private:
    ObjMask mod_, lis_;
    int refs_ = 0;
};

} // namespace zel::test
