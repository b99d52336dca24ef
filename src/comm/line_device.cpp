/*
 * Chooses the device by the spec's prefix; what matches none, "mem:x" included, is opened as a tty
 * path.
 */
#include "comm/line_device.h"

#include <string_view>

#include "comm/device_exec.h"
#include "comm/device_mem.h"
#include "comm/device_net.h"
#include "comm/device_tty.h"
#include "comm/net_spec.h"

namespace zem {

std::unique_ptr<LineDevice> open_line_device(const std::string& spec, int& error, std::string& failure)
{
    // Only the network opener is handed failure, so words left from an earlier call must go here.
    failure.clear();
    if (is_net_spec(spec))
        return open_net_device(spec, error, failure);
    constexpr std::string_view kExec = "exec:";
    if (spec == "mem:")
        return open_mem_device(error);
    if (spec.starts_with(kExec))
        return open_exec_device(spec.substr(kExec.size()), error);
    return open_tty_device(spec, error);
}

}  // namespace zem
