// The executable-init links of the object-state plugs, in one file so that their order is fixed:
// the chain runs the last-pushed link first, so the registry holds "presets" before "VertSel".

#include "framework/Chains.h"
#include "platform/core/FuncChain.h"
#include "undo/DuTransMultiState.h"
#include "undo/VertSelPlug.h"

namespace zel {

namespace {

FuncChainLink gVertSelPlugLink(GetExeInitFuncChain(), &RegisterVertSelPlugFactory);
FuncChainLink gPresetsPlugLink(GetExeInitFuncChain(), &RegisterPresetsPlugFactory);

} // namespace

} // namespace zel
