#pragma once
#include <functional>

namespace kopr {
// Ends the program at once, without the unloading steps of any window.
void EndProgram();
// How often EndProgram was called (tests, where no event loop runs).
int EndProgramCalls();

// Turns the end requests the system sends the program (SIGTERM at logout or shutdown, SIGHUP
// when its terminal goes, SIGINT from Ctrl+C) into a call of `end` from the event loop, so that
// the program ends as the clerk ends it, with its unloading steps. The handler itself only
// writes the signal's number into a pipe. Requests after the first are ignored, and so is a
// signal the program was started to ignore (nohup); nothing is installed when the pipe cannot
// be made (the signals then end the program as before).
void EndOnSignals(std::function<void()> end);
}  // namespace kopr
