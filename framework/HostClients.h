#pragma once
// The small interfaces the host hands to the library's registries (see HostRegistries.h).
//
// UIInfo, StatusTextClient and VirtIOHost are not counted: the library keeps plain pointers and
// the host keeps the objects alive while they are registered. ModalIdleClient and CmdLineHandler
// are counted: the registries hold a reference to each registered client.

namespace zel {

// Receives the state of one command for a menu item or button. UpdateUI and VirtTool::GetUIInfo
// call Enable before SetCheck, and may call Enable alone.
class UIInfo {
public:
    virtual void SetCheck(bool checked) = 0;
    virtual void Enable(bool enabled) = 0;

protected:
    virtual ~UIInfo() = default;
};

// Hears every new status text (SetStatusText).
class StatusTextClient {
public:
    // `text` is never null and lives only for the call.
    virtual void OnStatusText(const char* text) = 0;

protected:
    virtual ~StatusTextClient() = default;
};

// Called by ModalIdle while a modal loop waits. Counted; Release at 0 destroys the client.
class ModalIdleClient {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // `n` is the value given to ModalIdle.
    virtual void OnModalIdle(int n) = 0;

protected:
    virtual ~ModalIdleClient() = default;
};

// A handler of the host's command line. The library only keeps and releases handlers.
class CmdLineHandler {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    virtual ~CmdLineHandler() = default;
};

// The host's I/O services. The library stores the pointer and calls none of its operations.
class VirtIOHost {
protected:
    virtual ~VirtIOHost() = default;
};

} // namespace zel
