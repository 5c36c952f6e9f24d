#pragma once
// Registers the chassis forms by name with the form registry.
void RegisterChassisForms();
