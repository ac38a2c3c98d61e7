#pragma once
// Command-line handlers: the registry kept by the "Command Line Subsystem".
//
// The registry holds one reference to each entry. The subsystem's Terminate releases every handler
// and empties the list. Single-threaded, like the other host registries.

#include "framework/HostClients.h"
#include "platform/core/TAry.h"

// Appends `handler` (not null) and takes a reference; a handler added twice stands twice.
void AddCmdLineHandler(zel::CmdLineHandler* handler);
// Releases and removes the first entry equal to `handler`; later entries move down. Nothing when
// absent.
void RemoveCmdLineHandler(zel::CmdLineHandler* handler);
// The registered handlers in order of addition; valid until the list changes.
zel::aryptr<zel::CmdLineHandler*> GetCmdLineHandlers();
