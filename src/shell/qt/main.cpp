// zem: the terminal in a Qt window. The options say where COM1-COM3 and the
// printer names lead; everything else is the program's own start-up.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "comm/com_port.h"
#include "comm/printer.h"
#include "shell/startup.h"
#include "shell/stop_signals.h"

namespace {

constexpr int kExitUsage = 2;

void print_usage(std::FILE* out)
{
    std::fputs("usage: zem [OPTION]...\n"
               "A VT220 terminal for a serial line.\n"
               "  --com1 SPEC   what COM1 leads to (default /dev/ttyS0); also --com2, --com3\n"
               "                SPEC: a tty path, or exec:COMMAND to run COMMAND on a pseudo-terminal\n"
               "  --prn SPEC    where the printer PRN leads (default |lp)\n"
               "  --lpt1 SPEC   where LPT1 leads (default /dev/lp0); also --lpt2, --lpt3\n"
               "                SPEC: a file or device path, or |COMMAND to pipe into COMMAND\n"
               "  --help        show this text\n"
               "  --version     show the version\n",
               out);
}

// The place an option's value goes, or nullptr when the name is none of ours.
std::string* option_target(std::string_view name)
{
    const std::pair<std::string_view, std::string*> options[] = {
        {"--com1", &zem::com.device_specs[0]}, {"--com2", &zem::com.device_specs[1]},
        {"--com3", &zem::com.device_specs[2]}, {"--prn", &zem::printer.map.prn},
        {"--lpt1", &zem::printer.map.lpt[0]},  {"--lpt2", &zem::printer.map.lpt[1]},
        {"--lpt3", &zem::printer.map.lpt[2]},
    };
    for (const auto& [option, target] : options)
        if (name == option)
            return target;
    return nullptr;
}

// Returns -1 to go on, else the exit status.
int take_options(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") {
            print_usage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("zem %s\n", ZEM_VERSION);
            return 0;
        }
        std::string_view value;
        bool has_value = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        std::string* target = option_target(arg);
        if (!target) {
            std::fprintf(stderr, "zem: unknown option '%.*s' (try --help)\n", int(arg.size()), arg.data());
            return kExitUsage;
        }
        if (!has_value) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "zem: option '%.*s' wants a SPEC\n", int(arg.size()), arg.data());
                return kExitUsage;
            }
            value = argv[++i];
        }
        *target = std::string(value);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status = take_options(argc, argv); status >= 0)
        return status;
    // Before the window system starts, so that its waits watch for them.
    zem::catch_stop_signals();
    return zem::end_by_stop_signal(zem::zem_main());
}
