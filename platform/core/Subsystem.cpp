/*
 * Keeps a registry of subsystem slots and runs their start-up and shutdown in dependency order.
 * InitializeAll sorts the slots' current subsystems depth first, then initialises them and records
 * each success in a list that TerminateAll consumes from the back. Dependencies are held as names
 * and looked up only during InitializeAll, so slots may be added in any order before it runs.
 */
#include "platform/core/Subsystem.h"

#include <algorithm>

#include "platform/core/ErrorX.h"
#include "platform/core/Warnings.h"

namespace zel {

Subsystem::Subsystem() = default;
Subsystem::~Subsystem() = default;

void Subsystem::DependOnSubsystem(const char* name) {
    deps_.emplace_back(strptr(name));
}

bool Subsystem::CallInitialize() {
    if (initialized_) return true;
    // A failed Initialize leaves the flag false, so a later call tries again.
    initialized_ = Initialize();
    return initialized_;
}

void Subsystem::CallTerminate() {
    if (!initialized_) return;
    // Cleared before Terminate runs, so a nested CallTerminate returns at once instead of
    // terminating twice.
    initialized_ = false;
    Terminate();
}

namespace {

// The outside subsystems the library depends on; here they only have to exist.
class OutsideSubsystem : public Subsystem {
public:
    explicit OutsideSubsystem(const char* name) : name_(name) {}
    const char* GetName() override { return name_; }
    bool Initialize() override { return true; }
    void Terminate() override {}

private:
    const char* name_;
};

} // namespace

SubsystemManager::SubsystemManager() {}

SubsystemManager& GetSubsystemManager() {
    static SubsystemManager* m = [] {
        // Allocated with new and never deleted, so the manager stays usable while static objects
        // are being destroyed.
        auto* mgr = new SubsystemManager;
        // The built-in ones are made here, not at static initialisation, so that they exist
        // whichever translation unit asks first.
        static Subsystem* appInit = new OutsideSubsystem("App Init Instance");
        static Subsystem* dllMgr = new OutsideSubsystem("Dll Manager Subsystem");
        mgr->Add(&appInit);
        mgr->Add(&dllMgr);
        return mgr;
    }();
    return *m;
}

void SubsystemManager::Add(Subsystem** slot) {
    if (slot && std::find(slots_.begin(), slots_.end(), slot) == slots_.end()) slots_.push_back(slot);
}

void SubsystemManager::Remove(Subsystem** slot) {
    auto it = std::find(slots_.begin(), slots_.end(), slot);
    if (it == slots_.end()) return;
    if (*slot && (*slot)->InitializedQ()) {
        (*slot)->CallTerminate();
        initOrder_.erase(std::remove(initOrder_.begin(), initOrder_.end(), *slot), initOrder_.end());
    }
    slots_.erase(it);
}

Subsystem* SubsystemManager::Find(strptr name) const {
    // Slots are searched in the order they were added, so the earlier of two equal names wins;
    // nulled slots are skipped.
    for (Subsystem** slot : slots_)
        if (*slot && strptr((*slot)->GetName()) == name) return *slot;
    return nullptr;
}

bool SubsystemManager::InitializeAll() {
    // Check the whole graph before running anything, so that a bad dependency changes nothing.
    std::vector<Subsystem*> order, visiting;
    std::vector<Subsystem*> failed;
    // Depth-first visit: a subsystem enters order only after its dependencies have. If A depends
    // on B and A's slot comes first, visiting A visits B before appending A, giving B, A. Meeting
    // a subsystem still in visiting means the path has come back to itself.
    auto visit = [&](auto&& self, Subsystem* s) -> void {
        if (std::find(order.begin(), order.end(), s) != order.end()) return;
        if (std::find(visiting.begin(), visiting.end(), s) != visiting.end())
            throw ErrorX(cstring("Subsystem dependency cycle at \"") << s->GetName() << "\"");
        visiting.push_back(s);
        for (const cstring& d : s->GetDependencies()) {
            Subsystem* dep = Find(d);
            if (!dep)
                throw ErrorX(cstring("Subsystem \"")
                             << s->GetName() << "\" depends on unknown subsystem \"" << d << "\"");
            self(self, dep);
        }
        visiting.pop_back();
        order.push_back(s);
    };
    for (Subsystem** slot : slots_)
        if (*slot) visit(visit, *slot);

    bool ok = true;
    for (Subsystem* s : order) {
        if (s->InitializedQ()) continue;
        bool blocked = false;
        for (const cstring& d : s->GetDependencies()) {
            Subsystem* dep = Find(d);
            // Failure spreads down a chain: if A fails, B which needs A is skipped and stays
            // uninitialised, so C which needs B is skipped too. Unrelated subsystems still run.
            if (!dep || !dep->InitializedQ()) blocked = true;
        }
        if (blocked) {
            ok = false;
            continue;
        }
        if (s->CallInitialize()) {
            initOrder_.push_back(s);
        } else {
            ok = false;
            AddWarning(cstring("Subsystem \"") << s->GetName() << "\" failed to initialize", false);
        }
    }
    return ok;
}

void SubsystemManager::TerminateAll() {
    while (!initOrder_.empty()) {
        Subsystem* s = initOrder_.back();
        // Popped before terminating, so the loop moves on even when the subsystem is no longer
        // present.
        initOrder_.pop_back();
        // The subsystem may have been deleted meanwhile only if its slot was nulled; check.
        bool present = false;
        // Compares pointer values only; s is not dereferenced until a slot is found that still
        // holds it.
        for (Subsystem** slot : slots_)
            present = present || *slot == s;
        if (present) s->CallTerminate();
    }
}

std::vector<cstring> SubsystemManager::InitOrder() const {
    std::vector<cstring> names;
    for (Subsystem* s : initOrder_)
        names.emplace_back(strptr(s->GetName()));
    return names;
}

} // namespace zel
