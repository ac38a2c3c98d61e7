/*
 * Keeps tool factories by command ID and builds their tools on demand. One global registry
 * receives the factories from AddToolFactory; the registries made by CloneGlobalFactories start
 * empty and copy entries from it when asked, so each has tools of its own. Factories flagged
 * TF_GLOBAL are not copied but shared. The Find functions at the end go from a host to its
 * factory, then to the tool, which GetOrCreate constructs at the first request and keeps.
 */
#include "framework/ToolFactory.h"

#include "framework/CmdNames.h"
#include "framework/DllMgr.h"
#include "framework/HostRegistries.h"
#include "framework/SceneHost.h"
#include "framework/VirtTool.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Maps.h"
#include "platform/core/Memory.h"

#include <algorithm>
#include <vector>

namespace zel {

namespace {

// One counter for all modules, shared with the tool database reader. IDs are not taken back.
int g_nextToolId = 45000;

int ModuleNumber(HINSTANCE module) {
    IOrvDllMgr* mgr = GetDllMgr();
    return mgr ? mgr->GetModuleNumber(module) : 0;
}

class VirtToolFactoriesImpl;
VirtToolFactoriesImpl* g_global = nullptr;
VirtToolFactoriesImpl* GlobalFactories();

class VirtToolFactoriesImpl final : public VirtToolFactories {
public:
    explicit VirtToolFactoriesImpl(bool global) : global_(global) {}
    ~VirtToolFactoriesImpl() override {
        // Marked before the map is emptied: tools released by Flush may call back, and then get
        // null instead of an entry from a map being torn down.
        ++destroying_;
        map_.Flush();
    }

    bool DestroyingQ() const { return destroying_ != 0; }

    void Add(const VirtToolFactory& factory) {
        if (destroying_) return;
        // The map assigns over an existing value, which keeps that factory's tool: replace the
        // entry instead, so the new factory starts without one.
        map_.Remove(factory.GetCmdID());
        map_.Add(factory.GetCmdID(), factory);
    }

    VirtToolFactory* Find(int id) override {
        if (destroying_) return nullptr;
        // Own entries come first, so a copy made earlier is found again together with its tool.
        if (VirtToolFactory* own = map_.Find(id)) return own;
        if (global_) return nullptr;
        return CopyFromGlobal(id);
    }

    // A clone answers the global count, since its own map holds only what has been copied so far.
    int Count() override {
        if (global_) return map_.Count();
        VirtToolFactoriesImpl* g = GlobalFactories();
        return g ? g->map_.Count() : 0;
    }

    void ForEach(ToolFactoryVisitor& visitor) override {
        if (destroying_) return;
        // The IDs are collected first and visited afterwards. If a clone holds 5 and the global
        // registry 5, 7 and a TF_GLOBAL 9, then 7 is copied, 9 is only listed, and the visits go
        // 5, 7, 9.
        std::vector<int> ids;
        for (IntMap<VirtToolFactory>::Iter it(map_); it; ++it)
            ids.push_back(int(it.GetKey()));
        if (!global_) {
            if (VirtToolFactoriesImpl* g = GlobalFactories()) {
                for (IntMap<VirtToolFactory>::Iter it(g->map_); it; ++it) {
                    int id = int(it.GetKey());
                    if (it.GetValue().GetFlags().AnyQ(TF_GLOBAL))
                        ids.push_back(id);
                    else if (!map_.Find(id)) {
                        map_.Add(id, it.GetValue());
                        ids.push_back(id);
                    }
                }
            }
        }
        // Sorting makes the order independent of the map. Visits go through Find, so no map
        // iterator is open while the visitor runs.
        std::sort(ids.begin(), ids.end());
        for (int id : ids)
            if (!visitor.Visit(id, Find(id))) break;
    }

private:
    VirtToolFactory* CopyFromGlobal(int id) {
        VirtToolFactoriesImpl* g = GlobalFactories();
        VirtToolFactory* source = g ? g->map_.Find(id) : nullptr;
        if (!source) return nullptr;
        // The global factory itself is returned, so all registries share its one tool.
        if (source->GetFlags().AnyQ(TF_GLOBAL)) return source;
        return map_.Add(id, *source); // the copy starts without a tool
    }

    IntMap<VirtToolFactory> map_;
    int destroying_ = 0;
    bool global_;
};

VirtToolFactoriesImpl* GlobalFactories() {
    if (!g_global) g_global = new VirtToolFactoriesImpl(true);
    return g_global->DestroyingQ() ? nullptr : g_global;
}

// The global registry dies at exit with the tools it still holds.
struct FactoriesAtExit {
    ~FactoriesAtExit() { DeleteToolFactories(); }
} g_factoriesAtExit;

} // namespace

VirtToolFactory::VirtToolFactory(HINSTANCE module, int id, const ToolFactoryFlags& flags,
                                 const CtorInfo& ctor)
    : ctor_(ctor), flags_(flags), id_(id), module_(module) {
    if (PlainCmdIDQ(id)) id_ = MakeCmdID(ModuleNumber(module), id);
}

VirtToolFactory::VirtToolFactory(HINSTANCE module, const char* name, const ToolFactoryFlags& flags,
                                 const CtorInfo& ctor)
    : ctor_(ctor), flags_(flags), module_(module) {
    int number = ModuleNumber(module);
    CmdNames* names = GetCmdNames();
    // A name already registered, for instance by the module's tool database, keeps its ID, so both
    // refer to the same command.
    if (CmdInfo* rec = names->Find(number, strptr(name))) {
        id_ = rec->id;
    } else {
        id_ = MakeCmdID(number, AllocToolID());
        names->AddCommand(id_, cstring(name));
    }
}

// tool_ is left out on purpose of the copy: a tool points back to a single factory, so two
// factories cannot hold the same one.
VirtToolFactory::VirtToolFactory(const VirtToolFactory& other)
    : ctor_(other.ctor_), flags_(other.flags_), id_(other.id_), module_(other.module_) {}

VirtToolFactory& VirtToolFactory::operator=(const VirtToolFactory& other) {
    ctor_ = other.ctor_;
    flags_ = other.flags_;
    id_ = other.id_;
    module_ = other.module_;
    return *this;
}

VirtToolFactory::~VirtToolFactory() {
    if (tool_) {
        // Others may still hold the tool, so its pointer to this factory is cleared before the
        // reference is given up.
        tool_->factory_ = nullptr;
        tool_ = nullptr;
    }
}

VirtTool* VirtToolFactory::GetOrCreate() {
    if (tool_) return tool_.get();
    // The block allocated below must be able to hold at least a VirtTool.
    if (!ctor_.construct || ctor_.size < int32_t(sizeof(VirtTool)))
        throw ErrorX("Tool factory without a tool constructor");
    void* memory = malloc_chk(std::size_t(ctor_.size));
    VirtTool* tool;
    try {
        tool = static_cast<VirtTool*>(ctor_.construct(memory));
    } catch (...) {
        // No object came into being, so only the raw memory is returned.
        free_chk(memory);
        throw;
    }
    tool_ = tool;
    tool->factory_ = this;
    return tool;
}

void VirtToolFactory::OnRun() {
    if (tool_ && !tool_->AttachedQ() && flags_.AnyQ(TF_DROP_AFTER_RUN)) {
        // Cleared first, because releasing the reference may delete the tool. The next GetOrCreate
        // builds a new one.
        tool_->factory_ = nullptr;
        tool_ = nullptr;
    }
}

void AddToolFactory(const VirtToolFactory& factory) {
    if (VirtToolFactoriesImpl* g = GlobalFactories()) g->Add(factory);
}

VirtToolFactory* GetToolFactory(int id) {
    VirtToolFactoriesImpl* g = GlobalFactories();
    return g ? g->Find(id) : nullptr;
}

VirtToolFactories* CloneGlobalFactories() {
    if (!GlobalFactories()) return nullptr;
    return new VirtToolFactoriesImpl(false);
}

void DeleteToolFactories() {
    VirtToolFactoriesImpl* g = g_global;
    if (!g || g->DestroyingQ()) return;
    // g_global is reset only after the delete. Were it null during it, a call from a dying tool
    // would make GlobalFactories create a new registry.
    delete g;
    g_global = nullptr;
}

int AllocToolID() {
    return g_nextToolId++;
}

} // namespace zel

using namespace zel;

VirtTool* FindTool(SceneHost* host, int id) {
    if (!host) return nullptr;
    VirtToolFactory* factory = host->FindToolFactory(id);
    return factory ? factory->GetOrCreate() : nullptr;
}

void* FindToolObject(SceneHost* host, int id, const GUID& iid) {
    VirtTool* tool = FindTool(host, id);
    if (!tool || tool->GetVtFlags().AnyQ(VT_DETACHING)) return nullptr;
    void* object = tool->CastTo(iid);
    // The tool is not run here, so one that is not attached yields null.
    return tool->AttachedQ() ? object : nullptr;
}

void* FindAndRunToolObject(SceneHost* host, int id, const GUID& iid) {
    VirtTool* tool = FindTool(host, id);
    if (!tool || tool->GetVtFlags().AnyQ(VT_DETACHING)) return nullptr;
    // Run may end in OnRun, which can drop the factory's reference. This one keeps the tool alive
    // for the calls below.
    refptr<VirtTool> hold(tool);
    if (!tool->AttachedQ()) tool->Run(host);
    void* object = tool->CastTo(iid);
    return tool->AttachedQ() ? object : nullptr;
}
