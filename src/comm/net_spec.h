// The specs of network lines: tcp:HOST:PORT, telnet:HOST:PORT and
// rfc2217:HOST:PORT, and the URL spellings users copy from elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zem {

enum class NetKind { tcp, telnet, rfc2217 };

struct NetSpec {
    NetKind kind = NetKind::tcp;
    std::string host;  // without the brackets of an IPv6 address
    std::uint16_t port = 0;
};

// Whether the spec names a network line at all (by its prefix).
bool is_net_spec(std::string_view spec);
// The parts of a network spec; nullopt with problem set, in words, when it
// cannot be parsed.
std::optional<NetSpec> parse_net_spec(std::string_view spec, std::string& problem);
// "host:port", brackets round an IPv6 address.
std::string host_and_port(const NetSpec& spec);
// "tcp", "telnet" or "rfc2217".
const char* net_kind_name(NetKind kind);

}  // namespace zem
