// Where received files go and where the file selector opens, with HOME and
// the desktop's folders pointed at a temporary directory.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "transfer/download_dir.h"

namespace zem::test {
namespace {

// Sets or clears an environment variable for one case and puts it back.
class ScopedEnv {
public:
    // Keeps the name as a pointer, so the name must outlive the object; the value is needed only
    // during the call, because setenv copies it.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied at once, since the setenv below may make the pointer from getenv
        // invalid. An unset variable leaves old_ empty, which the destructor tells apart from one
        // set to an empty string.
        if (const char* old = getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps over a later value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

using DownloadDirTest = TempDirTest;

TEST_F(DownloadDirTest, DownloadDirElseTheDesktopsFolderElseDownloadsElseHere)
{
    const std::string home = path("home");
    std::filesystem::create_directories(home + "/Fetched");
    std::filesystem::create_directories(path("elsewhere/config"));
    std::filesystem::create_directories(path("abs folder"));
    // Each row sets up one more or one less source of a folder. Where a row names several, the
    // expected value shows which wins: /srv/in beats both Fetched and Downloads in the first.
    const struct {
        const char* what;
        const char* download_dir;  // null: not set
        const char* xdg_config_home;  // under the case's directory; null: not set
        std::string user_dirs;  // the user-dirs.dirs there; empty: none
        bool downloads_exists;
        std::optional<std::string> expected;
    } cases[] = {
        {"DOWNLOAD_DIR first", "/srv/in", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", true, "/srv/in"},
        {"DOWNLOAD_DIR empty is not set", "", nullptr, "", true, home + "/Downloads"},
        {"the desktop's folder", nullptr, nullptr, "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", true,
         home + "/Fetched"},
        {"under XDG_CONFIG_HOME", nullptr, "elsewhere/config", "XDG_DOWNLOAD_DIR=\"" + path("abs folder") + "\"\n",
         false, path("abs folder")},
        {"a folder that is not there", nullptr, nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/Gone\"\n", true,
         home + "/Downloads"},
        {"the home folder itself is none", nullptr, nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", false, std::nullopt},
        {"nothing: here", nullptr, nullptr, "", false, std::nullopt},
    };
    const ScopedEnv home_env("HOME", home.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv download("DOWNLOAD_DIR", c.download_dir);
        const std::string config = c.xdg_config_home ? path(c.xdg_config_home) : home + "/.config";
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg_config_home ? config.c_str() : nullptr);
        // The rows share one directory tree, so both places that can hold user-dirs.dirs are
        // emptied first; a row without one would otherwise read the previous row's.
        std::filesystem::remove_all(home + "/.config");
        std::filesystem::remove(path("elsewhere/config/user-dirs.dirs"));
        if (!c.user_dirs.empty()) {
            std::filesystem::create_directories(config);
            make_file(config + "/user-dirs.dirs", c.user_dirs);
        }
        // Deletes only an empty directory, which is enough because nothing is put into Downloads
        // here.
        std::filesystem::remove(home + "/Downloads");
        if (c.downloads_exists)
            std::filesystem::create_directory(home + "/Downloads");
        EXPECT_EQ(download_directory(), c.expected);
    }
}

TEST_F(DownloadDirTest, HomeFolderElseHere)
{
    {
        // The inner scope ends this override before the next one starts, so each restores the
        // value it found.
        const ScopedEnv home("HOME", path("").c_str());
        EXPECT_EQ(home_directory(), path(""));
    }
    // A HOME that names no existing directory falls back to the current one.
    const ScopedEnv home("HOME", path("missing").c_str());
    EXPECT_EQ(home_directory(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace zem::test
