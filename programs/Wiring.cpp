#include "Wiring.h"

#include "AppForms.h"
#ifdef HAVE_KOPR_PRINTING
#include "PrintingForms.h"
#endif
#ifdef HAVE_KOPR_EDITORS
#include "EditorForms.h"
#endif
#ifdef HAVE_KOPR_LISTS
#include "ListForms.h"
#endif

void WireSubsystems()
{
    RegisterAppForms();
#ifdef HAVE_KOPR_PRINTING
    RegisterPrintingForms();
#endif
#ifdef HAVE_KOPR_EDITORS
    RegisterEditorForms();
#endif
#ifdef HAVE_KOPR_LISTS
    RegisterListForms();
#endif
}
