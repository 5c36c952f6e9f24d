#pragma once
// Registers the shell's forms by name (frmLogin, frmMain, frmMMXG, frmUser, frmServer).
void RegisterAppForms();
