/*
 * Keeps what each COM port leads to: a spec given at start-up marks its port, and file specs pass
 * over a marked port until the marks are cleared.
 */
#include "config/port_specs.h"

#include <optional>

#include "comm/com_port.h"
#include "comm/net_spec.h"

namespace zem {

void give_port_spec(int index, const std::string& spec)
{
    com.device_specs[index] = spec;
    com.spec_given[index] = true;
}

void end_start_up_specs()
{
    for (bool& given : com.spec_given)
        given = false;
}

std::string take_file_spec(int index, const std::string& spec)
{
    if (spec.empty() || com.spec_given[index])
        return {};
    std::string problem;
    if (is_net_spec(spec) && !parse_net_spec(spec, problem))
        return problem;
    set_port_spec(index, spec);
    return {};
}

void set_port_spec(int index, const std::string& spec)
{
    if (spec == com.device_specs[index])
        return;
    // Open ports count from 1 and indexes from 0, so index 0 is compared with port 1.
    if (com.open_port == index + 1)
        com_close();
    com.device_specs[index] = spec;
}

}  // namespace zem
