// How the dialer waits: the dialog stays alive (Cancel, Escape, a click or
// the space bar reach it) while nothing is spent on waiting itself.
#pragma once

#include <cstdint>

namespace zem {

// Whether the dial must stop: the user aborted it, or the line went away
// (the COM layer has closed it and told the user once).
bool dial_stopped();

// One pass of a wait that found nothing to do yet: one message is handled,
// or the wait blocks until line data, a message or the deadline. A quit on
// its way (the window is closing) stops the dial as an abort does.
void dial_wait_pass(std::uint32_t deadline);
// A pause of the dial: the dialog stays alive and a stop ends it early.
void dial_pause(int quarters);

}  // namespace zem
