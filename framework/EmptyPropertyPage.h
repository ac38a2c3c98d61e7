#pragma once
// GetEmptyPPgID: the command id of the empty property page, the command named by the GUID
// {6ABFDD9F-C64E-4720-B3EE-06F84D9763F4} (GuidToCmdID). It is looked up on the first call and kept
// for the life of the library; a first answer of 0 (no such command yet) is kept too.
// Host's thread only; never throws.

#include "platform/core/Guid.h"

inline constexpr zel::GUID GUID_EmptyPropertyPage = zel::MakeGuid("{6ABFDD9F-C64E-4720-B3EE-06F84D9763F4}");

int GetEmptyPPgID();
