#pragma once
// TempFolder: a fixture whose test gets a fresh folder of its own under the system's temporary
// folder, removed with everything in it when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace zel::test {

class TempFolder : public testing::Test {
protected:
    void SetUp() override {
        // Random, not the test's name: parallel runs of one test never share a folder.
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("orv-tools-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes `text` byte for byte as the file `name` in the folder; answers the file's path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    std::filesystem::path dir_;
};

} // namespace zel::test
