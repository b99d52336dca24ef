// The file selector driven as a user drives it: browsing, the mask, choosing
// files and the list file its Ok writes.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"
#include "transfer/file_selector.h"

namespace zem::test {
namespace {

// The ids of the dialog's controls, by which the helpers below find them in the headless dialog.
constexpr int kDirectory = 2001, kMask = 2003, kDirectories = 2004, kFiles = 2005, kAdd = 2006, kView = 2007,
              kChosen = 2008;

using Names = std::vector<std::string>;

// Runs the selector inside a nested dialog call: select installs a callback that plays the user,
// and the helpers post that user's actions and pump messages until the dialog has answered. A
// callback has to end the dialog with Ok or Cancel, since select returns the dialog's result.
class FileSelectorTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so here_ is the directory it leaves current; expected paths
        // are built from it.
        TempDirTest::SetUp();
        here_ = std::filesystem::current_path().string();
        owner_ = create_test_window();
    }

    // Opens the selector and lets the user act once it shows; its result.
    int select(const std::function<void(Hwnd)>& user)
    {
        // The callback is held by reference, so it is good only while select runs. Each call to
        // select installs its own.
        headless_ws.dialog_responder = [&user](HeadlessDialog& d) { user(d.window); };
        return ws_dlg_box(owner_, kFileSelectorDialog, FILSEL);
    }
    // The dialog answers what the user did so far.
    static void settle()
    {
        // A handled message may post others, so this goes on until the queue is empty.
        while (pump_messages()) {
        }
    }
    // The pointer is dereferenced unchecked: the dialog must be open and must have a control with
    // this id.
    static const HeadlessControl& control(Hwnd d, int id) { return *headless_control(d, id); }
    static Names items(Hwnd d, int id) { return control(d, id).items; }
    static std::string text(Hwnd d, int id) { return control(d, id).text; }
    static bool enabled(Hwnd d, int id) { return control(d, id).enabled; }
    static int focus(Hwnd d) { return headless_dialog(d)->focus; }
    // Selects the item with this text; with `enter` it is double-clicked.
    static void pick(Hwnd d, int id, const std::string& item, bool enter = false)
    {
        // The position comes from the list as it is now, since adding, taking back or viewing
        // changes the items. The text must match exactly, including case.
        const Names list = items(d, id);
        const auto at = std::find(list.begin(), list.end(), item);
        // A missing item ends only pick, not the caller: view and add would still click their
        // button, so later failures may follow from this one.
        ASSERT_NE(at, list.end()) << item;
        headless_select(d, id, int(at - list.begin()), enter);
        settle();
    }
    // The selection must be settled before the click, because View is disabled until a directory
    // is selected.
    static void view(Hwnd d, const std::string& directory)
    {
        pick(d, kDirectories, directory);
        headless_click(d, kView);
        settle();
    }
    static void add(Hwnd d, const std::string& file)
    {
        pick(d, kFiles, file);
        headless_click(d, kAdd);
        settle();
    }
    // The list files Ok left here.
    static Names list_files()
    {
        Names out;
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (const std::string name = e.path().filename().string(); name.starts_with("FL"))
                out.push_back(name);
        // Directory iteration has no set order, so the names are sorted to compare with a fixed
        // list.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string here_;
    Hwnd owner_ = kNoWindow;
};

TEST_F(FileSelectorTest, OpensOnTheCurrentDirectoryWithEveryFile)
{
    // The names cover mixed case, a leading dot, no extension, a space, UTF-8 and a line feed;
    // only the last is expected to be missing from the list.
    for (const char* name : {"b.txt", "A.DAT", ".hidden", "noext", "my file \xc3\xa4.txt", "line\nend"})
        make_file(name, "x");
    for (const char* name : {"Sub", "another dir"})
        std::filesystem::create_directory(name);
    // Links are listed by what they lead to: this one among the directories, the next among the
    // files.
    std::filesystem::create_directory_symlink("Sub", "link to sub");
    std::filesystem::create_symlink("b.txt", "link to b");
    ASSERT_EQ(mkfifo("a pipe", 0600), 0);
    const int result = select([this](Hwnd d) {
        EXPECT_EQ(text(d, kDirectory), here_);
        EXPECT_EQ(text(d, kMask), "*.*");
        EXPECT_EQ(control(d, kMask).limit, 12);
        // The two dot entries come first and the rest sort without regard to case, so "Sub"
        // follows "link to sub"; by bytes the capital would come first.
        EXPECT_EQ(items(d, kDirectories), (Names{".", "..", "another dir", "link to sub", "Sub"}));
        // Only regular files: a pipe would hold the sender; a name with a
        // line end cannot go on the list.
        EXPECT_EQ(items(d, kFiles), (Names{".hidden", "A.DAT", "b.txt", "link to b", "my file \xc3\xa4.txt", "noext"}));
        EXPECT_TRUE(items(d, kChosen).empty());
        // Nothing is selected or chosen yet, so there is nothing for these buttons to act on.
        for (int id : {kAdd, kView, DID_OK})
            EXPECT_FALSE(enabled(d, id)) << id;
        EXPECT_EQ(focus(d), kDirectories);
        headless_click(d, DID_CANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(list_files().empty());
}

// The folder where files were last chosen, kept in the settings (and so
// in the configuration Save as writes), else the home folder.
TEST_F(FileSelectorTest, OpensWhereFilesWereLastChosenElseInTheHomeFolder)
{
    std::filesystem::create_directories("home/docs");
    make_file("home/docs/a.txt", "x");
    setenv("HOME", (here_ + "/home").c_str(), 1);
    const auto shown_first = [this] {
        std::string shown;
        select([&shown](Hwnd d) {
            shown = text(d, kDirectory);
            headless_click(d, DID_CANCEL);
        });
        return shown;
    };
    // No folder has been remembered at this point, so HOME decides. Leaving by Cancel must not
    // remember one either.
    EXPECT_EQ(shown_first(), here_ + "/home");
    // Ok returns 1 and stores the directory on view, which is docs here because the user went
    // there before adding.
    EXPECT_EQ(select([](Hwnd d) {
                  view(d, "docs");
                  add(d, "a.txt");
                  headless_click(d, DID_OK);
              }),
              1);
    EXPECT_EQ(std::string(settings.filedir), here_ + "/home/docs");
    EXPECT_EQ(shown_first(), here_ + "/home/docs");
    // The remembered folder is still in the settings but no longer exists, so the selector falls
    // back to HOME.
    std::filesystem::remove_all("home/docs");
    EXPECT_EQ(shown_first(), here_ + "/home");
}

TEST_F(FileSelectorTest, TheMaskTakesEffectOnTheNextView)
{
    // "*.*" takes names without a dot too, and letters match in either case. A "?" stands for one
    // character, not one byte: "?.TXT" matches the name whose first letter is the two bytes C3 A4.
    // The last mask matches nothing, which leaves the list empty.
    const struct {
        const char* mask;
        Names files;
    } cases[] = {
        {"*.*", {".hidden", "a.txt", "B.TXT", "noext", "report1.text", "\xc3\xa4.txt"}},
        {"*", {".hidden", "a.txt", "B.TXT", "noext", "report1.text", "\xc3\xa4.txt"}},
        {"*.txt", {"a.txt", "B.TXT", "\xc3\xa4.txt"}},
        {"?.TXT", {"a.txt", "B.TXT", "\xc3\xa4.txt"}},
        {"*.t?t", {"a.txt", "B.TXT", "\xc3\xa4.txt"}},
        {"report?.text", {"report1.text"}},
        {"*o*", {"noext", "report1.text"}},
        {".*", {".hidden"}},
        {"x*", {}},
    };
    for (const char* name : {"a.txt", "B.TXT", "noext", "report1.text", "\xc3\xa4.txt", ".hidden"})
        make_file(name, "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        select([&c](Hwnd d) {
            headless_type(d, kMask, c.mask);
            settle();
            // Typing alone filters nothing: all six files stay until the directory is viewed
            // again.
            EXPECT_EQ(items(d, kFiles).size(), 6u);
            view(d, ".");
            EXPECT_EQ(items(d, kFiles), c.files);
            // The focus goes to the files when there are some to pick, otherwise it stays with the
            // directories.
            EXPECT_EQ(focus(d), c.files.empty() ? kDirectories : kFiles);
            headless_click(d, DID_CANCEL);
        });
    }
}

TEST_F(FileSelectorTest, ViewGoesDownAndUpToTheRoot)
{
    std::filesystem::create_directories("my dir \xc3\xa4/deeper");
    make_file("my dir \xc3\xa4/inside.bin", "x");
    const std::string parent = std::filesystem::path(here_).parent_path().string();
    select([&](Hwnd d) {
        pick(d, kDirectories, "my dir \xc3\xa4");
        EXPECT_TRUE(enabled(d, kView));
        EXPECT_FALSE(enabled(d, kAdd));
        headless_click(d, kView);
        settle();
        EXPECT_EQ(text(d, kDirectory), here_ + "/my dir \xc3\xa4");
        EXPECT_EQ(items(d, kDirectories), (Names{".", "..", "deeper"}));
        EXPECT_EQ(items(d, kFiles), (Names{"inside.bin"}));
        // The new listing starts without a selection, so View is off again although it was just
        // used.
        EXPECT_FALSE(enabled(d, kView));
        view(d, ".");
        EXPECT_EQ(text(d, kDirectory), here_ + "/my dir \xc3\xa4");
        EXPECT_EQ(items(d, kFiles), (Names{"inside.bin"}));
        // A double click views as the button does.
        pick(d, kDirectories, "..", true);
        EXPECT_EQ(text(d, kDirectory), here_);
        view(d, "..");
        EXPECT_EQ(text(d, kDirectory), parent);
        // Climbs however deep the temporary directory lies; the text must reach "/" for the loop
        // to end.
        while (text(d, kDirectory) != "/")
            view(d, "..");
        const Names root = items(d, kDirectories);
        EXPECT_NE(std::find(root.begin(), root.end(), "tmp"), root.end());
        // The root has no parent, so going up from it stays there.
        view(d, "..");
        // From here the next path must be "/tmp", with a single slash.
        EXPECT_EQ(text(d, kDirectory), "/");
        view(d, "tmp");
        EXPECT_EQ(text(d, kDirectory), "/tmp");
        headless_click(d, DID_CANCEL);
    });
}

TEST_F(FileSelectorTest, ADirectoryThatCannotBeReadListsOnlyTheWayBack)
{
    std::filesystem::create_directory("gone");
    select([this](Hwnd d) {
        // The directory exists when the dialog opens, so it is on the list, and is removed before
        // the user views it. The selector still goes there, and ".." leads out again.
        std::filesystem::remove("gone");
        view(d, "gone");
        EXPECT_EQ(text(d, kDirectory), here_ + "/gone");
        EXPECT_EQ(items(d, kDirectories), (Names{".", ".."}));
        EXPECT_TRUE(items(d, kFiles).empty());
        EXPECT_EQ(focus(d), kDirectories);
        view(d, "..");
        EXPECT_EQ(text(d, kDirectory), here_);
        headless_click(d, DID_CANCEL);
    });
}

TEST_F(FileSelectorTest, AddMovesFilesToTheChosenListAsFullPaths)
{
    for (const char* name : {"one", "two.", "three"})
        make_file(name, "x");
    std::filesystem::create_directory("sub");
    make_file("sub/deep file", "x");
    select([this](Hwnd d) {
        // Selecting a file turns Add on and leaves View off; for a directory it is the other way
        // round.
        pick(d, kFiles, "two.");
        EXPECT_TRUE(enabled(d, kAdd));
        EXPECT_FALSE(enabled(d, kView));
        headless_click(d, kAdd);
        settle();
        // The name is taken whole, its dot too.
        EXPECT_EQ(items(d, kChosen), (Names{here_ + "/two."}));
        // A chosen file leaves the file list, so it cannot be added twice.
        EXPECT_EQ(items(d, kFiles), (Names{"one", "three"}));
        EXPECT_EQ(focus(d), kFiles);
        EXPECT_TRUE(enabled(d, DID_OK));
        // Enter on a file adds it as the button does.
        pick(d, kFiles, "one", true);
        add(d, "three");
        // With the last file taken, Add has nothing left to act on and the focus moves over to the
        // directories.
        EXPECT_TRUE(items(d, kFiles).empty());
        EXPECT_FALSE(enabled(d, kAdd));
        EXPECT_EQ(focus(d), kDirectories);
        view(d, "sub");
        add(d, "deep file");
        // Sorted by path, not by the order of adding, which was "two.", "one", "three", "deep
        // file". The choice also survives the change of directory.
        EXPECT_EQ(items(d, kChosen),
                  (Names{here_ + "/one", here_ + "/sub/deep file", here_ + "/three", here_ + "/two."}));
        headless_click(d, DID_CANCEL);
    });
    // Cancel writes no list file, even with four files chosen.
    EXPECT_TRUE(list_files().empty());
}

TEST_F(FileSelectorTest, DoubleClickingAChosenPathTakesItBack)
{
    make_file("only", "x");
    select([this](Hwnd d) {
        add(d, "only");
        EXPECT_TRUE(enabled(d, DID_OK));
        // Items on the chosen list are full paths, so the pick needs here_ in front. Taking back
        // the only one turns Ok off again.
        pick(d, kChosen, here_ + "/only", true);
        EXPECT_TRUE(items(d, kChosen).empty());
        EXPECT_FALSE(enabled(d, DID_OK));
        headless_click(d, DID_CANCEL);
    });
}

TEST_F(FileSelectorTest, OkWritesANewListFileEachTime)
{
    for (const char* name : {"b file", "a\xc3\xa4"})
        make_file(name, "x");
    Names written;
    // The first list file is left in place, so the second run has to find another name.
    for (int send = 0; send < 2; ++send) {
        const int result = select([](Hwnd d) {
            add(d, "b file");
            add(d, "a\xc3\xa4");
            headless_click(d, DID_OK);
        });
        EXPECT_EQ(result, 1);
        // file_list holds the name from the latest Ok and the next run replaces it, so it is
        // copied now.
        written.push_back(file_selector.file_list);
    }
    // list_files sorts its result, while the two names may have been made in either order.
    EXPECT_EQ(list_files(), (Names{std::min(written[0], written[1]), std::max(written[0], written[1])}));
    EXPECT_NE(written[0], written[1]);
    for (const std::string& name : written) {
        EXPECT_EQ(name.size(), 8u);
        // One path to a line, each with a line feed, sorted although "b file" was added first.
        EXPECT_EQ(file_text(name), here_ + "/a\xc3\xa4\n" + here_ + "/b file\n");
    }
    // Deletes the file that file_list names, the second one, and clears the name; the first stays.
    delete_file_list();
    EXPECT_EQ(list_files(), (Names{written[0]}));
    EXPECT_TRUE(file_selector.file_list.empty());
}

TEST_F(FileSelectorTest, OkWithNothingChosenOrNowhereToWriteKeepsTheDialog)
{
    make_file("data", "x");
    const int result = select([this](Hwnd d) {
        // Enter presses Ok even while it is disabled.
        ws_post_msg(d, WM_CHAR, key_mp1({KC_VIRTUALKEY, 1, 0, 0, VK_ENTER}), key_mp2({KC_VIRTUALKEY, 1, 0, 0, VK_ENTER}));
        settle();
        // The dialog must still be open. The ASSERT leaves the callback at once, so the lines
        // after it do not use a dialog that is gone.
        ASSERT_NE(headless_dialog(d), nullptr);
        ASSERT_EQ(headless_ws.boxes.size(), 1u);
        EXPECT_EQ(headless_ws.boxes[0].text, "No Files Selected!");
        EXPECT_EQ(headless_ws.boxes[0].title, "ZEM");
        EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_WARNING);
        add(d, "data");
        // The directory goes while the user chooses: no list file can be made.
        std::filesystem::remove_all(here_);
        // The list file would go into the current directory, which no longer exists. The failure
        // shows a second box and keeps the choice, so the user loses nothing.
        headless_click(d, DID_OK);
        settle();
        ASSERT_NE(headless_dialog(d), nullptr);
        ASSERT_EQ(headless_ws.boxes.size(), 2u);
        EXPECT_EQ(headless_ws.boxes[1].text, "Unable to Create File List!");
        EXPECT_EQ(items(d, kChosen), (Names{here_ + "/data"}));
        headless_click(d, DID_CANCEL);
    });
    // Only the final Cancel ended the dialog, so the result is 0 and no list name is kept.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(file_selector.file_list.empty());
    std::filesystem::create_directory(here_);  // for the fixture to remove
}

}  // namespace
}  // namespace zem::test
