#include "ExchangeForms.h"

#include "FormRegistry.h"
#include "ImportDialog.h"
#include "frmSellDcheck.h"
#include "frm导入查空.h"

void RegisterExchangeForms()
{
    kopr::RegisterForm(QStringLiteral("导入查空"),
                       {[]() -> QWidget* { return 导入查空::Show(); }, [] { 导入查空::Unload(); }});
    kopr::exchange::RegisterImportForms();
    kopr::exchange::RegisterSellDcheckForms();
}
