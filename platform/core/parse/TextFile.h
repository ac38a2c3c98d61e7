#pragma once
// Whole-text files: the writing half of the readers in this folder.

#include "platform/core/CString.h"

namespace zel {

// Writes `text` byte for byte (line ends as given) to the file `path`, replacing it. The text is
// written to the temporary file `path` + ".tmp~" first (created exclusively after a leftover file or
// link of that name is removed, so nothing already there is written through) and then renamed over
// the target, so a failed write leaves an existing file as it was. Answers false when the file
// could not be written (the temporary is removed then); true once the new file is in place.
bool StringToFile(const char* path, strptr text);

} // namespace zel
