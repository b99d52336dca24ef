// modem_sim: a Hayes-compatible modem on a terminal, run as the program of an
// exec: line so the dialer and the login scripts meet a real modem dialogue
// over a real pseudo-terminal.
//
//   modem_sim [--state FILE] [--log FILE] [--dial LIST]... [--host STEP]...
//             [--host-file FILE]
//
// --state FILE   the modem's settings (E, V, Q, the S registers) and the
//                number of dials made are read from FILE at start and written
//                back on every change, so they survive the line being closed
//                and opened again (which runs a new modem_sim).
// --log FILE     one event a line is appended, "MS EVENT", MS the monotonic
//                clock in milliseconds (comparable between runs):
//                  start
//                  command AT...        a command line as received (\r \n \xHH)
//                  result TEXT          a result code, by its verbal text
//                  dial tone|pulse NUMBER
//                  outcome CODE | outcome silent | dial aborted
//                  connect SPEED        data mode begins
//                  data BYTES           what the terminal sent in data mode
//                  host send|heard|stream ...
//                  escape               "+++" recognised, command mode on line
//                  online               back to data mode (ATO)
//                  hangup ath|dtr|host|reset|dial
//                  line closed          SIGHUP or the line hung up: the end
//                  exit                 the host step "exit": the end
// --dial LIST    outcomes of the dial commands in order, comma-separated (the
//                option may repeat; the last outcome repeats for later dials;
//                without any, every dial gives 1@1000):
//                  CODE[:TEXT][@MS]  result code 0-8 or 10-12 after MS
//                                    milliseconds (default 1000) from the end
//                                    of the dial string; TEXT the verbal form
//                                    in place of the code's own ("6:NO DIAL
//                                    TONE", "1:CONNECT 2400/ARQ"); 1, 5, 10,
//                                    11, 12 connect
//                  silent            no result at all; a byte from the
//                                    terminal stops the dial (NO CARRIER)
//                Commas in the dial string pause S8 seconds more.
// --host STEP    the host once a call is connected, run from the first step
//                on every connection (the option repeats, one step each):
//                  send:TEXT    send TEXT to the terminal
//                  expect:TEXT  wait until TEXT has come from the terminal
//                  pause:MS     wait
//                  stream:N     send N bytes of printable lines
//                  echo:on|off  send back what the terminal sends
//                  drop         the far end hangs up: NO CARRIER, command mode
//                  exit         modem_sim ends: the line goes away
//                TEXT takes \r \n \t \e \\ and \xHH.
// --host-file FILE  steps as --host, one a line; blank lines and lines
//                starting with # are skipped.
//
// Commands: AT then E0/E1, V0/V1, Q0/Q1, Z, &F, H, O, Sn=v, Sn?, D with the
// modifiers T P W , @ ! ;, and X, M, L, &C, &D as accepted no-ops; anything
// else is ERROR. Results are "CODE CR" with V0 and "CR LF TEXT CR LF" with V1.
// The factory settings are E1 V1 Q0, S2 43 ("+"), S12 50 (one second guard).
//
// The terminal is put in raw mode at start. Bytes the terminal sent before
// that were taken in cooked mode (echoed, CR turned into LF), so in the first
// read an LF ends a command line as a CR does.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "support/hayes_modem.h"

namespace {

using namespace zem::test;

constexpr int kLine = STDIN_FILENO;

volatile sig_atomic_t hung_up = 0;

void on_hangup(int)
{
    hung_up = 1;
}

std::uint64_t monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
}

struct Sim {
    Modem modem;
    std::string state_path;
    std::string log_path;
    int log_fd = -1;
    std::uint64_t start_ms = 0;
    std::string saved;
};

Sim sim;

std::uint32_t now_ms()
{
    return std::uint32_t(monotonic_ms() - sim.start_ms);
}

void log_line(std::uint32_t at, const std::string& event)
{
    if (sim.log_fd < 0)
        return;
    // One write per line, so the lines of runs one after another never mix.
    const std::string line = std::to_string(sim.start_ms + at) + " " + event + "\n";
    ssize_t ignored = write(sim.log_fd, line.data(), line.size());
    (void)ignored;
}

void send_to_line(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = write(kLine, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // the line has gone; the loop finds out
        bytes.remove_prefix(std::size_t(n));
    }
}

void save_state()
{
    if (sim.state_path.empty())
        return;
    const std::string text = settings_text(sim.modem.settings);
    if (text == sim.saved)
        return;
    const std::string temporary = sim.state_path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        if (!out)
            return;
    }
    if (std::rename(temporary.c_str(), sim.state_path.c_str()) == 0)
        sim.saved = text;
}

void load_state()
{
    if (sim.state_path.empty())
        return;
    std::ifstream in(sim.state_path);
    std::stringstream text;
    text << in.rdbuf();
    if (read_settings(text.str(), sim.modem.settings))
        sim.saved = text.str();
}

int usage(const std::string& problem)
{
    std::fprintf(stderr, "modem_sim: %s\n", problem.c_str());
    return 2;
}

bool add_step(std::string_view text)
{
    HostStep step;
    if (!parse_host_step(text, step))
        return false;
    sim.modem.script.host.push_back(step);
    return true;
}

bool read_host_file(const char* path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (!add_step(line))
            return false;
    }
    return true;
}

std::string parse_arguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 == argc)
            return std::string(arg) + " wants a value";
        const char* value = argv[++i];
        if (arg == "--state") {
            sim.state_path = value;
        } else if (arg == "--log") {
            sim.log_path = value;
        } else if (arg == "--dial") {
            if (!parse_outcomes(value, sim.modem.script.dials))
                return std::string("bad dial outcome list '") + value + "'";
        } else if (arg == "--host") {
            if (!add_step(value))
                return std::string("bad host step '") + value + "'";
        } else if (arg == "--host-file") {
            if (!read_host_file(value))
                return std::string("cannot read host steps from '") + value + "'";
        } else {
            return "unknown option '" + std::string(arg) + "'";
        }
    }
    return {};
}

void raw_mode()
{
    termios t{};
    if (tcgetattr(kLine, &t) != 0)
        return;
    cfmakeraw(&t);
    tcsetattr(kLine, TCSANOW, &t);
}

// Whether bytes wait on the line now.
bool descriptor_readable()
{
    pollfd p{kLine, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Ends on a hang-up of the line or the host's exit.
void run()
{
    sigset_t blocked, during_wait;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGHUP);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &during_wait);
    sigdelset(&during_wait, SIGHUP);
    sigdelset(&during_wait, SIGTERM);
    bool first_read = true;
    char buffer[4096];
    for (;;) {
        modem_run(sim.modem, now_ms());
        save_state();
        if (sim.modem.exit_requested)
            return;
        std::uint32_t at = 0;
        timespec timeout{};
        const timespec* limit = nullptr;
        if (modem_next_event(sim.modem, at)) {
            const std::int32_t wait = std::int32_t(at - now_ms());
            const std::int32_t ms = wait > 0 ? wait : 0;
            timeout = {ms / 1000, long(ms % 1000) * 1000000L};
            limit = &timeout;
        }
        pollfd p{kLine, POLLIN, 0};
        const int ready = ppoll(&p, 1, limit, &during_wait);
        // What the terminal sent before it closed the line is taken first.
        if (ready <= 0 && !hung_up)
            continue;
        if (!descriptor_readable()) {
            modem_dtr_dropped(sim.modem, now_ms());
            log_line(now_ms(), "line closed");
            return;
        }
        const ssize_t n = read(kLine, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            modem_dtr_dropped(sim.modem, now_ms());
            log_line(now_ms(), "line closed");
            return;
        }
        if (first_read) {
            // Taken while the terminal was still cooked: CR arrived as LF.
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '\n')
                    buffer[i] = '\r';
            first_read = false;
        }
        modem_receive(sim.modem, std::string_view(buffer, std::size_t(n)), now_ms());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    raw_mode();
    sim.start_ms = monotonic_ms();
    if (std::string problem = parse_arguments(argc, argv); !problem.empty())
        return usage(problem);
    if (!sim.log_path.empty())
        sim.log_fd = open(sim.log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct sigaction action{};
    action.sa_handler = on_hangup;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    load_state();
    sim.modem.send = send_to_line;
    sim.modem.log = log_line;
    log_line(0, "start");
    run();
    save_state();
    return 0;
}
