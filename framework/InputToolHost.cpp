/*
 * Keeps the global input-tool host alive for as long as its subsystem is initialised, and makes
 * views let go of tools. The global host stores no scene of its own but asks for the active one on
 * each call, so its tools follow the active scene without reconnecting. Sets of tools start on a
 * scene's own host and move to the global one when they are connected again.
 */
#include "framework/InputToolHost.h"
#include "framework/InputToolHostImpl.h"

#include "framework/HostRegistries.h"
#include "framework/InputTool.h"
#include "framework/SceneHost.h"
#include "framework/SceneView.h"
#include "platform/core/HashPrime.h"
#include "platform/core/RefPtr.h"
#include "platform/core/Subsystem.h"

#include <cstdint>
#include <new>

namespace zel {

SceneHost* InputToolHostImpl::GetSceneHost() {
    return GetActiveSceneHost();
}

SceneView* InputToolHostImpl::GetSceneView() {
    SceneHost* host = GetActiveSceneHost();
    return host ? host->GetActiveView() : nullptr;
}

namespace {

class InputToolHostSubsystem final : public Subsystem {
public:
    InputToolHostSubsystem() { DependOnSubsystem("Dll Manager Subsystem"); }
    const char* GetName() override { return "Input Tool Host Subsystem"; }
    bool Initialize() override {
        // A repeated call keeps the existing host together with the tools in it.
        if (!host_) host_ = new InputToolHostImpl();
        return true;
    }
    void Terminate() override {
        InputToolHostImpl* host = host_;
        // The pointer is cleared before the delete, so code that runs while the tools are being
        // released gets null from GetGlobalInputToolHost, not a half-destroyed host.
        host_ = nullptr;
        delete host;
    }
    InputToolHostImpl* host_ = nullptr;
};

Subsystem* g_inputToolHostSubsystem = nullptr;

// Registration at load: make the subsystem and hand its slot to the manager.
struct RegisterInputToolHostSubsystem {
    RegisterInputToolHostSubsystem() {
        g_inputToolHostSubsystem = new InputToolHostSubsystem();
        GetSubsystemManager().Add(&g_inputToolHostSubsystem);
    }
} g_registerInputToolHostSubsystem;

template <class F>
void ForEveryView(F f) {
    for (SceneHost* scene : GetSceneHosts())
        for (SceneView* view : scene->GetViews())
            f(view);
}

} // namespace

InputToolHost* GetGlobalInputToolHost() {
    auto* sub = static_cast<InputToolHostSubsystem*>(g_inputToolHostSubsystem);
    return sub ? sub->host_ : nullptr;
}

void UnuseInputTool(InputTool* tool) {
    if (!tool || !tool->ConnectedQ()) return;
    ForEveryView([tool](SceneView* view) { view->DropInputTool(tool); });
}

void UnuseInputTools(aryptr<InputTool*> tools) {
    ForEveryView([tools](SceneView* view) { view->DropInputTools(tools); });
}

void ManagedInputTools::ConnectInputTools(SceneHost* scene) {
    if (!scene) return;
    for (int i = 0; i < count; ++i) {
        // Held: the old host may drop the last reference while the tool moves.
        refptr<InputTool> tool(tools[i]);
        // A first call with scene A puts the tool on A's own host. A second call, with A or
        // another scene, finds it connected and moves it to the global host; further calls change
        // nothing, since ConnectInputTool ignores the host it already has.
        if (!tool->ConnectedQ())
            tool->ConnectInputTool(scene->GetInputToolHost());
        else if (InputToolHost* global = GetGlobalInputToolHost())
            tool->ConnectInputTool(global); // without a global host the tool stays where it is
    }
}

void ManagedInputTools::DisconnectInputTools() {
    // The views let go first, while all the tools are still alive; the loop below may give up the
    // last reference to some of them.
    UnuseInputTools(aryptr<InputTool*>(tools, count));
    InputToolHost* global = GetGlobalInputToolHost();
    for (int i = 0; i < count; ++i) {
        InputTool* tool = tools[i];
        if (tool->GetInputToolHost() != global) {
            // The host may hold the last reference, and DisconnectInputTool still writes to the
            // tool after the host has removed it.
            refptr<InputTool> held(tool);
            tool->DisconnectInputTool();
        }
    }
}

} // namespace zel
