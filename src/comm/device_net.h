// The network line: a TCP connection to a console server, raw, Telnet, or
// Telnet with COM port control. Connecting keeps the window alive: the name
// is looked up on a thread of its own and the connect is polled by the loop,
// with a time-out, Escape to cancel, and every address tried in turn.
#pragma once

#include <memory>
#include <string>

#include "comm/line_device.h"

namespace zem {

constexpr std::uint32_t kConnectTimeoutMs = 10000;

// Connects to what a network spec names. On failure null, with error an
// errno value and failure the words for the user (empty when the user
// cancelled).
std::unique_ptr<LineDevice> open_net_device(const std::string& spec, int& error, std::string& failure);
// Where a connect under way is going ("host:port"), for the status line;
// empty when none is.
const std::string& net_connecting();

}  // namespace zem
