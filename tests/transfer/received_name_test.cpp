// Where received files go: only the last part of the name the peer sent,
// always a new file, never through a link, never outside the directory.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "transfer/received_name.h"

namespace zem::test {
namespace {

struct NameCase {
    const char* sent;
    const char* name;
};

const NameCase kNames[] = {
    {"file.txt", "file.txt"},
    {"../x", "x"},
    {"/etc/passwd", "passwd"},
    {"C:\\DIR\\X.BAT", "x.bat"},
    {"..\\x.bat", "x.bat"},
    {"host:Report.Final.TXT", "report.final.txt"},
    {"verylongname.text", "verylongname.text"},
    {"Gr\xC3\x9C\xC3\x9F" "E.TXT", "gr\xC3\x9C\xC3\x9F" "e.txt"},
    {"a\x01" "b\x7F", "a_b_"},
    {"with space", "with space"},
    {".", ""},
    {"..", ""},
    {"", ""},
    {"dir/", ""},
    {"a/..", ""},
};

TEST(ReceivedName, LastComponentOnly)
{
    for (const NameCase& c : kNames)
        EXPECT_EQ(received_name(c.sent), c.name) << c.sent;
    EXPECT_EQ(received_name("[dir]x.y", "]"), "x.y");
}

class ReceivedFileTest : public TempDirTest {
protected:
    // Creates the received file and returns its name in the directory, or
    // "" when none could be made.
    std::string create(const std::string& name)
    {
        std::string made;
        std::FILE* f = create_received_file(path("dl"), name, made);
        if (!f)
            return "";
        std::fputs("new", f);
        std::fclose(f);
        return std::filesystem::path(made).filename().string();
    }
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directory(path("dl"));
    }
};

TEST_F(ReceivedFileTest, CollisionsGetTheNextCandidate)
{
    EXPECT_EQ(create("a.txt"), "a.txt");
    EXPECT_EQ(create("a.txt"), "0.txt");
    EXPECT_EQ(create("a.txt"), "1.txt");
    EXPECT_EQ(create("noext"), "noext");
    EXPECT_EQ(create("noext"), "noex0");
    EXPECT_EQ(create("archive.tar.gz"), "archive.tar.gz");
    EXPECT_EQ(create("archive.tar.gz"), "archive.ta0.gz");
    EXPECT_EQ(create(".profile"), ".profile");
    EXPECT_EQ(create(".profile"), ".profil0");
    // A UTF-8 character is replaced whole.
    EXPECT_EQ(create("caf\xC3\xA9.txt"), "caf\xC3\xA9.txt");
    EXPECT_EQ(create("caf\xC3\xA9.txt"), "caf0.txt");
    EXPECT_EQ(file_text(path("dl/a.txt")), "new");
}

TEST_F(ReceivedFileTest, NeverThroughALink)
{
    make_file(path("outside"), "keep");
    std::filesystem::create_symlink(path("outside"), path("dl/a.txt"));
    std::filesystem::create_symlink(path("nowhere"), path("dl/0.txt"));
    EXPECT_EQ(create("a.txt"), "1.txt");
    EXPECT_EQ(file_text(path("outside")), "keep");
    EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
}

TEST_F(ReceivedFileTest, NeverAnExistingFile)
{
    for (char c = '0'; c <= '~'; ++c)
        make_file(path(std::string("dl/") + c), "old");
    make_file(path("dl/x"), "old");
    EXPECT_EQ(create("x"), "");
    for (char c = '0'; c <= '~'; ++c)
        EXPECT_EQ(file_text(path(std::string("dl/") + c)), "old");
    EXPECT_EQ(file_text(path("dl/x")), "old");
}

TEST_F(ReceivedFileTest, UnusableNameOrDirectory)
{
    std::string made;
    EXPECT_EQ(create_received_file(path("dl"), "", made), nullptr);
    EXPECT_EQ(create_received_file(path("missing"), "a", made), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(made, path("missing") + "/a");
    EXPECT_EQ(received_path("", "a"), "a");
    EXPECT_EQ(received_path("dir/", "a"), "dir/a");
    EXPECT_EQ(received_path("my dir", "a"), "my dir/a");
}

}  // namespace
}  // namespace zem::test
