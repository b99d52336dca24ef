// Copy, Paste and Screen Image through the menu, on the headless backend.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "clip/screen_capture.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "emulator/cp437.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

// Commands go to the client window as the menu sends them, and the results are read back from the
// headless clipboard, the boxes shown, the in-memory line or the file written.
class ClipTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        // This only names the device. A test that needs the line calls com_open itself, and one
        // relies on the port still being closed.
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
    }
    void command(int id) { ws_send_msg(client_, WM_COMMAND, MParam(id), CMDSRC_MENU); }
    // Screen Image with the name typed into the dialog and Ok pressed.
    void save_image(const std::string& name)
    {
        // Set before the command that opens the dialog. The name is captured by value because the
        // responder stays in headless_ws after this method has returned.
        headless_ws.dialog_responder = [name](HeadlessDialog& d) {
            EXPECT_EQ(d.template_id, kScreenCaptureDialog);
            EXPECT_EQ(d.title, "ZEM Screen Capture");
            EXPECT_EQ(d.focus, kCaptureFileName);
            headless_type(d.window, kCaptureFileName, name);
            headless_click(d.window, DID_OK);
        };
        command(IDM_SCREEN_IMAGE);
    }
    static std::string file_bytes(const char* name)
    {
        // Binary mode keeps the CR LF pairs as they are. A file that cannot be opened reads as an
        // empty string.
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string screen_text(int width)
    {
        // Each row gives width + 2 bytes with its CR LF, so 24 rows at 80 columns make 1968 bytes.
        std::string text;
        for (int r = 0; r < kRows; ++r)
            text += row_text(r).substr(0, std::size_t(width)) + "\r\n";
        return text;
    }
    // The same rows as the clipboard holds them: each cell's glyph in UTF-8.
    static std::string clipboard_text(int width)
    {
        std::string text;
        for (int r = 0; r < kRows; ++r) {
            // The cast to an unsigned byte matters for glyphs from 0x80 up, which could be
            // negative as a plain char and index before the table.
            for (char c : row_text(r).substr(0, std::size_t(width)))
                append_utf8(text, cp437_unicode[std::uint8_t(c)]);
            text += "\r\n";
        }
        return text;
    }
    static std::size_t characters(std::string_view text)
    {
        std::size_t n = 0;
        // take_utf8 shortens the view from the front, one character a turn. The view is the
        // function's own copy, so the caller's text is untouched.
        for (; !text.empty(); ++n)
            take_utf8(text);
        return n;
    }

    Hwnd client_ = kNoWindow;
};

TEST_F(ClipTest, CopyPutsEveryRowAtTheScreenWidth)
{
    for (int width : {80, 132}) {
        feed(width == 132 ? "\x1b[?3h" : "\x1b[?3l");
        // Row 24 gets the byte 0xC4 as host text and row 2 gets lqk in the line-drawing set. They
        // must come out as Ä and as ─, although 0xC4 is itself the code of ─ in CP437, so a missed
        // translation shows up here.
        feed("\x1b[HTop\x1b[24;1H\xc4\xc4last\x1b[2;1H\x1b(0lqk\x1b(B");
        command(IDM_COPY);
        ASSERT_TRUE(headless_ws.clipboard.has_value());
        // Characters are counted, not bytes, since Ä and the line drawing take two and three bytes
        // in UTF-8. The count is 24 * 82 = 1968 at 80 columns and 24 * 134 = 3216 at 132.
        EXPECT_EQ(characters(*headless_ws.clipboard), std::size_t(kRows * (width + 2)));
        EXPECT_EQ(*headless_ws.clipboard, clipboard_text(width));
        EXPECT_EQ(headless_ws.clipboard->substr(0, 3), "Top");
        EXPECT_NE(headless_ws.clipboard->find("\r\n┌─┐ "), std::string::npos);
        EXPECT_NE(headless_ws.clipboard->find("\r\nÄÄlast "), std::string::npos);
    }
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(ClipTest, PasteSendsCopiedRowsWithTheirLineEnds)
{
    ASSERT_EQ(com_open(client_), 1);
    feed("one\r\ntwo");
    command(IDM_COPY);
    command(IDM_PASTE);
    EXPECT_EQ(mem_line.from_terminal, screen_text(80));
    // The 85 bytes are "one", 77 blanks up to column 80, CR LF and "two": the blanks at a row's
    // end are sent too.
    EXPECT_EQ(mem_line.from_terminal.substr(0, 85), "one" + std::string(77, ' ') + "\r\ntwo");
}

TEST_F(ClipTest, PasteStopsAtNulAndWithoutALineSendsNothing)
{
    // The length is given because a string made from the bare literal would end at the NUL.
    headless_ws.clipboard = std::string("ab\0cd", 5);
    command(IDM_PASTE);  // no port: nothing, and no box per byte
    EXPECT_TRUE(headless_ws.boxes.empty());
    ASSERT_EQ(com_open(client_), 1);
    command(IDM_PASTE);
    EXPECT_EQ(mem_line.from_terminal, "ab");
}

TEST_F(ClipTest, ClipboardFailuresEachHaveTheirMessage)
{
    // Each row makes one step fail: opening the clipboard, emptying it, or finding text in it.
    const struct {
        int command;
        bool open_fails;
        bool empty_fails;
        bool has_text;
        const char* text;
    } cases[] = {
        {IDM_COPY, true, false, true, "Clipboard Unavailable!"},
        {IDM_COPY, false, true, true, "Clipboard Not Empty!"},
        {IDM_PASTE, true, false, true, "Clipboard Unavailable!"},
        {IDM_PASTE, false, false, false, "No Text Data Available!"},
    };
    for (const auto& c : cases) {
        headless_ws.boxes.clear();
        headless_ws.clipboard_open_fails = c.open_fails;
        headless_ws.clipboard_empty_fails = c.empty_fails;
        if (c.has_text)
            headless_ws.clipboard = "kept";
        else
            headless_ws.clipboard.reset();
        command(c.command);
        ASSERT_EQ(headless_ws.boxes.size(), 1u) << c.text;
        EXPECT_EQ(headless_ws.boxes[0].text, c.text);
        EXPECT_EQ(headless_ws.boxes[0].title, "ZEM");
        EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_WARNING);
        EXPECT_EQ(headless_ws.boxes[0].owner, client_);
        // The clipboard was closed on the way out: the next open works.
        headless_ws.clipboard_open_fails = false;
        EXPECT_TRUE(ws_open_clipbrd());
        ws_close_clipbrd();
    }
}

TEST_F(ClipTest, ScreenImageHoldsEveryRowAtTheScreenWidth)
{
    // "edge" starts in column 129 and fills the last four of the 132 columns, so a row cut too
    // early would lose it. Its offset in the image is 128.
    feed("\x1b[?3h\x1b[Hleft\x1b[1;129Hedge\x1b[24;1Hbottom");
    save_image("screen.txt");
    const std::string image = file_bytes("screen.txt");
    ASSERT_EQ(image.size(), 24u * 134u);
    EXPECT_EQ(image, screen_text(132));
    EXPECT_EQ(image.substr(128, 6), "edge\r\n");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// With UTF-8 host text both carry the characters the screen shows: a wide
// character once, a combining mark after its character, line drawing.
TEST_F(ClipTest, CopyAndScreenImageInUtf8)
{
    // Set before the feed, because the host's bytes are interpreted as they come in.
    settings.charset = kCharsetUtf8;
    // The row takes 9 cells: two for the wide character, one for e with its accent, and one for
    // each of the other six. The blanks that follow therefore number kNarrowCols - 9.
    const std::string row = "\xe6\xbc\xa2x e\xcc\x81 \xe2\x80\x94 \xe2\x94\x80";
    feed("\x1b[H\xe6\xbc\xa2x e\xcc\x81 \xe2\x80\x94 \x1b(0q\x1b(B");
    std::string blank_rows;
    for (int r = 1; r < kRows; ++r)
        blank_rows += std::string(kNarrowCols, ' ') + "\r\n";
    // The wide character's two cells give one character.
    const std::string first = row + std::string(kNarrowCols - 9, ' ') + "\r\n";
    command(IDM_COPY);
    ASSERT_TRUE(headless_ws.clipboard.has_value());
    EXPECT_EQ(*headless_ws.clipboard, first + blank_rows);
    save_image("screen.txt");
    EXPECT_EQ(file_bytes("screen.txt"), first + blank_rows);
}

TEST_F(ClipTest, ScreenImageOverALongerFileAsksThenReplacesOnlyItsStart)
{
    // Longer than the 1968 bytes of an image at 80 columns, so after a Yes 1032 bytes of the old
    // text must still follow it.
    const std::string old(3000, 'x');
    for (int answer : {MBID_NO, MBID_YES}) {
        // Starts each answer from the full old file.
        std::ofstream("long.txt", std::ios::binary) << old;
        headless_ws.boxes.clear();
        headless_ws.box_responder = [answer](const ShownBox&) { return answer; };
        save_image("long.txt");
        ASSERT_EQ(headless_ws.boxes.size(), 1u);
        EXPECT_EQ(headless_ws.boxes[0].text, "OK to Overwrite Existing File?");
        EXPECT_EQ(headless_ws.boxes[0].title, "ZEM");
        EXPECT_EQ(headless_ws.boxes[0].style, MB_YESNO | MB_ICONQUESTION);
        const std::string image = file_bytes("long.txt");
        if (answer == MBID_NO) {
            EXPECT_EQ(image, old);
            continue;
        }
        ASSERT_EQ(image.size(), 3000u);
        EXPECT_EQ(image.substr(0, 1968), screen_text(80));
        EXPECT_EQ(image.substr(1968), old.substr(1968));
    }
}

TEST_F(ClipTest, ScreenImageNeverFollowsALinkAtItsName)
{
    std::ofstream("elsewhere.txt", std::ios::binary) << "kept";
    // The second target does not exist: opening through such a link could create the file it
    // names, which the last check rules out.
    for (const char* target : {"elsewhere.txt", "missing.txt"}) {
        // Removes the link itself, not the file it points to.
        std::filesystem::remove("screen.txt");
        std::filesystem::create_symlink(target, "screen.txt");
        headless_ws.boxes.clear();
        // With Yes as the ready answer, a refusal cannot come from an overwrite question answered
        // No.
        headless_ws.box_responder = [](const ShownBox&) { return MBID_YES; };
        save_image("screen.txt");
        ASSERT_EQ(headless_ws.boxes.size(), 1u) << target;
        EXPECT_EQ(headless_ws.boxes[0].text, "File Not Opened") << target;
    }
    EXPECT_EQ(file_bytes("elsewhere.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
}

TEST_F(ClipTest, ScreenImageWithoutANameOrAPlaceForIt)
{
    // An empty name is not an error: the dialog ends with neither a box nor a file.
    save_image("");
    EXPECT_TRUE(headless_ws.boxes.empty());
    EXPECT_TRUE(std::filesystem::is_empty("."));

    save_image("no-such-dir/screen.txt");
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "File Not Opened");
    EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_WARNING);
    EXPECT_NE(headless_ws.boxes[0].owner, client_);  // the dialog owns it
}

TEST_F(ClipTest, ScreenImageNameIsCutAtThirtyOneCharacters)
{
    // Of the 40 characters typed, the first 31 make the name, without a message.
    save_image(std::string(40, 'n'));
    EXPECT_TRUE(std::filesystem::exists(std::string(31, 'n')));
}

TEST_F(ClipTest, ScreenImageCancelWritesNothing)
{
    headless_ws.dialog_responder = [](HeadlessDialog& d) {
        // A usable name is typed first, so only the button pressed keeps the file from being
        // written.
        headless_type(d.window, kCaptureFileName, "kept.txt");
        headless_click(d.window, DID_CANCEL);
    };
    command(IDM_SCREEN_IMAGE);
    EXPECT_FALSE(std::filesystem::exists("kept.txt"));
}

}  // namespace
}  // namespace zem::test
