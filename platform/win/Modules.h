#pragma once
// Win32 module handles, headless.
//
// A module is an in-process record {file name, text resources}. The executable is one built-in
// module; tool modules are registered by the host (or by tests) with RegisterModule. Handles stay
// valid until UnregisterModule; every call accepts a handle that is null or no longer registered
// and answers as Win32 does for a bad handle (0, empty, null).
//
// Implemented: GetModuleHandleA, GetModuleFileNameA, text resources by id, and run-time loading of
// code modules (AutoLib, GetProcAddress over dlopen/dlsym, by explicit path only). Left out:
// resource types other than text.

#include "platform/core/CString.h"
#include "platform/win/WinTypes.h"

#include <string>

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

// The executable's module for a null name; otherwise the registered module whose file name
// without folders equals `name` (compared without regard to case), or null.
HMODULE GetModuleHandleA(const char* name);

// Copies the module's full file name, zero-terminated, into `buffer` of `size` chars and answers
// the number of chars copied without the terminator. A name that does not fit is cut to size - 1
// chars and the answer is `size`. A bad handle answers 0 and leaves `buffer` empty (when size > 0).
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);

namespace zel {

// File name of the built-in executable module.
inline constexpr const char* kExeModuleFileName = "/opt/orv/bin/orvhost.exe";

// Registers a module with its full file name (either path separator); the caller owns the handle
// and gives it back with UnregisterModule. Never null.
HINSTANCE RegisterModule(const std::string& fileName);

// Forgets a module registered by RegisterModule; the built-in executable module and unknown
// handles are ignored.
void UnregisterModule(HINSTANCE module);

// Sets (replaces) the text resource `id` of a module; ignored for a bad handle.
void SetTextResource(HINSTANCE module, int id, const std::string& text);

// The module's full file name; empty for a bad handle.
std::string GetModuleFileName(HINSTANCE module);

// The module's text resource `id`; empty when the module or the resource does not exist.
std::string TextResourceToStdString(HINSTANCE module, int id);

// The module's text resource `id` as the core's text; empty when it does not exist.
cstring TextResourceToString(HINSTANCE module, int id);

// Whether the handle names a live module.
bool ModuleQ(HINSTANCE module);

// A code module loaded for the life of the object. The file is opened by its explicit path only: a
// name without a folder ("KstWriter.dll") is never searched for on the library path and gives a null
// handle, as does a file that cannot be loaded. The handle is a registered module (its file name is
// the path) until the destructor, which gives the module up (its code stays mapped, so that no
// address taken from it dangles). Not copyable.
class AutoLib {
public:
    explicit AutoLib(const char* path);
    AutoLib(const AutoLib&) = delete;
    AutoLib& operator=(const AutoLib&) = delete;
    ~AutoLib() { Free(); }

    HINSTANCE GetHInstance() const { return handle_; }
    // Unloads the module now; the handle becomes null.
    void Free();

private:
    HINSTANCE handle_ = nullptr; // first: the module handle, null when the load failed
};

// The folder (without a trailing separator) of the loaded file that holds `address` (a function
// or object of that file); empty when it cannot be told.
std::string ModuleFolderOf(const void* address);

} // namespace zel

// The address of the exported function `name` of a module loaded by AutoLib, or null (a bad
// handle, a module without code, a missing name).
void* GetProcAddress(HMODULE module, const char* name);

namespace zel {} // namespace zel
