/*
 * Lists a folder's files by pattern and makes numbered backups. GetFilenames cuts one pattern at a
 * time off the list and appends its matches; BackUpFile settles the folder, then a free name, then
 * copies, and reports a failed copy only as a warning.
 */
#include "framework/FileHelpers.h"

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Warnings.h"
#include "platform/win/Files.h"

using zel::cstring;
using zel::strptr;

namespace {

constexpr char kPatternSeparator = ';';
constexpr const char* kBackupFolder = "backups";
constexpr const char* kVersionMark = "_v";

} // namespace

void GetFilenames(const cstring& folder, strptr patterns, zel::TAry<cstring>& names) {
    strptr rest = patterns;
    while (!rest.EmptyQ()) {
        std::size_t cut = rest.view().find(kPatternSeparator);
        strptr pattern = cut == std::string_view::npos ? rest : strptr(rest.data(), cut);
        // For "*.obj;*.ply" the first round takes "*.obj" and leaves "*.ply"; the second finds no
        // separator, takes what is left and empties rest, which ends the loop.
        rest =
            cut == std::string_view::npos ? strptr() : strptr(rest.data() + cut + 1, rest.size() - cut - 1);
        if (pattern.EmptyQ()) continue;
        for (zel::FileIterator it(zel::DirFileJoin(folder, pattern)); it; ++it)
            if (!it.DirectoryQ()) names.Add(it.GetFileName());
    }
}

void BackUpFile(strptr path) {
    const cstring dir = zel::StripFileName(path);
    cstring folder = zel::DirFileJoin(dir, kBackupFolder);
    if (!zel::DirectoryQ(folder) && !CreateDirectoryA(folder.c_str(), nullptr)) folder = dir;

    const cstring title = zel::GetFileName(path), ext = zel::GetFileExt(path);
    cstring candidate;
    for (int n = 0;; ++n) {
        cstring name(title);
        name << kVersionMark << n << ext;
        candidate = zel::DirFileJoin(folder, name);
        if (!zel::FileExistsQ(candidate)) break;
    }
    const cstring source(path);
    // TRUE makes CopyFileA fail when the target exists, so a file created under this name after
    // the search is kept and the warning is raised instead.
    if (!CopyFileA(source.c_str(), candidate.c_str(), TRUE)) {
        cstring text("Cannot back up file ");
        text << source << " to " << candidate << ": " << zel::errstr();
        zel::AddWarning(text, true);
    }
}
