/*
 * Loads the writer module from an explicit path and resolves its ten factory functions by name.
 * PathFor picks the path for both ModulePath and the constructor. The constructor collects the
 * addresses in a local array first and sets the members only once every name is found.
 */
#include "interchange/KstWriterDll.h"

#include "platform/core/ErrorX.h"

#include <cstdlib>
#include <string>

namespace zel {

namespace {

constexpr int kEntryCount = 10;
constexpr int kPlainBeforeCoders = 6; // the first six names come before the coder pair
// The entry points in resolution order, each by its exact name.
constexpr const char* kEntryNames[kEntryCount] = {
    "CreateKstWriter",     "CreateJpegWriter",      "CreateMeshWriter",   "CreateSceneBBoxWriter",
    "CreateWaveletWriter", "CreateMaterialWriter",  "CreateWVCompressor", "CreateWVDecompressor",
    "CreateDataWriter",    "CreateDirectoryWriter",
};

std::string PathFor() {
    // A setting that is present but empty counts as not set.
    if (const char* set = std::getenv(kKstWriterSetting); set && *set) return set;
    // The address of a function in this library tells ModuleFolderOf which module's folder is
    // wanted.
    std::string folder = ModuleFolderOf(reinterpret_cast<const void*>(&KstWriterDll::ModulePath));
    return folder.empty() ? std::string() : folder + "/" + kKstWriterFileName;
}

} // namespace

cstring KstWriterDll::ModulePath() {
    return cstring(PathFor());
}

KstWriterDll::KstWriterDll() : lib_(PathFor().c_str()) {
    HINSTANCE h = lib_.GetHInstance();
    if (!h) return;
    void* slots[kEntryCount] = {};
    for (int i = 0; i < kEntryCount; i++) {
        slots[i] = GetProcAddress(h, kEntryNames[i]);
        if (!slots[i]) {
            lib_.Free();
            cstring msg("Cannot find function ");
            msg << kEntryNames[i];
            throw ErrorX(msg);
        }
    }
    // The order must match the first six of kEntryNames: plain[3] takes slot 3,
    // CreateSceneBBoxWriter.
    Factory* plain[] = {&CreateKstWriter,       &CreateJpegWriter,    &CreateMeshWriter,
                        &CreateSceneBBoxWriter, &CreateWaveletWriter, &CreateMaterialWriter};
    for (int i = 0; i < kPlainBeforeCoders; i++)
        *plain[i] = reinterpret_cast<Factory>(slots[i]);
    CreateWVCompressor = reinterpret_cast<WVCoderFactory>(slots[6]);
    CreateWVDecompressor = reinterpret_cast<WVCoderFactory>(slots[7]);
    CreateDataWriter = reinterpret_cast<Factory>(slots[8]);
    CreateDirectoryWriter = reinterpret_cast<Factory>(slots[9]);
}

} // namespace zel
