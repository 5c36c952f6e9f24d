#include "ExchangeForms.h"

#include "DateRangeDialogs.h"
#include "FormRegistry.h"
#include "ImportDialog.h"
#include "frmSellDcheck.h"
#include "frmRegister05gl.h"
#include "frm导入查空.h"

void RegisterExchangeForms()
{
    kopr::RegisterForm(QStringLiteral("导入查空"),
                       {[]() -> QWidget* { return 导入查空::Show(); }, [] { 导入查空::Unload(); }});
    kopr::exchange::RegisterImportForms();
    kopr::exchange::RegisterSellDcheckForms();
    // No caller opens the voided quality-certificate form; it is shown by name.
    kopr::RegisterForm(QStringLiteral("frmRegister05gl"),
                       {[]() -> QWidget* { return frmRegister05gl::Show(); }, [] { frmRegister05gl::Unload(); }});
    // The date-range query and print dialogs have no caller either.
    kopr::exchange::RegisterDateRangeDialogs();
}
