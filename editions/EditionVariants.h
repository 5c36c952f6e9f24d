#pragma once
// Registers the earlier edition's (Tessane's) variant designs and procedures with the shared
// forms. Called once from the wiring; each variant takes effect only while the edition is Tessane.
void RegisterEditionVariants();
