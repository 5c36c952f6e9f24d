#pragma once
// The program's entry procedure: keeps its memory out of core files and other processes' reach,
// refuses a second instance, takes the program folder, reads the SQL Server settings, lets the
// system's end requests (logout, Ctrl+C) end it as the clerk does and shows the login. Returns
// false when the program should end at once.
bool StartApplication();
// The program's last step, after its event loop has ended and before the application object
// goes: frees the windows that are left, the program-wide connections and the instance lock.
void EndApplication();
