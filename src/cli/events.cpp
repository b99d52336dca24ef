/*
 * Writes dialog events to standard error and answers message boxes, using the settings in
 * cli_events, which the tools set before their dialogs run.
 */
#include "cli/events.h"

#include <cstdio>

#include "cli/shown_text.h"
#include "comm/clock.h"
#include "dialer/autodial.h"

namespace zem {

CliEvents cli_events;

void print_event(const std::string& text)
{
    const std::string line = shown_text(text);
    if (cli_events.times)
        std::fprintf(stderr, "+%u %s\n", unsigned(clock_ms() - cli_events.start), line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

int answer_box(const ShownBox& box)
{
    print_event("box " + box.title + ": " + box.text);
    // The mask isolates the button set from the other style bits. Boxes with any set but Yes/No
    // are answered OK.
    return (box.style & kMbButtonMask) == MB_YESNO ? cli_events.question_answer : MBID_OK;
}

void watch_dialer_status()
{
    headless_ws.text_observer = [](const HeadlessDialog& d, int id, const std::string& text) {
        if (d.template_id == kAutodialDialog && id == kStatusLine)
            print_event("status " + text);
    };
}

}  // namespace zem
