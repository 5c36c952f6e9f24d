#include "Wiring.h"

#include "AppForms.h"

void WireSubsystems()
{
    RegisterAppForms();
}
