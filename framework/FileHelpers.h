#pragma once
// File helpers of the host and the modules: listing the files of a folder by patterns, and backing
// up a file before it is overwritten. Neither throws. Host's thread only.

#include "platform/core/CString.h"
#include "platform/core/TAry.h"

// Appends to `names` the names (without folder) of the files of `folder` that match the patterns,
// a list separated by ";" ("*.obj;*.ply"): the matches of each pattern in turn, in the order the
// core's FileIterator gives them (sorted by name); folders are left out. Empty pieces (";;", a
// leading or trailing ";") are skipped; a name found by several patterns is appended once per
// pattern; `names` is not emptied first. A folder or pattern without matches adds nothing.
void GetFilenames(const zel::cstring& folder, zel::strptr patterns, zel::TAry<zel::cstring>& names);

// Copies the file to a new backup beside it: into the folder "backups" of the file's folder (made
// when missing; when it cannot be made, the file's own folder), named as the file with "_v<n>"
// before its extension, n the lowest number whose name is free (model.obj -> backups/model_v0.obj,
// then model_v1.obj, ...). An existing backup is never overwritten. A failed copy is reported as the
// warning (flag true) "Cannot back up file <path> to <backup>: <system error text>".
void BackUpFile(zel::strptr path);
