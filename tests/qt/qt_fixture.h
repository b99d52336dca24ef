// Fixture of the Qt backend's tests: the records the window touches back to
// their start values, the window system up on the offscreen platform, and the
// program's own loop for a while so that events turn into paints and messages.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "shell/ws.h"

namespace zem::qt_test {

// Every message the test window procedure received.
struct Received {
    std::vector<QueuedMessage> messages;
};
extern Received received;

MResult recording_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2);

// A frame whose client runs the procedure; returns the client.
Hwnd create_window(WindowProc proc);

// Runs our loop (dispatch, then wait) until the time is up.
void run_loop_for(std::uint32_t ms);

// Takes the queued messages without dispatching them.
std::vector<QueuedMessage> take_queue();

class QtWsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace zem::qt_test
