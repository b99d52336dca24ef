// Fixture for cases that make files: each runs in a fresh temporary directory,
// since the suites run in parallel processes from one working directory.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/zem_test.h"

namespace zem::test {

class TempDirTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        home_ = std::filesystem::current_path();
        char name[] = "/tmp/zem-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        ZemTest::TearDown();
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }

    // Full path of a file in the case's directory.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path home_;
    std::filesystem::path dir_;
};

inline std::string file_text(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void make_file(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

}  // namespace zem::test
