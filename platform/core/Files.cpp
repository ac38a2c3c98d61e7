/*
 * Checks paths, matches names against wildcards, lists folders and keeps a per-thread error
 * record. FileIterator does its disk work in the constructor: it splits the pattern, keeps the
 * entries WildcardMatchQ accepts and sorts them, so later steps only move an index over a
 * snapshot. File-system errors there and in the two path checks go to local error codes; the
 * per-thread record changes only through SetLastSystemError.
 */
#include "platform/core/Files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/Paths.h"

namespace zel {

namespace {

namespace fs = std::filesystem;

thread_local int t_errorCode = 0;
thread_local cstring t_errorText;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Iterative matcher with one backtrack point for '*': linear in practice, no recursion.
bool Match(strptr p, strptr n) {
    std::size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || Lower(p[pi]) == Lower(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            // The star takes one more character and the rest of the pattern is tried again. With
            // "*ab" and "aab", the b fails against the second a, so matching resumes at pattern
            // index 1 and name index 1 and succeeds.
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up here, so leftover stars match nothing, and any other leftover pattern
    // character means no match.
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

fs::path FsPath(strptr p) {
    return fs::path(std::string(p.data(), p.size()));
}

} // namespace

bool FileExistsQ(strptr path) {
    std::error_code ec;
    return !path.empty() && fs::exists(FsPath(path), ec);
}

bool DirectoryQ(strptr path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(FsPath(path), ec);
}

bool WildcardMatchQ(strptr pattern, strptr name) {
    if (Match(pattern, name)) return true;
    // "name.*" also stands for "name" without any extension.
    if (pattern.size() >= 2 && pattern[pattern.size() - 2] == '.' && pattern[pattern.size() - 1] == '*' &&
        name.Find(".") < 0)
        return Match(strptr(pattern.data(), pattern.size() - 2), name);
    return false;
}

FileIterator::FileIterator(strptr pattern) : dir_(StripFileName(pattern)) {
    cstring namePattern = StripDirName(pattern);
    std::error_code ec;
    fs::directory_iterator it(dir_.EmptyQ() ? fs::path(".") : FsPath(dir_), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!WildcardMatchQ(namePattern, strptr(name))) continue;
        // Kept apart from ec, so an entry whose type cannot be read is listed as a non-folder and
        // the walk goes on.
        std::error_code typeError;
        entries_.push_back(Entry{cstring(strptr(name)), it->is_directory(typeError)});
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

cstring FileIterator::GetPath() const {
    return DirFileJoin(dir_, GetFileName());
}

cstring errstr() {
    return t_errorText;
}

void SetLastSystemError(int code, strptr text) {
    t_errorCode = code;
    t_errorText.Set(text);
}

int GetLastSystemError() {
    return t_errorCode;
}

} // namespace zel
