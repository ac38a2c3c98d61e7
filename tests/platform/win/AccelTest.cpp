// Accelerator tables: creation, copies of counts and entries, destruction.

#include "platform/win/Accel.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(AcceleratorTables, CopyCountsAndEntries) {
    ACCEL entries[] = {{FVIRTKEY, 'A', 40001}, {BYTE(FVIRTKEY | FCONTROL), 'B', 40002}};
    // An empty table is refused with a null handle.
    EXPECT_EQ(CreateAcceleratorTableA(entries, 0), nullptr);
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    // With no output buffer the call answers the number of entries.
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 2);
    ACCEL out[2] = {};
    EXPECT_EQ(CopyAcceleratorTableA(table, out, 1), 1);
    // Only one entry fitted, so the second must still hold its initial zeros.
    EXPECT_EQ(out[0].cmd, 40001);
    EXPECT_EQ(out[1].cmd, 0);
    // Room for more than the table holds: the result is the real count, 2.
    EXPECT_EQ(CopyAcceleratorTableA(table, out, 5), 2);
    EXPECT_EQ(out[1].fVirt, BYTE(FVIRTKEY | FCONTROL));
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 0);
}

} // namespace
} // namespace zel
