// Every module record back to its start-up value, whichever window-system
// backend the test links.
#pragma once

namespace zem::test {

// Closes what the records hold open (printer, log, line), then resets them.
void reset_records();

}  // namespace zem::test
