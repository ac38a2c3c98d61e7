#pragma once
// Input-tool hosts: the registries in which input tools are found by their id.
//
// Every scene host has its own (SceneHost::GetInputToolHost, the host's); the library keeps one
// global host that serves whichever scene is active. The global host exists while the "Input Tool
// Host Subsystem" is initialised and holds one reference to each tool it keeps.
//
// Host's thread only; nothing is locked.

#include "platform/core/TAry.h"

namespace zel {

class InputTool;
class SceneHost;
class SceneView;

class InputToolHost {
public:
    // Keeps `tool` under its id; a tool already under that id is replaced.
    virtual void AddInputTool(InputTool* tool) = 0;
    // Removes `tool` itself: false when it is not the tool kept under its id.
    virtual bool RemoveInputTool(InputTool* tool) = 0;
    // The tool under `id`, or null.
    virtual InputTool* FindInputTool(int id) = 0;
    // The scene the tools work on, and the view they work in (either may be null).
    virtual SceneHost* GetSceneHost() = 0;
    virtual SceneView* GetSceneView() = 0;

protected:
    ~InputToolHost() = default;
};

// The global host; null outside the subsystem's initialised life.
InputToolHost* GetGlobalInputToolHost();

// When `tool` is connected: every view of every scene host stops using it (DropInputTool).
// Nothing for a null or unconnected tool.
void UnuseInputTool(InputTool* tool);
// Every view of every scene host stops using those tools (DropInputTools).
void UnuseInputTools(aryptr<InputTool*> tools);

// A set of input tools that a module connects to and disconnects from scenes together. The array
// is its user's; the tools must stay alive while they are managed.
struct ManagedInputTools {
    InputTool** tools = nullptr;
    int count = 0;

    // Nothing for a null scene. A tool that is not connected goes to the scene's own host; one
    // that is connected (to any host) goes to the global host instead.
    void ConnectInputTools(SceneHost* scene);
    // Every view stops using all the tools; then each tool not on the global host is disconnected.
    void DisconnectInputTools();
};

} // namespace zel
