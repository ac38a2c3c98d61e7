// Whole-text files: bytes written as they are, failures reported.

#include "platform/core/parse/TextFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zel {
namespace {

using TextFiles = test::TempFolderTest;

// The text mixes a \r\n pair with a zero byte, so a writer that translated line ends or stopped at
// the first zero would fail.
TEST_F(TextFiles, WritesBytesAndReportsFailure) {
    const std::filesystem::path& dir = folder_.Dir();
    auto path = dir / "a.txt";
    // The explicit length keeps the zero byte inside: 4 + 2 + 4 + 1 + 4 = 15.
    std::string text("line\r\nnext\0zero", 15);
    EXPECT_TRUE(StringToFile(path.c_str(), strptr(text.data(), text.size())));
    // Binary mode, or Windows would turn \r\n into \n on reading.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), text);
    EXPECT_FALSE(StringToFile((dir / "missing" / "a.txt").c_str(), "x"));
    EXPECT_FALSE(StringToFile("", "x"));
    EXPECT_FALSE(StringToFile(nullptr, "x"));
}

} // namespace
} // namespace zel
