/*
 * Registers one form by name, with an opener that shows its instance as a child of the main window
 * and a closer that unloads it.
 */
#include "PrintingForms.h"

#include "FormRegistry.h"
#include "VehiclePrintForm.h"
#include "frmMain.h"

void RegisterPrintingForms()
{
    kopr::RegisterForm(QStringLiteral("整车打印VOXA"),
                       {[]() -> QWidget* {
                            整车打印VOXA* form = 整车打印VOXA::Instance();
                            frmMain::Instance()->ShowChild(form, false);
                            return form;
                        },
                        [] { 整车打印VOXA::Unload(); }});
}
