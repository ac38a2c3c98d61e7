// The executable-init links of the plugs persisted with objects, in one file so that their order is
// fixed: the chain runs the last-pushed link first, so the registry holds "presets", "VertSel", then
// the interchange plugs in the reverse of their order here ("HalvornAgg", "orv_town_info", "PartsNames",
// "TxtMappingAgg").

#include "framework/Chains.h"
#include "interchange/AnchorAgg.h"
#include "interchange/HalvornAgg.h"
#include "interchange/PartsNamesPlug.h"
#include "interchange/TxtMappingPlug.h"
#include "interchange/VLAgg.h"
#include "platform/core/FuncChain.h"
#include "undo/DuTransMultiState.h"
#include "undo/VertSelPlug.h"

namespace zel {

namespace {

FuncChainLink gTxtMappingPlugLink(GetExeInitFuncChain(), &RegisterTxtMappingPlugFactory);
FuncChainLink gPartsNamesPlugLink(GetExeInitFuncChain(), &RegisterPartsNamesPlugFactory);
FuncChainLink gAnchorPlugLink(GetExeInitFuncChain(), &RegisterAnchorPlugFactory);
FuncChainLink gVLPlugLink(GetExeInitFuncChain(), &RegisterVLPlugFactory);
FuncChainLink gHalvornPlugLink(GetExeInitFuncChain(), &RegisterHalvornPlugFactory);
FuncChainLink gVertSelPlugLink(GetExeInitFuncChain(), &RegisterVertSelPlugFactory);
FuncChainLink gPresetsPlugLink(GetExeInitFuncChain(), &RegisterPresetsPlugFactory);
// The undo record of the anchors' channel "Stitching Info".
FuncChainLink gAnchorUndoLink(GetExeInitFuncChain(), &RegisterAnchorUndo);

} // namespace

} // namespace zel
