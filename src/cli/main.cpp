// zem-cli: the headless tools, one subcommand each, on the same code paths as
// the window.
#include <cstdio>
#include <string_view>

#include "cli/connect.h"
#include "cli/dial.h"
#include "cli/options.h"
#include "cli/replay.h"
#include "cli/script.h"
#include "cli/transfer.h"

namespace {

constexpr const char* kVersion = ZEM_VERSION;

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

// The order here is the order in the usage text. A row is enough to add a command, as both the
// lookup and the help walk this table.
const Subcommand kSubcommands[] = {
    {"replay", zem::replay_main, "render a byte stream as the terminal shows it"},
    {"connect", zem::connect_main, "talk to a line for a while and show the screen"},
    {"dial", zem::dial_main, "dial the modem on the line as Modem Dial does"},
    {"script", zem::script_main, "run a login script on the line and show the screen"},
    {"send", zem::send_main, "send files by Kermit, ZMODEM or XMODEM through their Send dialog"},
    {"receive", zem::receive_main, "receive files by Kermit, ZMODEM or XMODEM through their Receive dialog"},
    {"get", zem::get_main, "ask a Kermit server for files through the Kermit Get dialog"},
    {"finish", zem::finish_main, "tell a Kermit server to finish"},
};

void print_usage(std::FILE* out)
{
    std::fputs("usage: zem-cli COMMAND [OPTION]... [FILE]\n"
               "       zem-cli --help | --version\n"
               "Commands:\n",
               out);
    for (const Subcommand& sub : kSubcommands)
        std::fprintf(out, "  %-10s %s\n", sub.name, sub.summary);
    std::fputs("'zem-cli COMMAND --help' shows the options of a command.\n", out);
}

}  // namespace

int main(int argc, char** argv)
{
    // With no argument this is empty, matches no command and falls through to the usage on
    // standard error.
    std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help") {
        print_usage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("zem-cli %s\n", kVersion);
        return 0;
    }
    for (const Subcommand& sub : kSubcommands) {
        // The command's own name becomes its argv[0]: "zem-cli dial --times" has argc 3 and is
        // passed on as argc 2 with "dial" and "--times". The option parsers rely on this by
        // starting at index 1.
        if (first == sub.name)
            return sub.run(argc - 1, argv + 1);
    }
    // A missing or empty command gets just the usage, with no complaint about an unknown name;
    // both cases return the same status.
    if (!first.empty())
        std::fprintf(stderr, "zem-cli: unknown command '%s'\n", argv[1]);
    print_usage(stderr);
    return zem::kExitUsage;
}
