#include "emulator/local_echo.h"

#include "config/settings.h"
#include "emulator/host_input.h"

namespace zem {

LocalEchoState local_echo;

void echo_sent(std::string_view bytes)
{
    if (settings.echo)
        local_echo.pending += bytes;
}

void show_local_echo(Hwnd window)
{
    if (local_echo.pending.empty() || ws_nested_loop())
        return;
    // Keys typed while these are shown (a reply's wait pumps messages) are
    // kept for the next call.
    std::string shown;
    shown.swap(local_echo.pending);
    host_input(window, reinterpret_cast<const std::uint8_t*>(shown.data()), int(shown.size()));
}

}  // namespace zem
