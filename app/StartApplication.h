#pragma once
// The program's entry procedure: refuses a second instance, takes the program folder, reads the
// SQL Server settings and shows the login. Returns false when the program should end at once.
bool StartApplication();
