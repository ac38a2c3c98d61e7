// The stand-ins the command framework calls: module handles and their text resources, accelerator
// tables, whole-text files and the mouse-handler base.

#include "platform/win/Modules.h"
#include "platform/core/parse/TextFile.h"
#include "platform/renderers/MouseHandler.h"
#include "platform/win/Accel.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zel {
namespace {

TEST(ModuleHandles, FileNamesTextsAndDeadHandles) {
    HINSTANCE exe = GetModuleHandleA(nullptr);
    ASSERT_NE(exe, nullptr);
    EXPECT_EQ(GetModuleFileName(exe), kExeModuleFileName);
    HINSTANCE m = RegisterModule("/opt/mods/Edit.DLL");
    EXPECT_EQ(GetModuleHandleA("edit.dll"), m);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    SetTextResource(m, 200, "#define A 1\n");
    EXPECT_EQ(TextResourceToString(m, 200).str(), "#define A 1\n");
    EXPECT_TRUE(TextResourceToString(m, 201).EmptyQ());

    char buffer[8];
    EXPECT_EQ(GetModuleFileNameA(m, buffer, sizeof buffer), DWORD(sizeof buffer)); // cut
    EXPECT_EQ(std::string(buffer), "/opt/mo");
    char full[64];
    EXPECT_EQ(GetModuleFileNameA(m, full, sizeof full), DWORD(18));
    EXPECT_EQ(std::string(full), "/opt/mods/Edit.DLL");

    UnregisterModule(m);
    EXPECT_FALSE(ModuleQ(m));
    EXPECT_EQ(GetModuleFileNameA(m, full, sizeof full), DWORD(0));
    EXPECT_EQ(full[0], 0);
    EXPECT_TRUE(TextResourceToString(m, 200).EmptyQ());
    SetTextResource(m, 200, "ignored");
    UnregisterModule(exe); // the executable's module stays
    EXPECT_TRUE(ModuleQ(exe));
}

TEST(AcceleratorTables, CopyCountsAndEntries) {
    ACCEL entries[] = {{FVIRTKEY, 'A', 40001}, {BYTE(FVIRTKEY | FCONTROL), 'B', 40002}};
    EXPECT_EQ(CreateAcceleratorTableA(entries, 0), nullptr);
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 2);
    ACCEL out[2] = {};
    EXPECT_EQ(CopyAcceleratorTableA(table, out, 1), 1);
    EXPECT_EQ(out[0].cmd, 40001);
    EXPECT_EQ(out[1].cmd, 0);
    EXPECT_EQ(CopyAcceleratorTableA(table, out, 5), 2);
    EXPECT_EQ(out[1].fVirt, BYTE(FVIRTKEY | FCONTROL));
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 0);
}

using TextFiles = test::TempFolderTest;

TEST_F(TextFiles, WritesBytesAndReportsFailure) {
    const std::filesystem::path& dir = folder_.Dir();
    auto path = dir / "a.txt";
    std::string text("line\r\nnext\0zero", 15);
    EXPECT_TRUE(StringToFile(path.c_str(), strptr(text.data(), text.size())));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), text);
    EXPECT_FALSE(StringToFile((dir / "missing" / "a.txt").c_str(), "x"));
    EXPECT_FALSE(StringToFile("", "x"));
    EXPECT_FALSE(StringToFile(nullptr, "x"));
}

struct RecordingHost final : VirtMouseHandlerHost {
    VirtMouseHandler* gone = nullptr;
    void HandlerGone(VirtMouseHandler* handler) override { gone = handler; }
};

TEST(MouseHandlers, DefaultsDoNothingAndTheHostHearsOfTheEnd) {
    RecordingHost host;
    VirtMouseHandler* seen = nullptr;
    {
        VirtMouseHandler handler;
        seen = &handler;
        EXPECT_FALSE(handler.WantsDoubleClickQ());
        EXPECT_FALSE(handler.CapturesMouseQ());
        EXPECT_FALSE(handler.WantsKeysQ());
        handler.MouseDown(IPoint(1, 2));
        handler.MouseDrag(IPoint(1, 2), IPoint(2, 3), IPoint(3, 4));
        handler.SetMouseHandlerHost(&host);
        EXPECT_EQ(handler.GetMouseHandlerHost(), &host);
    }
    EXPECT_EQ(host.gone, seen);
    host.gone = nullptr;
    {
        VirtMouseHandler handler;
        handler.SetMouseHandlerHost(&host);
        handler.SetMouseHandlerHost(nullptr);
    }
    EXPECT_EQ(host.gone, nullptr);
}

} // namespace
} // namespace zel
