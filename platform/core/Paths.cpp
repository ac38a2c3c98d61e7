/*
 * Cuts paths by index: NameStart and ExtStart find where the name and its extension begin, and the
 * public functions copy the text around those points into a new cstring.
 */
#include "platform/core/Paths.h"

namespace zel {

namespace {

bool Sep(char c) {
    return c == '/' || c == '\\';
}

// Index just after the last separator (0 when there is none).
std::size_t NameStart(strptr path) {
    std::size_t i = path.size();
    while (i > 0 && !Sep(path[i - 1]))
        --i;
    return i;
}

// Index of the extension's dot within the path, or path.size() when the name has none.
std::size_t ExtStart(strptr path) {
    std::size_t start = NameStart(path);
    // Never tests the name's first character: for "a/.b" start is 2, only index 3 is looked at,
    // and the answer is 4, the size.
    for (std::size_t i = path.size(); i > start + 1; --i)
        if (path[i - 1] == '.') return i - 1;
    return path.size();
}

} // namespace

cstring DirFileJoin(strptr dir, strptr name) {
    cstring out(dir);
    if (!dir.empty() && !Sep(dir[dir.size() - 1])) out.Add('/');
    out.Add(name);
    return out;
}

cstring StripFileName(strptr path) {
    std::size_t start = NameStart(path);
    if (start == 0) return cstring();
    // Dropping the separator here would give "", the answer for no folder.
    if (start == 1) return cstring(strptr(path.data(), 1)); // the root
    return cstring(strptr(path.data(), start - 1));
}

cstring GetFilePath(strptr path) {
    return StripFileName(path);
}

cstring StripDirName(strptr path) {
    std::size_t start = NameStart(path);
    return cstring(strptr(path.data() + start, path.size() - start));
}

cstring GetFileName(strptr path) {
    std::size_t start = NameStart(path), ext = ExtStart(path);
    // ext is never below start, so the length cannot wrap; "a/model.obj" gives 7 - 2 = 5
    // characters.
    return cstring(strptr(path.data() + start, ext - start));
}

cstring GetFileBase(strptr path) {
    return GetFileName(path);
}

cstring GetFileExt(strptr path) {
    std::size_t ext = ExtStart(path);
    return cstring(strptr(path.data() + ext, path.size() - ext));
}

cstring StripExt(strptr path) {
    // Dots in folders don't count: "a.b/c" comes back whole.
    return cstring(strptr(path.data(), ExtStart(path)));
}

} // namespace zel
