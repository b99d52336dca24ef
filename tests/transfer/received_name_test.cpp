// Where received files go: only the last part of the name the peer sent,
// always a new file, never through a link, never outside the directory;
// written beside it under a temporary name until it has come whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "config/settings.h"
#include "support/temp_dir.h"
#include "transfer/received_file.h"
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
    // What could drive the terminal that shows the name, or make it read as
    // another: C1 as a byte and as a character, the bidi controls and the
    // invisible format characters.
    {"a\x9B" "2J", "a_2j"},
    {"a\xC2\x9B" "2J", "a_2j"},
    {"\xE2\x80\xAE" "txt.exe", "_txt.exe"},
    {"a\xE2\x81\xA6" "b\xE2\x81\xA9", "a_b_"},
    {"\xE2\x80\x8F" "x\xD8\x9C" "y\xE2\x80\x8E", "_x_y_"},
    {"zero\xE2\x80\x8B" "width\xEF\xBB\xBF", "zero_width_"},
    {"tag\xF3\xA0\x81\x81", "tag_"},
    // Malformed UTF-8, a '_' for each byte: Latin-1, a cut sequence, an
    // overlong '/', a surrogate.
    {"caf\xE9.txt", "caf_.txt"},
    {"x\xE2\x82", "x__"},
    {"\xC0\xAF" "etc", "__etc"},
    {"\xED\xA0\x80", "___"},
    {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
};

TEST(ReceivedName, LastComponentOnly)
{
    for (const NameCase& c : kNames)
        EXPECT_EQ(received_name(c.sent), c.name) << c.sent;
    EXPECT_EQ(received_name("[dir]x.y", "]"), "x.y");
}

class ReceivedFileTest : public TempDirTest {
protected:
    // Receives a file for the name and returns the name it was put in
    // place under, or "" when none could be made.
    std::string create(const std::string& name)
    {
        ReceivedFile received;
        if (!received_file_open(received, received_path(path("dl"), name), AtTarget::keep))
            return "";
        std::fputs("new", received.file);
        if (!received_file_commit(received))
            return "";
        return std::filesystem::path(received.target).filename().string();
    }
    // The names in the directory.
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path("dl")))
            out.insert(e.path().filename().string());
        return out;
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

// A name that leaves nothing gets the first fresh name nothing has, not even
// a dangling link.
TEST_F(ReceivedFileTest, NothingUsableTakesAFreshName)
{
    EXPECT_EQ(received_name_in(path("dl"), ".."), "received.1");
    make_file(path("dl/received.1"), "old");
    std::filesystem::create_symlink(path("nowhere"), path("dl/received.2"));
    for (const char* sent : {"..", "sub/", ""})
        EXPECT_EQ(received_name_in(path("dl"), sent), "received.3") << sent;
    EXPECT_EQ(received_name_in(path("dl"), "sub/A"), "a");
    EXPECT_EQ(create(received_name_in(path("dl"), "dir/")), "received.3");
    EXPECT_EQ(file_text(path("dl/received.1")), "old");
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
    ReceivedFile received;
    EXPECT_FALSE(received_file_open(received, path("dl") + "/", AtTarget::keep));
    EXPECT_FALSE(received_file_open(received, path("dl") + "/", AtTarget::replace));
    EXPECT_FALSE(received_file_open(received, path("missing") + "/a", AtTarget::keep));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(received.target, path("missing") + "/a");
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(received_path("", "a"), "a");
    EXPECT_EQ(received_path("dir/", "a"), "dir/a");
    EXPECT_EQ(received_path("my dir", "a"), "my dir/a");
}

// The temporary is a new file of its own: one left over, or a link under its
// name, is passed over and neither opened nor followed nor removed.
TEST_F(ReceivedFileTest, TemporaryBesideTheTargetIsAlwaysANewFile)
{
    make_file(path("dl/.a.txt.part"), "stale");
    make_file(path("outside"), "keep");
    std::filesystem::create_symlink(path("outside"), path("dl/.a.txt.1.part"));
    ReceivedFile received;
    ASSERT_TRUE(received_file_open(received, path("dl/a.txt"), AtTarget::keep));
    EXPECT_EQ(received.temporary, path("dl/.a.txt.2.part"));
    std::fputs("new", received.file);
    EXPECT_FALSE(std::filesystem::exists(path("dl/a.txt")));
    ASSERT_TRUE(received_file_commit(received));
    EXPECT_EQ(file_text(path("dl/a.txt")), "new");
    EXPECT_EQ(file_text(path("dl/.a.txt.part")), "stale");
    EXPECT_EQ(file_text(path("outside")), "keep");
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt", ".a.txt.part", ".a.txt.1.part"}));
}

// A file the user agreed to replace stays as it was, bytes, mode and times,
// until the new one is put in place; keep_partial keeps what came.
TEST_F(ReceivedFileTest, ReplacedOnlyByAFileThatCameWhole)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        settings.keep_partial = keep;
        std::filesystem::remove_all(path("dl"));
        std::filesystem::create_directory(path("dl"));
        make_file(path("dl/a.txt"), "old");
        chmod(path("dl/a.txt").c_str(), 0600);
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        utimensat(AT_FDCWD, path("dl/a.txt").c_str(), times, 0);
        ReceivedFile received;
        ASSERT_TRUE(received_file_open(received, path("dl/a.txt"), AtTarget::replace));
        std::fputs("partial", received.file);
        received_file_abandon(received);
        struct stat st {};
        ASSERT_EQ(stat(path("dl/a.txt").c_str(), &st), 0);
        EXPECT_EQ(file_text(path("dl/a.txt")), "old");
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_mtime, 1000000000);
        if (keep) {
            EXPECT_EQ(names(), (std::set<std::string>{"a.txt", ".a.txt.part"}));
            EXPECT_EQ(file_text(path("dl/.a.txt.part")), "partial");
        } else {
            EXPECT_EQ(names(), std::set<std::string>{"a.txt"});
        }
        ASSERT_TRUE(received_file_open(received, path("dl/a.txt"), AtTarget::replace));
        std::fputs("whole", received.file);
        ASSERT_TRUE(received_file_commit(received));
        EXPECT_EQ(file_text(path("dl/a.txt")), "whole");
        EXPECT_EQ(names().count("a.txt"), 1u);
        EXPECT_EQ(names().size(), keep ? 2u : 1u);
    }
}

}  // namespace
}  // namespace zem::test
