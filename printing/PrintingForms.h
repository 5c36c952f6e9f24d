#pragma once
// Registers the forms of certificate printing that other subsystems open by name:
// "整车打印VOXA" (a child window of the main window).
void RegisterPrintingForms();
