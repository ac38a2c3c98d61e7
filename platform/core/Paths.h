#pragma once
// Path text helpers of the core library. Pure text work: nothing touches the file system.
// Both '/' and '\' separate folders (names that come from files may use either); results keep the
// separators they were given. A name's extension is the part from its last dot on, when that dot
// is not the name's first character ("model.obj" -> ".obj", ".hidden" -> no extension).

#include "platform/core/CString.h"

namespace zel {

// `dir` and `name` joined with '/' (no separator added when `dir` is empty or already ends with
// one; `name` alone when `dir` is empty).
cstring DirFileJoin(strptr dir, strptr name);
// The folder of a path, without the final separator ("" when the path names no folder; "/" for a
// file in the root).
cstring StripFileName(strptr path);
cstring GetFilePath(strptr path); // the same as StripFileName
// The name without its folders ("a/b\\c.txt" -> "c.txt").
cstring StripDirName(strptr path);
// The name without folders and extension: the file title ("a/model.obj" -> "model").
cstring GetFileName(strptr path);
cstring GetFileBase(strptr path); // the same as GetFileName
// The extension with its dot, or "" ("a/model.obj" -> ".obj").
cstring GetFileExt(strptr path);
// The path without the extension of its name ("a/model.obj" -> "a/model").
cstring StripExt(strptr path);

} // namespace zel
