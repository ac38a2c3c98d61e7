#pragma once
// Win32 file calls, headless, over std::filesystem.
//
// CopyFileA copies a file (with failIfExists, an existing target makes it fail); CreateDirectoryA
// makes one folder (its parent must exist; an existing folder makes it fail; only null security).
// DeleteFileA removes a file. Each answers TRUE on success; on failure it answers FALSE and records
// the error for GetLastError (a Win32 error number) and for the core's errstr (its text).

#include "platform/win/WinTypes.h"

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL DeleteFileA(LPCSTR path);
DWORD GetLastError();
void SetLastError(DWORD code);

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
