#pragma once
namespace kopr {
// Ends the program at once, without the unloading steps of any window.
void EndProgram();
// How often EndProgram was called (tests, where no event loop runs).
int EndProgramCalls();
}  // namespace kopr
