// Module handles, their file names and their text resources.

#include "platform/win/Modules.h"

#include <gtest/gtest.h>

#include <string>

namespace zel {
namespace {

TEST(ModuleHandles, FileNamesTextsAndDeadHandles) {
    HINSTANCE exe = GetModuleHandleA(nullptr);
    ASSERT_NE(exe, nullptr);
    EXPECT_EQ(GetModuleFileName(exe), kExeModuleFileName);
    HINSTANCE m = RegisterModule("/opt/mods/Edit.DLL");
    // The lookup uses the bare file name and ignores case.
    EXPECT_EQ(GetModuleHandleA("edit.dll"), m);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    SetTextResource(m, 200, "#define A 1\n");
    EXPECT_EQ(TextResourceToString(m, 200).str(), "#define A 1\n");
    EXPECT_TRUE(TextResourceToString(m, 201).EmptyQ());

    char buffer[8];
    // On a cut the result is the buffer's size, not the length copied: 7 characters and a
    // terminator fill the 8 bytes.
    EXPECT_EQ(GetModuleFileNameA(m, buffer, sizeof buffer), DWORD(sizeof buffer)); // cut
    EXPECT_EQ(std::string(buffer), "/opt/mo");
    char full[64];
    // When the path fits, the result is its length without the terminator.
    EXPECT_EQ(GetModuleFileNameA(m, full, sizeof full), DWORD(18));
    EXPECT_EQ(std::string(full), "/opt/mods/Edit.DLL");

    UnregisterModule(m);
    EXPECT_FALSE(ModuleQ(m));
    EXPECT_EQ(GetModuleFileNameA(m, full, sizeof full), DWORD(0));
    // The buffer still held the old path, so this shows that a dead handle clears it.
    EXPECT_EQ(full[0], 0);
    EXPECT_TRUE(TextResourceToString(m, 200).EmptyQ());
    // Setting a text on a dead module has to be harmless; there is no result to check.
    SetTextResource(m, 200, "ignored");
    UnregisterModule(exe); // the executable's module stays
    EXPECT_TRUE(ModuleQ(exe));
}

} // namespace
} // namespace zel
