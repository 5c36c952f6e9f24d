#include "AppForms.h"

#include "FormRegistry.h"
#include "frmLogin.h"
#include "frmMMXG.h"
#include "frmMain.h"

#include <QWidget>

void RegisterAppForms()
{
    kopr::RegisterForm(QStringLiteral("frmLogin"), {[]() -> QWidget* {
                                                        frmLogin* f = frmLogin::Instance();
                                                        f->show();
                                                        return f;
                                                    },
                                                    [] { frmLogin::Unload(); }});
    kopr::RegisterForm(QStringLiteral("frmMMXG"), {[]() -> QWidget* {
                                                       frmMMXG* f = frmMMXG::Instance();
                                                       f->show();
                                                       f->raise();
                                                       return f;
                                                   },
                                                   [] {
                                                       if (frmMMXG* f = frmMMXG::Existing())
                                                           f->close();
                                                   }});
}
