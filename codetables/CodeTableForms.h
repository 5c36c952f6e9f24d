#pragma once
// Registers the twenty code-table forms by name in the form registry, each with its modal show
// (the chassis entry form shows five of them modally).
void RegisterCodeTableForms();
