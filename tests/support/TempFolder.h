#pragma once
// TempFolder: a fresh folder of its own under the system's temporary folder, made with the object and
// removed with everything in it when the object goes. A fixture holds one as a member (`folder_`), or
// derives from TempFolderTest; each test then gets its own folder, also when tests run in parallel.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace zel::test {

class TempFolder {
public:
    // Makes the folder (mkdtemp: a new name, never one that exists); throws std::system_error if it
    // cannot be made.
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        dir_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder itself.
    const std::filesystem::path& Dir() const { return dir_; }
    // The path of `name` inside the folder (nothing is made).
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    // Writes `text` byte for byte as the file `name` in the folder; answers the file's path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::string path = In(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    std::filesystem::path dir_;
};

// A fixture whose every test has a folder of its own.
class TempFolderTest : public testing::Test {
protected:
    TempFolder folder_;
};

} // namespace zel::test
