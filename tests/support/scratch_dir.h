// A fresh temporary directory that is the current one and the home folder
// while it lives (no user's desktop folders or settings come in), for cases
// that make files: the suites run in parallel processes from one working
// directory. Needs no window-system backend.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace zem::test {

class ScratchDir {
public:
    ScratchDir() : home_(std::filesystem::current_path())
    {
        char name[] = "/tmp/zem-test-XXXXXX";
        if (!mkdtemp(name))
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        dir_ = name;
        std::filesystem::current_path(dir_);
        keep("HOME", old_home_);
        keep("XDG_CONFIG_HOME", old_config_);
        setenv("HOME", name, 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~ScratchDir()
    {
        put_back("HOME", old_home_);
        put_back("XDG_CONFIG_HOME", old_config_);
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string dir() const { return dir_.string(); }
    // Full path of a file in the directory.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    static void keep(const char* name, std::optional<std::string>& old)
    {
        if (const char* value = getenv(name))
            old = value;
    }
    static void put_back(const char* name, const std::optional<std::string>& old)
    {
        if (old)
            setenv(name, old->c_str(), 1);
        else
            unsetenv(name);
    }

    std::filesystem::path home_;
    std::filesystem::path dir_;
    std::optional<std::string> old_home_;
    std::optional<std::string> old_config_;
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
