/*
 * Keeps a table of modules with their file names, text resources and, for libraries opened by
 * AutoLib, the dlopen handle. One mutex guards the table and its records, and a handle is looked
 * up in the live set before its record is read. AutoLib opens a library, registers a module and
 * attaches the code handle; Free detaches it in the opposite order. GetProcAddress works through
 * that code handle, so a module made by RegisterModule alone offers no functions.
 */
#include "platform/win/Modules.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

// A handle is the address of its record; the live set tells a dead handle from a live one.
struct HINSTANCE__ {
    std::string fileName;
    std::map<int, std::string> texts;
    void* code = nullptr; // the dlopen handle of a module loaded by AutoLib
};

namespace {

struct ModuleTable {
    std::mutex lock;
    // Part of the table itself, not a heap record, so it must never reach the delete in
    // UnregisterModule.
    HINSTANCE__ exe{zel::kExeModuleFileName, {}};
    std::set<HINSTANCE__*> live{&exe};
};

ModuleTable& Table() {
    static ModuleTable table;
    return table;
}

// Folds ASCII letters only, which keeps name matching independent of the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string BaseName(const std::string& path) {
    // Either separator counts, so Windows-style and POSIX paths both reduce to the file name.
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool SameNameNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

} // namespace

HMODULE GetModuleHandleA(const char* name) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!name) return &t.exe;
    // Only stored names are cut to their base name, so a name passed with a folder finds nothing.
    // If modules share a base name, the set's address order decides which is answered.
    for (HINSTANCE__* m : t.live)
        if (SameNameNoCase(BaseName(m->fileName), name)) return m;
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.live.count(module)) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    if (!buffer || size == 0) return 0;
    const std::string& name = module->fileName;
    // Strictly less, to leave room for the zero: a 7-character name needs size 8. With size 7, six
    // characters and a zero are written and 7 is answered, so a result equal to size means the
    // name was cut.
    if (name.size() < size) {
        std::memcpy(buffer, name.data(), name.size() + 1);
        return DWORD(name.size());
    }
    std::memcpy(buffer, name.data(), size - 1);
    buffer[size - 1] = 0;
    return size;
}

namespace zel {

HINSTANCE RegisterModule(const std::string& fileName) {
    ModuleTable& t = Table();
    auto* m = new HINSTANCE__{fileName, {}};
    std::lock_guard<std::mutex> guard(t.lock);
    t.live.insert(m);
    return m;
}

void UnregisterModule(HINSTANCE module) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // The executable is tested first, because erase would already have dropped it from the live
    // set.
    if (module == &t.exe || !t.live.erase(module)) return;
    delete module;
}

void SetTextResource(HINSTANCE module, int id, const std::string& text) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.live.count(module)) module->texts[id] = text;
}

std::string GetModuleFileName(HINSTANCE module) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.live.count(module) ? module->fileName : std::string();
}

// Answers a copy made under the lock, so the text stays valid after the module is unregistered. An
// unset id gives the same empty text as a dead module.
std::string TextResourceToStdString(HINSTANCE module, int id) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.live.count(module)) return {};
    auto it = module->texts.find(id);
    return it == module->texts.end() ? std::string() : it->second;
}

cstring TextResourceToString(HINSTANCE module, int id) {
    return cstring(TextResourceToStdString(module, id));
}

bool ModuleQ(HINSTANCE module) {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.live.count(module) != 0;
}

} // namespace zel

namespace zel {

AutoLib::AutoLib(const char* path) {
    // Only an explicit path: a bare name would let the loader's search order pick the file.
    if (!path || !std::strchr(path, '/')) return;
    // NODELETE: unloading forgets the module, but its code stays mapped, so that an address handed
    // out (a function, a coverage table) never dangles.
    void* code = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!code) return;
    // RegisterModule takes the table lock itself and the mutex is not recursive, so the guard
    // below must come after this call.
    handle_ = RegisterModule(path);
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    handle_->code = code;
}

void AutoLib::Free() {
    if (!handle_) return;
    // The code handle is copied out first because UnregisterModule deletes the record. The inner
    // scope releases the lock before UnregisterModule takes it again.
    void* code = nullptr;
    {
        ModuleTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.live.count(handle_)) code = handle_->code;
    }
    UnregisterModule(handle_);
    // Cleared so that a second Free does nothing.
    handle_ = nullptr;
    if (code) dlclose(code);
}

// Asks the loader which file contains the address: one in lib/app/x.so gives lib/app, and a file
// name without a slash gives the empty text.
std::string ModuleFolderOf(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
    std::string file = info.dli_fname;
    size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

} // namespace zel

void* GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    void* code = nullptr;
    {
        ModuleTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.live.count(module)) code = module->code;
    }
    // A null code handle must not reach dlsym: on Linux it means RTLD_DEFAULT and would search the
    // whole program.
    return code ? dlsym(code, name) : nullptr;
}
