/*
 * Splits a network line's spec into kind, host and port, and puts the last two together again for
 * display. The prefix table decides both whether a spec is a network line and which kind it is.
 * Parsing then strips the prefix and one closing slash, divides the rest at the port's colon, and
 * checks both halves; the first thing wrong ends it with words for the user in problem.
 */
#include "comm/net_spec.h"

#include <charconv>

namespace zem {

namespace {

struct Prefix {
    std::string_view text;
    NetKind kind;
};

// Longer spellings first, so "tcp://" is not taken as "tcp:" and a host "//".
constexpr Prefix kPrefixes[] = {
    {"rfc2217://", NetKind::rfc2217}, {"telnet://", NetKind::telnet}, {"socket://", NetKind::tcp},
    {"tcp://", NetKind::tcp},         {"rfc2217:", NetKind::rfc2217}, {"telnet:", NetKind::telnet},
    {"tcp:", NetKind::tcp},
};

const Prefix* prefix_of(std::string_view spec)
{
    // The first match wins, so the table's order counts; letter case must match too.
    for (const Prefix& p : kPrefixes)
        if (spec.starts_with(p.text))
            return &p;
    return nullptr;
}

std::string quoted(std::string_view spec) { return "'" + std::string(spec) + "'"; }

}  // namespace

bool is_net_spec(std::string_view spec)
{
    return prefix_of(spec) != nullptr;
}

std::optional<NetSpec> parse_net_spec(std::string_view spec, std::string& problem)
{
    const Prefix* prefix = prefix_of(spec);
    if (!prefix) {
        problem = "Not a network line: " + quoted(spec);
        return std::nullopt;
    }
    NetSpec out;
    out.kind = prefix->kind;
    std::string_view rest = spec.substr(prefix->text.size());
    // A URL may end in a slash.
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    std::string_view host;
    std::string_view port;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            problem = "No closing ']' after the address in " + quoted(spec);
            return std::nullopt;
        }
        // For "[::1]:23", close is 4, so the host is the 3 characters "::1" and ":23" is left for
        // the port.
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (!rest.starts_with(':')) {
            problem = "No port number in " + quoted(spec);
            return std::nullopt;
        }
        port = rest.substr(1);
    } else {
        // Split at the last colon, so a bare "::1:23" gives the host "::1", whose own colons then
        // get it turned down instead of guessed at.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            problem = "No port number in " + quoted(spec);
            return std::nullopt;
        }
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos) {
            problem = "An IPv6 address goes in brackets, as [::1], in " + quoted(spec);
            return std::nullopt;
        }
    }
    // Both forms meet here: "[]:23" and ":23" stop at the empty host, "host:" at the empty port.
    if (host.empty()) {
        problem = "No host name in " + quoted(spec);
        return std::nullopt;
    }
    if (port.empty()) {
        problem = "No port number in " + quoted(spec);
        return std::nullopt;
    }
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars stops at the first character that is no digit, so end must reach the end of the
    // text: "23a" fails by that, "-1" and a number too big for unsigned by ec.
    if (ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
        problem = "The port '" + std::string(port) + "' in " + quoted(spec) + " is not a number from 1 to 65535";
        return std::nullopt;
    }
    out.host = std::string(host);
    out.port = std::uint16_t(number);
    return out;
}

std::string host_and_port(const NetSpec& spec)
{
    // The host is stored without brackets, so a colon in it is what tells an IPv6 address.
    const bool v6 = spec.host.find(':') != std::string::npos;
    return (v6 ? "[" + spec.host + "]" : spec.host) + ":" + std::to_string(spec.port);
}

const char* net_kind_name(NetKind kind)
{
    switch (kind) {
    case NetKind::telnet: return "telnet";
    case NetKind::rfc2217: return "rfc2217";
    case NetKind::tcp: break;
    }
    return "tcp";
}

}  // namespace zem
