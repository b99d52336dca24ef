#include "transfer/transfer_line.h"

#include <cstdint>
#include <cstdio>

#include "comm/com_port.h"
#include "config/settings.h"
#include "transfer/transfer_flags.h"

namespace zem {

namespace {

constexpr std::uint8_t kOneStop = 0;  // the line-control call's code

// A device call that failed: a line that has gone is closed before the box,
// so the box is the only report of it.
int line_failure(Hwnd dialog, const char* format, int error)
{
    if (line_gone(error))
        com_close();
    char text[64];
    std::snprintf(text, sizeof text, format, error);
    ws_message_box(dialog, text, "ZEM", MB_OK | MB_CRITICAL);
    return 0;
}

bool configured_8n1()
{
    return settings.bits == 8 && settings.parity == 0 && settings.stop == kOneStop;
}

// Applies the flow byte `change` makes of the control block, then for
// XMODEM the character format; 1, or 0 after the box.
template <typename Change>
int change_line(Hwnd dialog, Change change, bool format, std::uint8_t bits, std::uint8_t parity, std::uint8_t stop)
{
    // A line that is not open has been reported already, when it went.
    if (com.open_port == 0)
        return 0;
    LineDevice& device = *com.port_handle;
    DeviceControlBlock dcb;
    if (int rc = device.get_dcb(dcb); rc != 0)
        return line_failure(dialog, "Error %d on 'Get DCB Info'", rc);
    change(dcb);
    if (int rc = device.set_dcb(dcb); rc != 0)
        return line_failure(dialog, "Error %d on 'Set DCB Info'", rc);
    if (format && !configured_8n1()) {
        if (int rc = device.set_line_control(bits, parity, stop); rc != 0)
            return line_failure(dialog, "Error %d on 'Set Line Control'", rc);
    }
    return 1;
}

void restore_flow(DeviceControlBlock& dcb)
{
    set_flow_control(dcb, settings.flow);
}

}  // namespace

void transfer_flow(DeviceControlBlock& dcb)
{
    // Every byte through as it came: no flow characters taken out, no NULs
    // stripped, nothing replaced. RTS/CTS takes no byte out of the data,
    // and a modem faster on our side than on the telephone's needs it.
    dcb.flow_replace &= kRtsMask;
}

int transfer_line_setup(Hwnd dialog)
{
    return change_line(dialog, transfer_flow, transfer.transfer_protocol == kProtocolXmodem, 8, 0, kOneStop);
}

int transfer_line_restore(Hwnd dialog)
{
    return change_line(dialog, restore_flow, transfer.transfer_protocol == kProtocolXmodem,
                       std::uint8_t(settings.bits), std::uint8_t(settings.parity), std::uint8_t(settings.stop));
}

int transfer_flow_setup(Hwnd dialog)
{
    return change_line(dialog, transfer_flow, false, 0, 0, 0);
}

int transfer_flow_restore(Hwnd dialog)
{
    return change_line(dialog, restore_flow, false, 0, 0, 0);
}

}  // namespace zem
