#pragma once
// The command registry: one record (CmdInfo) per command id with its name, user-interface texts
// and accelerators, shared by the host, the tool modules and the tool framework.
//
// Command ids: a plain id (module number 0: the host's own commands, menu and accelerator ids); a
// module's command carries the module number in its high bits and its local id in the low 16 (see
// MakeCmdID below).
// A command may stand for a command of another module, named by that module's GUID and the
// command's name; Resolve binds such ids to the real command, or to the placeholder tool
// (GetNonExistentToolID) while the module is not loaded.
//
// The registry is a process-wide singleton used from the host's thread; it takes no lock.
// Records are owned by the registry and live until DeleteCmdNames; pointers to them stay valid.

#include "platform/core/CString.h"
#include "platform/core/Guid.h"
#include "platform/core/TAry.h"
#include "platform/win/Accel.h"

// The layout of a command id: module number << kCmdModuleShift | local id (0 to kCmdLocalMask). A
// plain id (module number 0) is its own local id.
inline constexpr int kCmdModuleShift = 16;
inline constexpr int kCmdLocalMask = 0xFFFF;
inline int MakeCmdID(int moduleNumber, int local) {
    return int((unsigned(moduleNumber) << kCmdModuleShift) | unsigned(local));
}
inline int CmdModuleNumber(int id) {
    return id >> kCmdModuleShift;
}
inline int CmdLocalID(int id) {
    return id & kCmdLocalMask;
}
inline bool PlainCmdIDQ(int id) {
    return unsigned(id) <= unsigned(kCmdLocalMask);
}

// One accelerator of a command: key (virtual-key or character code) and modifier flags (the
// accelerator table's flag byte widened: FVIRTKEY 1, FSHIFT 4, FCONTROL 8, FALT 16).
struct CmdAccel {
    uint16_t key = 0;
    uint16_t modifiers = 0;
};

// The record of one command.
struct CmdInfo {
    enum : int { CI_RESOLVED = 1 };

    int id = 0;                   // the id the record was made for (or the placeholder's id)
    int flags = 0;                // CI_RESOLVED once Resolve has looked at the record
    zel::TAry<CmdAccel> accels;   // fewest modifiers first; the first is the one menus show
    zel::TAry<zel::GUID> provide; // the tool database's provide list
    zel::TAry<zel::GUID> require; // the tool database's require list
    zel::GUID module_guid{};      // zero unless the command stands for another module's command
    zel::GUID cmd_guid{};         // set when the command is also named by a GUID
    zel::cstring name, display_name, tooltip, gray_tooltip, status_text, category;
};

class CmdNames;

// Visits the records of the registry (CmdNames::ForEach).
class CmdInfoVisitor {
public:
    virtual void Visit(CmdNames* names, CmdInfo* info) = 0;

protected:
    ~CmdInfoVisitor() = default;
};

class CmdNames {
public:
    // The id map sends `id` to `info` (one record may stand under several ids).
    virtual void SetInfo(int id, CmdInfo* info) = 0;
    // AddCommand with a zero module GUID.
    virtual CmdInfo* AddCommand(int id, const zel::cstring& name) = 0;
    // Finds or makes the record of `id` and files it under its key: the name (a GUID text files it
    // by GUID and leaves `name` empty) and the module GUID given. Never null.
    virtual CmdInfo* AddCommand(int id, const zel::cstring& name, zel::GUID module) = 0;
    // Adds every entry of the table to the record of its command id (made when absent). A null
    // table adds nothing and writes one log line.
    virtual void AddAccelTable(HACCEL table) = 0;
    // Calls the visitor for every record in order of creation.
    virtual void ForEach(CmdInfoVisitor& visitor) = 0;
    // The id that finally stands for `id`: aliases followed, references to other modules' commands
    // bound, the placeholder for a missing module. An unknown id answers itself.
    virtual int Resolve(int id) = 0;
    // A 16-bit id for menus and accelerator tables: a plain id itself, a module command a local id
    // made once (AllocToolID) under which the record is also found.
    virtual int GetLocalID(CmdInfo* info) = 0;
    // set: `id` stands for `target` (ignored when they are equal); not set: the alias is removed.
    virtual void SetAlias(int id, int target, bool set) = 0;
    // The command of that name in the module of that number, or null.
    virtual CmdInfo* Find(int module, zel::strptr name) = 0;
    // The command of that name in the module of that GUID (through the DLL manager), or null; null
    // also when no DLL manager is installed.
    virtual CmdInfo* Find(const zel::GUID& module, zel::strptr name) = 0;
    // The record under that id, or null.
    virtual CmdInfo* Find(int id) = 0;
    // The record named by that GUID, or null.
    virtual CmdInfo* FindByGUID(const zel::GUID& guid) = 0;

protected:
    ~CmdNames() = default;
};

// The registry, made on the first call. Never null.
CmdNames* GetCmdNames();
// Destroys the registry and every record; the next GetCmdNames makes an empty one.
void DeleteCmdNames();

// The id of the placeholder tool that stands for commands of missing modules; its factory (a tool
// that can never run) is registered on the first call.
int GetNonExistentToolID();
// The id of the record named by that GUID, 0 when none.
int GuidToCmdID(const zel::GUID& guid);
// The display name of any id: the record's display name or name, else "<module> <command>" made
// of the module's alias (or number) and the local id's resource symbol (or number). Never fails.
zel::cstring GetCmdName(int id);
// Appends the module number in decimal, "::" and the name to `out`.
void Mangle(int module, const zel::cstring& name, zel::cstring& out);
// Splits "<prefix>::<name>": `name` keeps the part after "::" and the result is the module GUID the
// prefix names (a GUID text, or an alias in the namespaces of module `module`); the zero GUID when
// there is no "::", or the module (or a DLL manager) is unknown, or the alias is not there.
zel::GUID StripModulePrefix(int module, zel::cstring& name);
