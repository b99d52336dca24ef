#include "shell/command_line.h"

#include <strings.h>

#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "comm/printer.h"
#include "config/port_specs.h"

namespace zem {

namespace {

void print_usage(std::FILE* out)
{
    std::fputs("usage: zem [OPTION]... [DEVICE | FILE.vt]\n"
               "A VT220 terminal for a serial line.\n"
               "  DEVICE          the line to use as COM1: a tty path, or exec:COMMAND to run\n"
               "                  COMMAND on a pseudo-terminal as the host\n"
               "  FILE.vt         a configuration to open as File Open does\n"
               "  -b, --baud N    the line's speed, over what the configuration says\n"
               "  --config FILE   the configuration to start with, in place of default.vt\n"
               "  --com1 SPEC     what COM1 leads to (default /dev/ttyS0); also --com2, --com3\n"
               "  --prn SPEC      where the printer PRN leads (default |lp)\n"
               "  --lpt1 SPEC     where LPT1 leads (default /dev/lp0); also --lpt2, --lpt3\n"
               "                  SPEC: a file or device path, or |COMMAND to pipe into COMMAND\n"
               "  -h, --help      show this text\n"
               "  -V, --version   show the version\n"
               "Exit status: 0, 1 when the line never opened, 2 for a bad option.\n",
               out);
}

// The place a string option's value goes, or nullptr when it is none of them.
std::string* option_target(std::string_view name, StartOptions& options)
{
    const std::pair<std::string_view, std::string*> targets[] = {
        {"--prn", &printer.map.prn},     {"--lpt1", &printer.map.lpt[0]},      {"--lpt2", &printer.map.lpt[1]},
        {"--lpt3", &printer.map.lpt[2]}, {"--config", &options.config_file},
    };
    for (const auto& [option, target] : targets)
        if (name == option)
            return target;
    return nullptr;
}

// The index of the COM port a --comN option names, -1 for another option.
int port_option(std::string_view name)
{
    constexpr std::string_view kPortOptions[] = {"--com1", "--com2", "--com3"};
    for (std::size_t i = 0; i < std::size(kPortOptions); ++i)
        if (name == kPortOptions[i])
            return int(i);
    return -1;
}

bool is_config_name(std::string_view arg)
{
    return arg.size() > 3 && strcasecmp(arg.data() + arg.size() - 3, ".vt") == 0;
}

bool parse_baud(std::string_view text, std::uint32_t& baud)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    baud = std::uint32_t(std::strtoul(std::string(text).c_str(), nullptr, 10));
    return baud > 0;
}

int bad(std::FILE* err, const char* what, std::string_view arg)
{
    std::fprintf(err, "zem: %s '%.*s' (try --help)\n", what, int(arg.size()), arg.data());
    return kExitBadOption;
}

}  // namespace

int take_command_line(int argc, char** argv, StartOptions& options, std::FILE* out, std::FILE* err)
{
    bool positional = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            print_usage(out);
            return 0;
        }
        if (arg == "--version" || arg == "-V") {
            std::fprintf(out, "zem %s\n", ZEM_VERSION);
            return 0;
        }
        if (!arg.starts_with("-") || arg == "-") {
            if (positional)
                return bad(err, "one DEVICE or FILE.vt only, not also", arg);
            positional = true;
            if (is_config_name(arg)) {
                options.open_file = std::string(arg);
            } else {
                give_port_spec(0, std::string(arg));
                options.line_given = true;
            }
            continue;
        }
        std::string_view value;
        bool has_value = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        const bool is_baud = arg == "-b" || arg == "--baud";
        const int port = port_option(arg);
        std::string* target = option_target(arg, options);
        if (!target && !is_baud && port < 0)
            return bad(err, "unknown option", arg);
        if (!has_value) {
            if (i + 1 == argc)
                return bad(err, "a value is wanted after", arg);
            value = argv[++i];
        }
        if (is_baud && !parse_baud(value, options.baud))
            return bad(err, "the speed is a number of baud, not", value);
        if (target)
            *target = std::string(value);
        if (port >= 0)
            give_port_spec(port, std::string(value));
    }
    return -1;
}

}  // namespace zem
