// Shared fixture: every record back to its start-up value before each case,
// and helpers to feed host input and read the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "emulator/vio.h"
#include "shell/key_map.h"
#include "shell/ws.h"

namespace zem::test {

// Every module's record to its start value; then the screen as the terminal
// window's creation leaves it.
void reset_all();

// Feeds the bytes to host_input in one block.
void feed(std::string_view bytes);
// Feeds the bytes one at a time.
void feed_bytewise(std::string_view bytes);

// The 80 characters of a row as raw code page 437 bytes.
std::string row_text(int row);
// A row's characters with trailing spaces removed.
std::string row_trimmed(int row);
const ScreenCell& cell(int row, int col);

// A frame and client window of a class of the test's own; returns the
// client, which is then the active window.
Hwnd create_test_window(WindowProc proc = ws_def_window_proc);

// The program's own terminal window on the headless backend; returns the client.
Hwnd create_terminal_window();

// What the host has sent that no reader has taken yet: the program's intake,
// then what is still on the mem: line.
std::string unread_input();

// Queues the key's message for the window, as the keyboard would.
void post_named_key(Hwnd window, KeyName name, std::uint8_t ch = 0);

// Captures printer output in memory for the test.
void capture_printer();

// Looks at the program's children until all have ended and been reaped, for
// at most 10 s of real time; whether they have.
bool wait_for_children();

class ZemTest : public ::testing::Test {
protected:
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }
};

}  // namespace zem::test
