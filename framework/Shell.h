#pragma once
// Shell: the static object that is the source of tool events. The tool-run event is sent through the
// core event dispatcher from the shell's event source.

namespace zel {

// The event-source side of the shell: its address identifies the sender to the dispatcher.
class ShellEventSource {
protected:
    ~ShellEventSource() = default;
};

class Shell : public ShellEventSource {
public:
    // The shell's event source, the second interface of this object; never null.
    virtual ShellEventSource* GetEventSource() { return this; }

protected:
    ~Shell() = default;
};

// The one static shell object; never null, never freed.
Shell* GetShell();

} // namespace zel
