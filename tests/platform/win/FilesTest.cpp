// Copies, folders and deletion, with the last error each failure leaves.

#include "platform/win/Files.h"
#include "platform/core/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace zel {
namespace {

using WinFiles = test::TempFolderTest;

TEST_F(WinFiles, CopyAndCreateDirectoryReportFailures) {
    folder_.Write("model.obj", "v 0 0 0\n");
    // The last argument is fail-if-exists: TRUE protects an existing target, FALSE overwrites it.
    EXPECT_EQ(CopyFileA(folder_.In("model.obj").c_str(), folder_.In("copy.obj").c_str(), TRUE), TRUE);
    EXPECT_EQ(CopyFileA(folder_.In("model.obj").c_str(), folder_.In("copy.obj").c_str(), TRUE), FALSE);
    // The last error is read straight after the failing call, because a later call may replace it.
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(errstr().EmptyQ());
    EXPECT_EQ(CopyFileA(folder_.In("model.obj").c_str(), folder_.In("copy.obj").c_str(), FALSE), TRUE);
    EXPECT_EQ(CopyFileA(folder_.In("absent.obj").c_str(), folder_.In("x.obj").c_str(), FALSE), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(CreateDirectoryA(folder_.In("backups").c_str(), nullptr), TRUE);
    // Creating a folder that is already there is a failure with its own error code, not a quiet
    // success.
    EXPECT_EQ(CreateDirectoryA(folder_.In("backups").c_str(), nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    folder_.Write("blocker", "x"); // a file where a folder's parent should be: fails even for root
    EXPECT_EQ(CreateDirectoryA(folder_.In("blocker/inner").c_str(), nullptr), FALSE);
    // The exact code is left open here; the failure only has to set some error.
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(DeleteFileA(folder_.In("copy.obj").c_str()), TRUE);
    EXPECT_FALSE(FileExistsQ(folder_.In("copy.obj")));
    // DeleteFileA works on files only, so the folder is refused.
    EXPECT_EQ(DeleteFileA(folder_.In("backups").c_str()), FALSE);
}

} // namespace
} // namespace zel
