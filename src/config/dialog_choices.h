// Radio-button groups as data: which button stands for which value.
#pragma once

#include <span>

#include "shell/ws.h"

namespace zem {

struct RadioChoice {
    int id;
    int value;
};

// Checks the button of the value; false when no button has it.
inline bool check_choice(Hwnd dialog, std::span<const RadioChoice> group, int value)
{
    for (const RadioChoice& c : group)
        if (c.value == value) {
            ws_check_button(dialog, c.id, true);
            return true;
        }
    return false;
}

// The value of the button id, when it is one of the group's.
inline bool choice_of(std::span<const RadioChoice> group, int id, int& value)
{
    for (const RadioChoice& c : group)
        if (c.id == id) {
            value = c.value;
            return true;
        }
    return false;
}

}  // namespace zem
