#include "Wiring.h"

#include "AppForms.h"
#include "EditorForms.h"
#include "ListForms.h"
#include "PrintingForms.h"

void WireSubsystems()
{
    RegisterAppForms();
    RegisterPrintingForms();
    RegisterEditorForms();
    RegisterListForms();
}
