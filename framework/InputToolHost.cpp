#include "framework/InputToolHost.h"

#include "framework/HostRegistries.h"
#include "framework/InputTool.h"
#include "framework/SceneHost.h"
#include "framework/SceneView.h"
#include "platform/core/HashPrime.h"
#include "platform/core/MemMgr.h"
#include "platform/core/Subsystem.h"

#include <cstdint>
#include <new>

namespace zel {

namespace {

// The global host: a chained hash map from input-tool id to a counted tool.
class InputToolHostImpl final : public InputToolHost {
public:
    InputToolHostImpl() : pool_(int(sizeof(Node)), 32) { ResetBuckets(buckets_, int(FindHashPrime(0))); }

    ~InputToolHostImpl() {
        for (Node*& head : buckets_) {
            while (Node* n = head) {
                head = n->next;
                InputTool* tool = n->tool;
                pool_.Delete(n);
                tool->Release();
            }
        }
        buckets_.Free();
    }

    void AddInputTool(InputTool* tool) override {
        if (!tool)
            return;
        if (autoGrow_ && count_ > 2 * buckets_.Count())
            Rehash(int(FindNextHashPrime(uint32_t(buckets_.Count()))));
        int key = tool->GetInputToolID();
        Node*& head = buckets_[Slot(key)];
        for (Node* n = head; n; n = n->next) {
            if (n->key == key) {
                if (n->tool != tool) {
                    tool->AddRef();
                    InputTool* old = n->tool;
                    n->tool = tool;
                    old->Release();
                }
                return;
            }
        }
        tool->AddRef();
        head = new (pool_.New()) Node{head, key, tool};
        ++count_;
    }

    // Removes by identity: a tool that was replaced under its id must not remove its successor.
    bool RemoveInputTool(InputTool* tool) override {
        if (!tool)
            return false;
        for (Node** link = &buckets_[Slot(tool->GetInputToolID())]; *link; link = &(*link)->next) {
            Node* n = *link;
            if (n->key == tool->GetInputToolID() && n->tool == tool) {
                *link = n->next;
                pool_.Delete(n);
                --count_;
                tool->Release();
                return true;
            }
        }
        return false;
    }

    InputTool* FindInputTool(int id) override {
        for (Node* n = buckets_[Slot(id)]; n; n = n->next)
            if (n->key == id)
                return n->tool;
        return nullptr;
    }

    SceneHost* GetSceneHost() override { return GetActiveSceneHost(); }

    SceneView* GetSceneView() override {
        SceneHost* host = GetActiveSceneHost();
        return host ? host->GetActiveView() : nullptr;
    }

    int Count() const { return count_; }
    int BucketCount() const { return buckets_.Count(); }

private:
    struct Node {
        Node* next;
        int key;
        InputTool* tool; // holds a reference
    };

    static void ResetBuckets(TAry<Node*>& buckets, int count) {
        buckets.SetCount(count);
        for (Node*& b : buckets)
            b = nullptr;
    }

    int Slot(int key) const { return int(uint32_t(key) % uint32_t(buckets_.Count())); }

    void Rehash(int buckets) {
        TAry<Node*> old;
        old.Swap(buckets_);
        ResetBuckets(buckets_, buckets);
        for (Node* head : old) {
            while (Node* n = head) {
                head = n->next;
                Node*& slot = buckets_[Slot(n->key)];
                n->next = slot;
                slot = n;
            }
        }
    }

    MemMgrBase pool_;
    int count_ = 0;
    bool autoGrow_ = true;
    TAry<Node*> buckets_;
};

class InputToolHostSubsystem final : public Subsystem {
public:
    InputToolHostSubsystem() { DependOnSubsystem("Dll Manager Subsystem"); }
    char const* GetName() override { return "Input Tool Host Subsystem"; }
    bool Initialize() override {
        if (!host_)
            host_ = new InputToolHostImpl();
        return true;
    }
    void Terminate() override {
        InputToolHostImpl* host = host_;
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

template <class F> void ForEveryView(F f) {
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
    if (!tool || !tool->ConnectedQ())
        return;
    ForEveryView([tool](SceneView* view) { view->DropInputTool(tool); });
}

void UnuseInputTools(aryptr<InputTool*> tools) {
    ForEveryView([tools](SceneView* view) { view->DropInputTools(tools); });
}

void ManagedInputTools::ConnectInputTools(SceneHost* scene) {
    if (!scene)
        return;
    for (int i = 0; i < count; ++i) {
        InputTool* tool = tools[i];
        tool->AddRef(); // the old host may drop the last reference while the tool moves
        if (!tool->ConnectedQ())
            tool->ConnectInputTool(scene->GetInputToolHost());
        else if (InputToolHost* global = GetGlobalInputToolHost())
            tool->ConnectInputTool(global); // without a global host the tool stays where it is
        tool->Release();
    }
}

void ManagedInputTools::DisconnectInputTools() {
    UnuseInputTools(aryptr<InputTool*>(tools, count));
    InputToolHost* global = GetGlobalInputToolHost();
    for (int i = 0; i < count; ++i) {
        InputTool* tool = tools[i];
        if (tool->GetInputToolHost() != global) {
            tool->AddRef();
            tool->DisconnectInputTool();
            tool->Release();
        }
    }
}

} // namespace zel
