#pragma once
// `KstWriterDll`: the writer module (KstWriter), loaded at run time for the life of the object, and
// its ten factory functions. The library calls only the wavelet coder pair; the others are
// resolved for the code that owns the loader.
//
// The module is opened by an explicit path only: the one the setting ORV_KSTWRITER names (an
// environment variable), else the file KstWriter.so in the folder of orvlib; never a bare name
// searched on the library path. When it cannot be loaded the object is made with a null handle and
// ten null entry points. A module that lacks one of the names makes the constructor throw ErrorX
// "Cannot find function <name>" (the names after it are not resolved; the module is unloaded).

#include "platform/core/CString.h"
#include "platform/win/Modules.h"
#include "platform/writer/WVCoder.h"

namespace zel {

// The environment variable that names the writer module's file.
inline constexpr const char* kKstWriterSetting = "ORV_KSTWRITER";
inline constexpr const char* kKstWriterFileName = "KstWriter.so";

class KstWriterDll {
public:
    using Factory = void* (*)(void*);

    KstWriterDll();
    KstWriterDll(const KstWriterDll&) = delete;
    KstWriterDll& operator=(const KstWriterDll&) = delete;

    // The module handle, null when the module is not loaded.
    HINSTANCE GetHInstance() const { return lib_.GetHInstance(); }
    // The path the module is looked for at (the setting, else beside orvlib).
    static cstring ModulePath();

    AutoLib lib_;
    Factory CreateKstWriter = nullptr;
    Factory CreateJpegWriter = nullptr;
    Factory CreateMeshWriter = nullptr;
    Factory CreateSceneBBoxWriter = nullptr;
    Factory CreateWaveletWriter = nullptr;
    Factory CreateMaterialWriter = nullptr;
    WVCoderFactory CreateWVCompressor = nullptr;
    WVCoderFactory CreateWVDecompressor = nullptr;
    Factory CreateDataWriter = nullptr;
    Factory CreateDirectoryWriter = nullptr;
};

} // namespace zel
