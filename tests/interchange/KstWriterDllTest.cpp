// The writer-module loader against the full module, a build lacking CreateSceneBBoxWriter and no
// module at all; modules are opened by explicit path only.

#include <gtest/gtest.h>

#include <string>

#include "interchange/KstWriterDll.h"
#include "platform/core/ErrorX.h"
#include "tests/support/ScopedSettings.h"

namespace zel {
namespace {

// Loads the writer module under different settings and checks its handle and its ten entry points.
// Entries lines the differently typed function pointers up as plain addresses, so that loops can
// test them by index. The setting is put in place before the loader is built, because the
// constructor already opens the module and looks the names up. An absent module leaves everything
// null, while a module lacking a name throws.
void* Entries(const KstWriterDll& w, int i) {
    void* all[10] = {
        reinterpret_cast<void*>(w.CreateKstWriter),     reinterpret_cast<void*>(w.CreateJpegWriter),
        reinterpret_cast<void*>(w.CreateMeshWriter),    reinterpret_cast<void*>(w.CreateSceneBBoxWriter),
        reinterpret_cast<void*>(w.CreateWaveletWriter), reinterpret_cast<void*>(w.CreateMaterialWriter),
        reinterpret_cast<void*>(w.CreateWVCompressor),  reinterpret_cast<void*>(w.CreateWVDecompressor),
        reinterpret_cast<void*>(w.CreateDataWriter),    reinterpret_cast<void*>(w.CreateDirectoryWriter)};
    return all[i];
}

TEST(KstWriterDll, FullModuleBesideTheLibraryResolvesAllTen) {
    ScopedEnv env(kKstWriterSetting, nullptr);
    KstWriterDll w;
    ASSERT_NE(w.GetHInstance(), nullptr) << KstWriterDll::ModulePath().str();
    for (int i = 0; i < 10; i++)
        EXPECT_NE(Entries(w, i), nullptr) << i;
    // The eight writers other than the coder pair answer null.
    KstWriterDll::Factory plain[8] = {w.CreateKstWriter,       w.CreateJpegWriter,     w.CreateMeshWriter,
                                      w.CreateSceneBBoxWriter, w.CreateWaveletWriter,  w.CreateMaterialWriter,
                                      w.CreateDataWriter,      w.CreateDirectoryWriter};
    // Null is an accepted argument for these eight, and so is a null answer for their callers.
    for (auto f : plain)
        EXPECT_EQ(f(nullptr), nullptr);
    WVCoder* coder = nullptr;
    // The coder comes back through the pointer argument, not as the function's result.
    w.CreateWVCompressor(&coder);
    ASSERT_NE(coder, nullptr);
    ASSERT_NE(coder->table->Release, nullptr);
    // Released through its own table and while w is still alive, since the code behind the table
    // belongs to the module.
    coder->table->Release(coder);
}

TEST(KstWriterDll, ModuleLackingBBoxWriterThrowsAfterThreeNames) {
    ScopedEnv env(kKstWriterSetting, ORV_WRITER_WITHOUT_BBOX_PATH);
    try {
        // The exception leaves the constructor, so no half-filled loader ever exists.
        KstWriterDll w;
        FAIL() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_EQ(e.GetMessage().str(), "Cannot find function CreateSceneBBoxWriter");
    }
}

TEST(KstWriterDll, NoModuleGivesNullHandleAndTenNulls) {
    // A missing module is no error. Callers have to test the handle or an entry before they use
    // it.
    ScopedEnv env(kKstWriterSetting, "/nonexistent/folder/KstWriter.so");
    KstWriterDll w;
    EXPECT_EQ(w.GetHInstance(), nullptr);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(Entries(w, i), nullptr) << i;
}

TEST(KstWriterDll, BareNameIsNeverSearched) {
    // A name without a folder that the system loader would find on its own search path.
    ScopedEnv env(kKstWriterSetting, "libc.so.6");
    KstWriterDll w;
    EXPECT_EQ(w.GetHInstance(), nullptr);
    // The library wrapper follows the same rule as the loader: a name without a folder opens
    // nothing.
    AutoLib lib("libc.so.6");
    EXPECT_EQ(lib.GetHInstance(), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "CreateKstWriter"), nullptr);
}

TEST(KstWriterDll, AutoLibUnloadsAndForgetsTheHandle) {
    AutoLib lib(KstWriterDll::ModulePath().c_str());
    // A copy of the handle is kept, because Free resets the one in lib. The last check shows that
    // looking a name up through this old copy answers null.
    HINSTANCE h = lib.GetHInstance();
    ASSERT_NE(h, nullptr);
    EXPECT_NE(GetProcAddress(h, "CreateWVDecompressor"), nullptr);
    EXPECT_EQ(GetProcAddress(h, "NoSuchName"), nullptr);
    lib.Free();
    EXPECT_EQ(lib.GetHInstance(), nullptr);
    EXPECT_EQ(GetProcAddress(h, "CreateWVDecompressor"), nullptr);
}

} // namespace
} // namespace zel
