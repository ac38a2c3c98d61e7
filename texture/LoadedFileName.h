#pragma once
// The file names a texture's image was loaded from (its colour file and its alpha file), kept in
// the texture's LoadedFileNameAgg, which exists only while at least one name is non-empty and is
// copied with the texture. The "_Alpha" rule derives one name from the other.

#include "platform/core/CString.h"

namespace zel {

class TxtInfo;

// Sets the alpha name (with `alpha`) or the colour name. Nothing for a null texture; an empty
// name touches only an existing aggregate, and the aggregate goes when both names are empty.
void SetLoadedFileName(TxtInfo* txt, strptr name, bool alpha);
// The alpha name (with `alpha`) or the colour name; "" for a null texture or one without names.
// With `derive`, an empty name is derived from the other one by AlphaFileName.
cstring GetLoadedFileName(TxtInfo* txt, bool alpha, bool derive);
// The alpha file name of a colour file (`toAlpha`: "dir/wood.jpg" -> "dir/wood_Alpha.jpg") or the
// colour file name of an alpha file ("dir/wood_ALPHA.jpg" -> "dir/wood.jpg"; the suffix is
// compared without regard to case and needs a longer file title). "" when the name has no
// folder-free title or extension, or already is (is not) an alpha name.
cstring AlphaFileName(strptr name, bool toAlpha);

} // namespace zel
