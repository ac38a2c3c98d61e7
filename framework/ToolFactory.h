#pragma once
// Tool factories and their registries.
//
// A VirtToolFactory knows a command's id, its module and how to build its tool, and keeps at most
// one instance (made on first use by GetOrCreate). The global registry holds the factories that the
// modules add at start-up (AddToolFactory); every scene host keeps a clone (CloneGlobalFactories)
// that copies a global factory on first use, so that each scene gets a tool instance of its own,
// except for factories marked TF_GLOBAL, which every scene shares.
//
// Factories are stored by value at stable addresses: a tool's back-pointer to its factory stays
// valid while the registry lives. Host's thread only; no lock.

#include "platform/core/CtorInfo.h"
#include "platform/core/Guid.h"
#include "platform/core/QFlags.h"
#include "platform/core/RefPtr.h"
#include "platform/win/Modules.h"

namespace zel {

class SceneHost;
class VirtTool;

enum _ToolFactoryFlags : unsigned int {
    TF_NONE = 0,
    TF_DROP_AFTER_RUN = 1, // release the instance after a run that left it detached
    TF_RESERVED_4 = 4,     // declared; nothing tests it
    TF_NO_DOCUMENT = 8,    // the command can run without a scene host
    TF_GLOBAL = 16,        // one factory and one tool shared by every scene registry
};
using ToolFactoryFlags = QFlags<_ToolFactoryFlags, unsigned int>;

class VirtToolFactory {
public:
    VirtToolFactory() = default;
    // `id` of at most kCmdLocalMask becomes MakeCmdID(module number, id) (CmdNames.h), the module number
    // being the DLL manager's for `module` (0 without a DLL manager); any other id is kept. `ctor` must have
    // a construct function and the tool's size.
    VirtToolFactory(HINSTANCE module, int id, const ToolFactoryFlags& flags, const CtorInfo& ctor);
    // The id of the command of that name in this module; when the registry has none, a new local
    // id (AllocToolID) is taken and the command is added under that name.
    VirtToolFactory(HINSTANCE module, const char* name, const ToolFactoryFlags& flags, const CtorInfo& ctor);
    // Copies all but the tool, which starts null.
    VirtToolFactory(const VirtToolFactory& other);
    // Assigns all but the tool, which stays as it was.
    VirtToolFactory& operator=(const VirtToolFactory& other);
    // Clears the tool's factory pointer and releases the tool.
    ~VirtToolFactory();

    // The tool, made on first call in checked memory of the record's size; the factory keeps a
    // reference, the caller gets none. Never null: a record without a constructor (or with a size
    // below a tool's) raises ErrorX "Tool factory without a tool constructor", and an exception
    // of the constructor passes through with the memory freed.
    VirtTool* GetOrCreate();
    // The tool if one was made, else null.
    VirtTool* GetTool() const { return tool_.get(); }
    // After a run: releases a detached tool when the factory has TF_DROP_AFTER_RUN.
    void OnRun();

    int GetCmdID() const { return id_; }
    HINSTANCE GetHInstance() const { return module_; }
    ToolFactoryFlags GetFlags() const { return flags_; }
    const CtorInfo& GetCtorInfo() const { return ctor_; }

private:
    CtorInfo ctor_;
    ToolFactoryFlags flags_;
    int id_ = 0;
    HINSTANCE module_ = nullptr;
    refptr<VirtTool> tool_;
};

// Visits factories in ascending id order (VirtToolFactories::ForEach); false ends the walk.
class ToolFactoryVisitor {
public:
    virtual bool Visit(int id, VirtToolFactory* factory) = 0;

protected:
    ~ToolFactoryVisitor() = default;
};

class VirtToolFactories {
public:
    virtual ~VirtToolFactories() = default;
    // The factory for `id`, or null. A clone copies a global factory on first use (TF_GLOBAL ones
    // are answered shared). The factory lives as long as its registry.
    virtual VirtToolFactory* Find(int id) = 0;
    // The number of factories of the global registry, whichever registry is asked.
    virtual int Count() = 0;
    virtual void ForEach(ToolFactoryVisitor& visitor) = 0;
};

// Adds a copy of `factory` to the global registry under its id (replacing a factory of the same
// id); ignored while the global registry is being destroyed.
void AddToolFactory(const VirtToolFactory& factory);
// The global registry's factory for `id`, or null.
VirtToolFactory* GetToolFactory(int id);
// A new, empty clone of the global registry; the caller owns it (delete). Null while the global
// registry is being destroyed.
VirtToolFactories* CloneGlobalFactories();
// Destroys the global registry; the next use makes a new, empty one.
void DeleteToolFactories();
// A new local command id: 45000, 45001, ... in order.
int AllocToolID();

} // namespace zel

// The tool of `id` (used unchanged) in `host`'s factories, made when needed; null without a host or
// factory. No reference for the caller.
zel::VirtTool* FindTool(zel::SceneHost* host, int id);
// The tool's interface `iid` while it is attached (null otherwise, or while it detaches).
void* FindToolObject(zel::SceneHost* host, int id, const GUID& iid);
// As FindToolObject, but a tool that is not attached is first run on `host`.
void* FindAndRunToolObject(zel::SceneHost* host, int id, const GUID& iid);
