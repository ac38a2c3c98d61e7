#pragma once
// File-system helpers of the core library.
//
// FileExistsQ: something (file or folder) exists at the path. DirectoryQ: a folder exists there.
// FileIterator walks the entries of one folder that match a pattern with the Windows wildcard
// rules: '*' any run of characters, '?' one character, letters compared without regard to ASCII
// case, and a pattern ending in ".*" also matches names without a dot ("*.*" matches every name).
// The pattern is a folder and a name pattern ("dir/*.txt"; both separators accepted; no folder
// means the current one). Entries come sorted by name (bytewise), "." and ".." never; a folder that
// cannot be read gives no entries.
// errstr: the text of the last system error that a file operation of the stand-ins recorded on
// this thread ("" when none).

#include <vector>

#include "platform/core/CString.h"

namespace zel {

bool FileExistsQ(strptr path);
bool DirectoryQ(strptr path);

// Whether `name` matches `pattern` by the wildcard rules above.
bool WildcardMatchQ(strptr pattern, strptr name);

class FileIterator {
public:
    explicit FileIterator(strptr pattern);

    bool More() const { return index_ < entries_.size(); }
    explicit operator bool() const { return More(); }
    void Next() { ++index_; }
    FileIterator& operator++() {
        Next();
        return *this;
    }
    // The current entry's name (without folder), its full path, and whether it is a folder.
    const cstring& GetFileName() const { return entries_[index_].name; }
    cstring GetPath() const;
    bool DirectoryQ() const { return entries_[index_].folder; }

private:
    struct Entry {
        cstring name;
        bool folder;
    };
    cstring dir_;
    std::vector<Entry> entries_;
    std::size_t index_ = 0;
};

// The last recorded system error of this thread, as text; and its recording (by the stand-ins).
cstring errstr();
void SetLastSystemError(int code, strptr text);
int GetLastSystemError();

} // namespace zel
