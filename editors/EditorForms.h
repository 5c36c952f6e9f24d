#pragma once
// Registers the editors' forms by name with the form registry ("frmTavel公告参数").
void RegisterEditorForms();
