#pragma once
// Registers the editors' forms by name with the form registry ("frmTavel公告参数", "frmTavel公告参数AB",
// "frmTavel公告参数作废证AB").
void RegisterEditorForms();
