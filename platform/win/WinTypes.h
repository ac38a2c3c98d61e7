#pragma once
// The basic Win32 types of the headless stand-in, with their Win32 widths.
// Handles are pointers to in-process objects; only the operations of the stand-in headers use them.

#include <cstdint>

typedef int BOOL;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef uint16_t WORD;
typedef uint16_t ATOM;
typedef const char* LPCSTR;
typedef char* LPSTR;
// Pointer-sized words: a message's parameters, a window's user data.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;

struct WinKernelObject;
typedef WinKernelObject* HANDLE;

struct SECURITY_ATTRIBUTES; // never defined: only null (default security) is accepted
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
