/*
 * Picks the device by the text of the spec: "mem:" must match exactly, "exec:" is a prefix, and
 * everything else, even "mem:x", is opened as a tty path.
 */
#include "comm/line_device.h"

#include <string_view>

#include "comm/device_exec.h"
#include "comm/device_mem.h"
#include "comm/device_tty.h"

namespace zem {

std::unique_ptr<LineDevice> open_line_device(const std::string& spec, int& error)
{
    constexpr std::string_view kExec = "exec:";
    if (spec == "mem:")
        return open_mem_device(error);
    if (spec.starts_with(kExec))
        return open_exec_device(spec.substr(kExec.size()), error);
    return open_tty_device(spec, error);
}

}  // namespace zem
