// The transfer dialogs: XMITFIL sends, RECVFIL receives. The Transfer menu
// sets the protocol and direction and opens the dialog of that pair; Start
// runs the protocol inside the dialog, which shows its progress, takes the
// user's abort and ends with the result box.
#pragma once

#include <optional>
#include <string>

#include "shell/ws.h"

namespace zem {

constexpr int kKermitSendDialog = 210;
constexpr int kKermitReceiveDialog = 211;
constexpr int kKermitGetDialog = 212;
constexpr int kXmodemSendDialog = 220;
constexpr int kXmodemReceiveDialog = 221;
constexpr int kZmodemSendDialog = 240;
constexpr int kZmodemReceiveDialog = 241;
constexpr int kTextSendDialog = 270;
constexpr int kYmodemSendDialog = 230;
constexpr int kYmodemReceiveDialog = 231;

// The mode buttons (Text and Binary in the Kermit and ZMODEM receive
// dialogs, Small and Large block size for an XMODEM send, Checksum and CRC
// for an XMODEM receive, YMODEM and YMODEM-g for a YMODEM receive) and the Finish check box, as the user clicks them.
constexpr int kFirstModeButton = 2111;
constexpr int kSecondModeButton = 2112;
constexpr int kFinishBox = 2115;

struct TransferDialogState {
    bool xmit_busy = false;
    bool recv_busy = false;
    int kermit_binary = 0;
    int xmodem_block_size = 128;
    int xmodem_crc = 0;
    int ymodem_streaming = 0;
    // The next dialog to open starts at once, as if Start had been pressed.
    bool start_at_once = false;
    // Where received files go, as a receive dialog opened; none: the
    // current directory.
    std::optional<std::string> download_dir;
    // What the protocol returned at the last Start: 1 success, -1 stopped
    // by the user, anything else failure; 0 until a protocol has run.
    int transfer_result = 0;
};

extern TransferDialogState transfer_dialogs;

MResult XMITFIL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);
MResult RECVFIL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

// Sets the selectors and opens the dialog of the protocol and direction,
// owned by the window; the dialog's result, 0 when there is no such dialog.
int open_transfer_dialog(Hwnd owner, int protocol, int receive);
// The same, with the transfer started at once as the dialog opens.
int start_transfer_dialog(Hwnd owner, int protocol, int receive);

// The box that tells how the transfer ended (not shown for a user's abort).
void show_transfer_result(int result, Hwnd dialog);

}  // namespace zem
