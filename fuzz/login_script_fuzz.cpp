// The login-script interpreter on any script against any host: the input
// as far_end.h has it, the first segment being the script itself and the
// rest the host's stream; Cancel is the user's Escape in the terminal
// window. Whatever the script says and the host does, the run ends, with
// the line counter no further than the lines there are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "comm/com_port.h"
#include "config/settings.h"
#include "dialer/login_script.h"
#include "far_end.h"
#include "resources/resources.h"
#include "shell/key_map.h"
#include "shell/terminal_window.h"
#include "shell/ws.h"

namespace {

void press_escape(zem::Hwnd window)
{
    using namespace zem;
    PhysicalKey key;
    key.name = KeyName::esc;
    const KeyMessage m = key_message(key);
    ws_post_msg(window, m.msg, key_mp1(m.event), key_mp2(m.event));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    fuzz::FarEndInput input = fuzz::parse_far_end_input(data, size);
    if (input.segments.empty() || !fuzz::start_far_end_run())
        return 0;
    const std::string script = input.segments.front();
    input.segments.erase(input.segments.begin());
    const std::string path = fuzz::scratch_directory() + "/login.scr";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    fuzz::require(f != nullptr, "cannot write the script");
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);

    ws_register_class(kTerminalClass, VTWNDPROC);
    terminal_window.frame = ws_create_std_window(kTerminalClass, kMainResource, &terminal_window.client);
    const Hwnd client = terminal_window.client;
    // The window's own ticks would make each long simulated wait a pass per
    // tick.
    ws_stop_timer(client, kPollTimer);
    ws_stop_timer(client, kStatusTimer);
    com_close();
    if (com_open(client) != 1)
        return 0;
    fuzz::FarEnd far_end(input, [client] { press_escape(client); });
    run_script_file(client, path.c_str());
    const long lines = std::count(script.begin(), script.end(), '\n') + 1;
    fuzz::require(login_script.line_counter >= 0 && login_script.line_counter <= lines,
                  "the line counter passed the end of the script");
    return 0;
}
