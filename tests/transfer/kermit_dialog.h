// A stand-in for the Kermit transfer dialogs: a headless dialog with the
// progress fields, whose Start runs the operation inside the dialog's loop
// and whose Cancel, while it runs, stops it as the real dialogs do.
#pragma once

#include <cstdint>
#include <string>

namespace zem::test {

// The dialog's fields as the operation left them.
struct KermitRun {
    int result = 0;
    std::string file;
    std::string bytes;
    std::string percent;
    std::string message;
};

struct KermitPlan {
    int op = 0;
    const char* directory = nullptr;
    const char* file = nullptr;
    // Cancel is pressed once the byte count reaches this (-1: never).
    std::int64_t cancel_after_bytes = -1;
};

KermitRun run_kermit_dialog(const KermitPlan& plan);

}  // namespace zem::test
