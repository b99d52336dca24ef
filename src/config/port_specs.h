// What each COM port leads to, as the command line, the .VT files and Setup
// Comm set it.
#pragma once

#include <cstddef>
#include <string>

namespace zem {

// The longest spec Setup Comm's entry and a .VT file's line take.
constexpr std::size_t kPortSpecLimit = 255;

// A spec from the command line: the files read at start-up leave it.
void give_port_spec(int index, const std::string& spec);
// Start-up is over: files opened from now on set every port.
void end_start_up_specs();
// Takes a spec read from a file: empty when taken (or when the command line
// holds the port), else what is wrong with it, in words.
std::string take_file_spec(int index, const std::string& spec);
// A port open on another line is closed first, so that the next open takes
// the new one.
void set_port_spec(int index, const std::string& spec);

}  // namespace zem
