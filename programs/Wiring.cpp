/*
 * Registers the forms and edition variants of every linked subsystem by calling each subsystem's
 * registration function once, in a fixed order.
 */
#include "Wiring.h"

#include "AppForms.h"
#include "ChassisForms.h"
#include "CodeTableForms.h"
#include "EditionVariants.h"
#include "EditorForms.h"
#include "ExchangeForms.h"
#include "ListForms.h"
#include "PrintingForms.h"

void WireSubsystems()
{
    RegisterAppForms();
    RegisterPrintingForms();
    RegisterEditorForms();
    RegisterListForms();
    RegisterCodeTableForms();
    RegisterExchangeForms();
    RegisterChassisForms();
    RegisterEditionVariants();
}
