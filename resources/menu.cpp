/*
 * Keeps the menu as one flat constant table and returns a view of it for the one menu id it knows.
 */
#include "resources/resources.h"

namespace zem {

namespace {

using enum MenuKind;

// Order alone decides nesting: moving an item past a submenu row puts it under another heading.
// Separators share id 0, so that id singles out none of them.
const MenuEntry kMenu100[] = {
    {submenu, 1000, "~File"},
    {item, 1010, "~Open..."},
    {item, 1020, "~Save as..."},
    {separator, 0, ""},
    {item, 1030, "Screen ~Image..."},
    {item, 1035, "~Print Screen"},
    {item, 1040, "~Log File"},
    {separator, 0, ""},
    {item, 1050, "E~xit"},
    {item, 1060, "~About ZEM/PM..."},
    {submenu, 2000, "~Edit"},
    {item, 2010, "~Copy"},
    {item, 2020, "~Paste"},
    {item, 2030, "~Find..."},
    {submenu, 3000, "~Setup"},
    {item, 3010, "~Terminal..."},
    {item, 3020, "~Comm..."},
    {item, 3030, "~Dialer..."},
    {submenu, 4000, "~Modem"},
    {item, 4010, "~Dial..."},
    {item, 4020, "~Login"},
    {item, 4030, "~Hangup"},
    {item, 4040, "Send ~Break"},
    {submenu, 5000, "~Transfer"},
    {item, 5010, "Kermit Send..."},
    {item, 5020, "Kermit Receive..."},
    {item, 5030, "Kermit Get..."},
    {item, 5040, "Kermit Finish"},
    {separator, 0, ""},
    {item, 5050, "Xmodem Send..."},
    {item, 5060, "Xmodem Receive..."},
    {item, 5070, "Ymodem Send..."},
    {item, 5080, "Ymodem Receive..."},
    {separator, 0, ""},
    {item, 5090, "Zmodem Send..."},
    {item, 5100, "Zmodem Receive..."},
    {separator, 0, ""},
    {item, 5110, "Send Text File..."},
};

}  // namespace

// The span points into the static table, so it stays valid and the caller frees nothing.
std::span<const MenuEntry> menu_entries(int menu_id)
{
    if (menu_id == kMainResource)
        return kMenu100;
    // An unknown id gives an empty span, so a loop over the result simply does nothing.
    return {};
}

}  // namespace zem
