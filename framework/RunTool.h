#pragma once
// Running commands: the functions through which the host drives the commands of its menus,
// toolbars and accelerators.
//
// A command id is first resolved through the command registry (CmdNames::Resolve); the result
// names a tool factory (the scene host's, or the global registry's without a scene host) or, when
// no factory answers, an input tool (the scene's input-tool host, or the global one). UpdateUI asks
// whether and how a command can run; RunTool runs it. Host's thread only.

#include "platform/core/CString.h"
#include "platform/core/Guid.h"
#include "platform/core/QFlags.h"
#include "platform/core/RefPtr.h"

namespace zel {

class SceneHost;
class SceneView;
class InputTool;
class IUndoInfo;
class UIInfo;
class VirtTool;

enum _RunFlags : unsigned int {
    RUN_NONE = 0,
    RUN_TOGGLE = 1, // running an attached tool that has VT_TOGGLE stops it
    RUN_WARN = 2,   // warn about a command that cannot run
};
using RunFlags = QFlags<_RunFlags, unsigned int>;

// Runs command `cmd` on `host` (may be null). False only when nothing resolves the command (with
// RUN_WARN: the warning 'Cannot execute "<name>", because it doesn't exist.'). A command that needs
// a document run without one warns 'Cannot execute "<name>", because there is no document.' (with
// RUN_WARN) and counts as handled. A tool that refuses, a host that refuses and a second run of an
// attached tool are silent successes; an attached toggling tool is stopped with RUN_TOGGLE. With a
// host, an input tool becomes the current input tool of the host's active view.
bool RunTool(SceneHost* host, int cmd, RunFlags flags);
// Stops the attached tool of `cmd` (keep or cancel); false when there is no attached tool. Makes no tool.
bool StopTool(SceneHost* host, int cmd, bool keep);
// Sets the input tool of that id (unresolved) of the view's scene as the view's current tool.
bool MaybeSetInputTool(SceneView* view, int inputToolId);
// Sets `tool` as the view's current tool; false for a null view or tool.
bool MaybeSetInputTool(SceneView* view, InputTool* tool);
// The undo record of one invocation of `tool`: undoing it stops the tool (cancel), once.
// The result carries one reference.
refptr<IUndoInfo> CreateInvocationUndo(VirtTool* tool);
// The command of that module and name, -1 when there is none (or no DLL manager).
int GetToolID(const GUID& module, cstring name);
// The same with the module GUID as text; -1 when the text is no GUID.
int GetToolID(cstring module, cstring name);

} // namespace zel

// Fills `ui` with the state of command `cmd` on `host` (may be null). False when nothing resolves
// the command and no input tool has its id. Without a host, commands that need a document and
// input tools show disabled; with a host an input tool is enabled, and checked while it is the
// current tool of the active view.
bool UpdateUI(zel::SceneHost* host, int cmd, zel::UIInfo* ui);
