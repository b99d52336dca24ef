// Login scripts: a text file of statements that answer a host's prompts,
// run line by line inside the Login command while the screen follows the host.
#pragma once

#include <cstdio>

#include "shell/ws.h"

namespace zem {

enum class ScriptSeverity { abort, keep_going };

// How the last run ended.
enum class ScriptEnd {
    eof,          // ran to the end of the file
    escape,       // the user stopped it
    failure,      // a failure under severity abort, or the line was lost
    no_login,     // no file named
    open_failed,  // the file could not be opened
};

// One run's state; each run starts from these values.
struct LoginScriptState {
    Hwnd window = kNoWindow;  // the terminal window, owner of the boxes
    std::FILE* file = nullptr;
    ScriptSeverity script_severity = ScriptSeverity::abort;
    bool script_error = false;
    int line_counter = 0;  // lines read since the start of the file
    ScriptEnd end = ScriptEnd::eof;
};

extern LoginScriptState login_script;

// Runs the script that the login setting names, to its end.
void run_login_script(Hwnd window);
// Runs the script in the named file, to its end.
void run_script_file(Hwnd window, const char* path);

}  // namespace zem
