/*
 * Keeps one record per command and finds it by id, by module number plus name, or by GUID. Records
 * sit in a pool; one list owns them, while the id and key maps merely point at them, so one record
 * can answer to several ids. Tables and tool modules fill the registry first, and resolving then
 * follows aliases and swaps a reference to another module's command for the real record, which
 * changes the id map as a side effect. When the module cannot be found, the reference ends at a
 * placeholder tool registered on demand.
 */
#include "framework/CmdNames.h"

#include "framework/DllMgr.h"
#include "framework/HostRegistries.h"
#include "framework/QNamespaces.h"
#include "framework/ResourceH.h"
#include "framework/ToolFactory.h"
#include "framework/VirtTool.h"
#include "platform/core/Log.h"
#include "platform/core/Maps.h"
#include "platform/core/MemMgr.h"
#include "platform/core/RefCounted.h"
#include "platform/core/Warnings.h"

#include <new>

using namespace zel;

namespace {

// The tool that stands for every command of a missing module: it can never run.
class NonExistentTool final : public RefCounted<VirtTool> {
public:
    void OnAttachHost() override { OnAttachChange(true); }
    void OnDetachHost() override { OnAttachChange(false); }
    void DoWork() override {}
    void Run(SceneHost*) override {}
    void OnAttachChange(bool) override {}
    bool CanRun(SceneHost*) override { return false; }
    bool IsCheckedQ(SceneHost*) override { return AttachedQ(); }
};

// The address handed out is that of the VirtTool base, and DestroyNonExistent casts back through
// the same type. Change both together, as a void pointer carries no offset between base and
// derived class.
void* ConstructNonExistent(void* mem) {
    return static_cast<VirtTool*>(new (mem) NonExistentTool());
}
void DestroyNonExistent(void* obj) {
    static_cast<NonExistentTool*>(static_cast<VirtTool*>(obj))->~NonExistentTool();
}

// FVIRTKEY is not counted: flags 13 (FVIRTKEY, FSHIFT and FCONTROL) give 2.
int CountModifiers(const CmdAccel& a) {
    unsigned m = a.modifiers;
    return int(((m & FSHIFT) != 0) + ((m & FCONTROL) != 0) + ((m & FALT) != 0));
}

// Module 3 and "Open" give "3::Open". Storing and searching both build their keys here, so the
// format may change only in this one place.
cstring MangleKey(int module, strptr name) {
    cstring key;
    key << module << "::" << name;
    return key;
}

class CmdNamesImpl final : public CmdNames {
public:
    CmdNamesImpl() : keys_(false), pool_(int(sizeof(CmdInfo)), 64) {}
    // Walks the owning list and not the id map, where a record may stand under several ids and
    // would be destroyed more than once. The pool did not construct the records, so the destructor
    // is called by hand before the memory goes back.
    ~CmdNamesImpl() {
        for (CmdInfo* r : records_) {
            r->~CmdInfo();
            pool_.Delete(r);
        }
    }

    // The record is not entered in records_: ForEach does not gain it and the destructor does not
    // free it through this call.
    void SetInfo(int id, CmdInfo* info) override { ids_.Add(id, info); }

    CmdInfo* AddCommand(int id, const cstring& name) override { return AddCommand(id, name, kNullGuid); }

    // An id already known keeps its record, so a second call changes that record's module GUID and
    // name and files it under a further key.
    CmdInfo* AddCommand(int id, const cstring& name, GUID module) override {
        CmdInfo* rec = FindOrMake(id);
        rec->module_guid = module;
        cstring key;
        // Parsing and printing again brings the GUID to the one spelling that FindByGUID searches
        // for.
        if (IsGuid(name)) {
            ParseGuid(name, rec->cmd_guid);
            key = PrintGuid(rec->cmd_guid, kGuidBraces);
        } else {
            // The number comes from the id's high bits, not from the module GUID given: id 0x20005
            // is filed under "2::" and the name.
            key = MangleKey(CmdModuleNumber(id), name);
            rec->name = name;
        }
        keys_.Add(key, rec);
        return rec;
    }

    void AddAccelTable(HACCEL table) override {
        if (!table) {
            if (LogEnabledQ()) LogLine("CmdNames::AddAccelTable: no accelerator table present");
            return;
        }
        // With a null buffer the call just returns the number of entries; the second call fills
        // the array, and its result bounds the loop.
        int n = CopyAcceleratorTableA(table, nullptr, 0);
        TAry<ACCEL> entries;
        entries.SetCount(n);
        n = CopyAcceleratorTableA(table, entries.Items(), n);
        for (int i = 0; i < n; ++i)
            InsertAccel(FindOrMake(int(entries[i].cmd)),
                        CmdAccel{entries[i].key, uint16_t(entries[i].fVirt)});
    }

    void ForEach(CmdInfoVisitor& visitor) override {
        // The visitor may add records; walk by index over the list as it grows.
        for (int i = 0; i < records_.Count(); ++i)
            visitor.Visit(this, records_[i]);
    }

    // Steps until an id answers itself. With alias 10 to 20, and 20 standing for command 0x30007,
    // the steps give 20, 0x30007 and 0x30007 again, which ends the loop. A cycle of aliases runs
    // into the bound and answers one of its own ids.
    int Resolve(int id) override {
        int result = Step(id);
        // Every step either follows an alias or binds a record once, so a chain that does not end
        // within that many steps is a cycle.
        int bound = ids_.Count() + aliases_.Count();
        for (int i = 0, in = id; i < bound && result != in; ++i) {
            in = result;
            result = Step(in);
        }
        return result;
    }

    int GetLocalID(CmdInfo* info) override {
        if (PlainCmdIDQ(info->id)) return info->id;
        // Keyed by the record's id, so repeated calls give the same local id and do not use up a
        // new one each time.
        if (int* local = localIds_.Find(info->id)) return *local;
        int local = AllocToolID();
        localIds_.Add(info->id, local);
        ids_.Add(local, info);
        return local;
    }

    // Step looks at aliases before records, so an alias hides the record under the same id until
    // it is removed. Find does not follow aliases.
    void SetAlias(int id, int target, bool set) override {
        if (!set)
            aliases_.Remove(id);
        else if (id != target)
            aliases_.Add(id, target);
    }

    CmdInfo* Find(int module, strptr name) override {
        CmdInfo** r = keys_.Find(MangleKey(module, name));
        return r ? *r : nullptr;
    }

    CmdInfo* Find(const GUID& module, strptr name) override {
        IOrvDllMgr* mgr = GetDllMgr();
        OrvModule* m = mgr ? mgr->FindModuleByGUID(module, true) : nullptr;
        return m ? Find(m->GetNumber(), name) : nullptr;
    }

    CmdInfo* Find(int id) override {
        CmdInfo** r = ids_.Find(id);
        return r ? *r : nullptr;
    }

    CmdInfo* FindByGUID(const GUID& guid) override {
        CmdInfo** r = keys_.Find(PrintGuid(guid, kGuidBraces));
        return r ? *r : nullptr;
    }

private:
    // The only place where records are made: each enters the owning list and the id map together.
    CmdInfo* FindOrMake(int id) {
        if (CmdInfo** r = ids_.Find(id)) return *r;
        CmdInfo* rec = new (pool_.New()) CmdInfo();
        records_.Add(rec);
        ids_.Add(id, rec);
        rec->id = id;
        return rec;
    }

    // Ordered by the number of modifiers, fewest first; a new entry lands before the last of those
    // with its count (the binary search below is the registry's rule, kept as it is).
    static void InsertAccel(CmdInfo* rec, const CmdAccel& a) {
        TAry<CmdAccel>& list = rec->accels;
        int n = list.Count();
        int lo = 0, hi = n;
        int m = CountModifiers(a);
        // Ends with lo at the last entry having no more modifiers than the new one, or at 0. For
        // counts 0, 1, 1, 2 and a new 1, lo becomes 2 and the entry goes in at 2, between the two
        // ones.
        while (hi > lo + 1) {
            int mid = (lo + hi) / 2;
            if (CountModifiers(list[mid]) > m)
                hi = mid;
            else
                lo = mid;
        }
        // The empty list is tested first because list[lo] would not exist.
        int pos = n == 0 ? 0 : lo + (m > CountModifiers(list[lo]) ? 1 : 0);
        list.Insert(pos, a);
    }

    // Makes one move towards the final id; an id that answers itself is final. It may rebind the
    // id map and mark the record.
    int Step(int id) {
        if (int* target = aliases_.Find(id)) return *target;
        CmdInfo** r = ids_.Find(id);
        if (!r) return id;
        CmdInfo* rec = *r;
        if (rec->flags & CmdInfo::CI_RESOLVED) return rec->id;
        if (rec->module_guid == kNullGuid) {
            rec->flags |= CmdInfo::CI_RESOLVED;
            return rec->id;
        }
        // Without a DLL manager nothing can be bound yet: the record stays unresolved, so that it
        // binds once a manager is installed.
        IOrvDllMgr* mgr = GetDllMgr();
        if (!mgr) return rec->id;
        // Set before the search, so a failed search is not repeated and its warning appears once
        // per record.
        rec->flags |= CmdInfo::CI_RESOLVED;
        OrvModule* module = mgr->FindModuleByGUID(rec->module_guid, true);
        if (!module) {
            // The record itself takes the placeholder's id, so later calls answer it without
            // asking the DLL manager.
            rec->id = GetNonExistentToolID();
            return rec->id;
        }
        CmdInfo** found = keys_.Find(MangleKey(module->GetNumber(), rec->name));
        if (!found) {
            cstring w("UI Error: Command \"");
            w << rec->name << "\" not found in DLL \"" << GetModuleFileName(module->GetInstance()) << "\"";
            AddWarning(w, true);
            return rec->id;
        }
        // From here the id leads to the real record. The old one stays in records_, so pointers to
        // it remain valid.
        ids_.Add(id, *found);
        // Lets GetLocalID answer the plain id already in use for this command instead of
        // allocating another.
        if (PlainCmdIDQ(id)) localIds_.Add((*found)->id, id);
        (*found)->accels = rec->accels;
        return (*found)->id;
    }

    StrMap<CmdInfo*> keys_;
    IntMap<CmdInfo*> ids_;
    MemMgrBase pool_;
    PtrTAry<CmdInfo> records_;
    IntMap<int> aliases_;
    IntMap<int> localIds_;
};

CmdNamesImpl* g_cmdNames = nullptr;
int g_nonExistentId = -1;

// Destroys the registry at exit, so that the records do not outlive the core's allocator state.
struct CmdNamesAtExit {
    ~CmdNamesAtExit() { DeleteCmdNames(); }
} g_cmdNamesAtExit;

} // namespace

CmdNames* GetCmdNames() {
    if (!g_cmdNames) g_cmdNames = new CmdNamesImpl();
    return g_cmdNames;
}

void DeleteCmdNames() {
    // The global is cleared first, so a call to GetCmdNames during the deletion cannot get the
    // dying registry. A second call deletes null, which does nothing.
    CmdNamesImpl* names = g_cmdNames;
    g_cmdNames = nullptr;
    delete names;
}

int GetNonExistentToolID() {
    // The factory is registered again when the global registry was destroyed meanwhile, so the id
    // always names a tool that shows disabled.
    if (g_nonExistentId == -1 || !GetToolFactory(g_nonExistentId)) {
        // A repeated registration reuses the earlier local id, so ids already written into records
        // keep their meaning.
        int id = g_nonExistentId == -1 ? AllocToolID() : CmdLocalID(g_nonExistentId);
        CtorInfo ctor;
        ctor.construct = &ConstructNonExistent;
        ctor.destroy = &DestroyNonExistent;
        ctor.size = int32_t(sizeof(NonExistentTool));
        VirtToolFactory factory(GetModuleHandleA(nullptr), id, TF_NONE, ctor);
        AddToolFactory(factory);
        g_nonExistentId = factory.GetCmdID();
    }
    return g_nonExistentId;
}

int GuidToCmdID(const GUID& guid) {
    CmdInfo* rec = GetCmdNames()->FindByGUID(guid);
    return rec ? rec->id : 0;
}

// Tries the record's texts first, then builds a name from the parts of the id. Without a record or
// a DLL manager, 0x30012 gives "3 18".
cstring GetCmdName(int id) {
    if (id == -1) return cstring("Command #-1");
    if (CmdInfo* rec = GetCmdNames()->Find(id)) {
        if (!rec->display_name.EmptyQ()) return rec->display_name;
        if (!rec->name.EmptyQ()) return rec->name;
    }
    int moduleNumber = CmdModuleNumber(id);
    int local = CmdLocalID(id);
    IOrvDllMgr* mgr = GetDllMgr();
    OrvModule* module = mgr ? mgr->GetModule(moduleNumber) : nullptr;
    cstring text;
    if (module) {
        QNamespaces* ns = module->GetNamespaces();
        const GUID* guid = module->GetModuleGUID();
        if (ns && guid) text = ns->GetAlias(*guid);
    }
    // Catches every way to have no alias: no module, no namespaces, no module GUID or an empty
    // answer.
    if (text.EmptyQ()) text << moduleNumber;
    text << ' ';
    const cstring* symbol = nullptr;
    if (module) {
        if (ResourceH* symbols = module->GetResourceSymbols()) symbol = symbols->GetInvMap().Find(local);
    }
    if (symbol)
        text << *symbol;
    else
        text << local;
    return text;
}

void Mangle(int module, const cstring& name, cstring& out) {
    out << module << "::" << name;
}

GUID StripModulePrefix(int module, cstring& name) {
    int at = name.Find("::", true);
    if (at < 0) return kNullGuid;
    // For "Foo::Bar" the prefix is "Foo" and the name becomes "Bar". The name is cut before the
    // module is looked up, so it stays cut even when the zero GUID is returned.
    cstring prefix = name.Mid(0, at);
    name = name.Mid(at + 2);
    IOrvDllMgr* mgr = GetDllMgr();
    OrvModule* m = mgr ? mgr->GetModule(module) : nullptr;
    if (!m) {
        if (LogEnabledQ()) {
            LogLock log;
            log.Text() << "No such module #" << module << "\r\n";
        }
        return kNullGuid;
    }
    GUID guid;
    // A GUID text is tried before the alias, but only once the module is known to exist.
    if (ParseGuid(prefix, guid)) return guid;
    QNamespaces* ns = m->GetNamespaces();
    return ns ? ns->GetGUID(prefix) : kNullGuid;
}
