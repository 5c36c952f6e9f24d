#pragma once
// Registers the forms of every subsystem linked into the program.
void WireSubsystems();
