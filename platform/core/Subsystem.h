#pragma once
// Subsystems and the subsystem manager of the core library.
//
// A subsystem is an object with a name, an Initialize and a Terminate; it names the subsystems it
// depends on (DependOnSubsystem). Static initialisers create subsystems with new, keep them in a
// global pointer and add the address of that pointer to the manager. The manager initialises every
// added subsystem once, after the subsystems it depends on (InitializeAll), and terminates the
// initialised ones in the reverse order (TerminateAll). It owns two outside subsystems of its own,
// "App Init Instance" and "Dll Manager Subsystem", which do nothing.
// The manager reads the global pointer when it runs, so a subsystem deleted and nulled meanwhile
// is skipped. It never deletes library subsystems. Not thread-safe: start-up runs on one thread.

#include <vector>

#include "platform/core/CString.h"

namespace zel {

class Subsystem {
public:
    Subsystem();
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;

    // Supplied by each subsystem, in this order.
    virtual const char* GetName() = 0;
    virtual bool Initialize() = 0;
    virtual void Terminate() = 0;
    virtual ~Subsystem();

    // Names a subsystem to initialise before this one (call before InitializeAll).
    void DependOnSubsystem(const char* name);
    const std::vector<cstring>& GetDependencies() const { return deps_; }

    // Initialize once (answers its result; later calls answer the first result while initialised).
    bool CallInitialize();
    // Terminate, when initialised.
    void CallTerminate();
    bool InitializedQ() const { return initialized_; }

private:
    std::vector<cstring> deps_;
    bool initialized_ = false;
};

class SubsystemManager {
public:
    // Adds the subsystem held in *slot (the address of its global pointer). Adding a slot twice has
    // no further effect.
    void Add(Subsystem** slot);
    // Forgets a slot (tests); a still initialised subsystem is terminated first.
    void Remove(Subsystem** slot);

    // Initialises every added subsystem not yet initialised, dependencies first. A dependency on a
    // name that nobody added, or a cycle, raises ErrorX naming the subsystems (nothing more is
    // initialised). An Initialize that answers false is reported with AddWarning and its dependants
    // are skipped; the answer is then false.
    bool InitializeAll();
    // Terminates the initialised subsystems in the reverse order of their initialisation.
    void TerminateAll();

    // The subsystem of that name (among the added ones and the built-in), or null.
    Subsystem* Find(strptr name) const;
    // Names in the order of initialisation so far (since the last TerminateAll).
    std::vector<cstring> InitOrder() const;

private:
    friend SubsystemManager& GetSubsystemManager();
    SubsystemManager();
    std::vector<Subsystem**> slots_;
    std::vector<Subsystem*> initOrder_;
};

// The one manager (made on first use, so that static initialisers may call it).
SubsystemManager& GetSubsystemManager();

} // namespace zel
