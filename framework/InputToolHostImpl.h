#pragma once
// InputToolHostImpl: the global input-tool host (GetGlobalInputToolHost). Private to the library
// and its tests; others use the InputToolHost interface.
//
// A chained hash map from input-tool id to tool, each entry holding a reference: nodes from a pool
// (32 per block), buckets chosen by the id taken as unsigned modulo the bucket count, which starts
// at FindHashPrime(0); before an insertion, when the table holds more than twice as many entries as
// buckets, it grows to FindNextHashPrime of the bucket count. Entries are removed by identity.

#include "framework/InputTool.h"
#include "framework/InputToolHost.h"
#include "platform/core/HashPrime.h"
#include "platform/core/MemMgr.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"

#include <cstdint>
#include <new>
#include <utility>

namespace zel {

class InputToolHostImpl final : public InputToolHost {
public:
    InputToolHostImpl() : pool_(int(sizeof(Node)), 32) { ResetBuckets(buckets_, int(FindHashPrime(0))); }

    // Releases every tool. A tool that lives on must not keep pointing at this host: it would
    // call into a dead host when it disconnects or moves later.
    ~InputToolHostImpl() {
        for (Node*& head : buckets_) {
            while (Node* n = head) {
                head = n->next;
                refptr<InputTool> tool = std::move(n->tool); // released after HostGone
                DeleteNode(n);
                tool->HostGone(this);
            }
        }
        buckets_.Free();
    }

    void AddInputTool(InputTool* tool) override {
        if (!tool) return;
        if (count_ > 2 * buckets_.Count()) Rehash(int(FindNextHashPrime(uint32_t(buckets_.Count()))));
        int key = tool->GetInputToolID();
        Node*& head = buckets_[Slot(key)];
        for (Node* n = head; n; n = n->next) {
            if (n->key == key) {
                if (n->tool != tool) n->tool = tool;
                return;
            }
        }
        head = new (pool_.New()) Node{head, key, refptr<InputTool>(tool)};
        ++count_;
    }

    // Removes by identity: a tool that was replaced under its id must not remove its successor.
    bool RemoveInputTool(InputTool* tool) override {
        if (!tool) return false;
        for (Node** link = &buckets_[Slot(tool->GetInputToolID())]; *link; link = &(*link)->next) {
            Node* n = *link;
            if (n->key == tool->GetInputToolID() && n->tool == tool) {
                refptr<InputTool> held = std::move(n->tool); // released on return
                *link = n->next;
                DeleteNode(n);
                --count_;
                return true;
            }
        }
        return false;
    }

    InputTool* FindInputTool(int id) override {
        for (Node* n = buckets_[Slot(id)]; n; n = n->next)
            if (n->key == id) return n->tool.get();
        return nullptr;
    }

    // The active scene host, and its active view.
    SceneHost* GetSceneHost() override;
    SceneView* GetSceneView() override;

    int Count() const { return count_; }
    int BucketCount() const { return buckets_.Count(); }

private:
    struct Node {
        Node* next;
        int key;
        refptr<InputTool> tool; // the host's reference
    };

    void DeleteNode(Node* n) {
        n->~Node();
        pool_.Delete(n);
    }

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
    TAry<Node*> buckets_;
};

} // namespace zel
