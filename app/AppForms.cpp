/*
 * Registers five forms by name with kopr::RegisterForm, each given as a brace list of callbacks.
 * The first callback brings the form up and returns its widget, and the second unloads or closes
 * it. frmUser's entry adds a third callback that returns its existing window and a fourth that has
 * that window read its list again.
 */
#include "AppForms.h"

#include "FormRegistry.h"
#include "frmLogin.h"
#include "frmMMXG.h"
#include "frmMain.h"
#include "frmServer.h"
#include "frmUser.h"

#include <QWidget>

void RegisterAppForms()
{
    kopr::RegisterForm(QStringLiteral("frmLogin"), {[]() -> QWidget* {
                                                        frmLogin* f = frmLogin::Instance();
                                                        f->show();
                                                        return f;
                                                    },
                                                    [] { frmLogin::Unload(); }});
    // Show and raise bring an already open frmMMXG to the front. Its unload closes the window only
    // when one exists, so unloading never creates the instance.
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
    // frmUser is shown through its own ShowInMain rather than Instance plus show, and ShowInMain's
    // result is what gets returned.
    kopr::RegisterForm(QStringLiteral("frmUser"), {[]() -> QWidget* { return frmUser::ShowInMain(); },
                                                   [] { frmUser::Unload(); },
                                                   []() -> QWidget* { return frmUser::Existing(); },
                                                   [] { frmUser::Existing()->ReadList(); }});
    kopr::RegisterForm(QStringLiteral("frmServer"), {[]() -> QWidget* {
                                                         frmServer* f = frmServer::Instance();
                                                         f->show();
                                                         f->raise();
                                                         return f;
                                                     },
                                                     [] { frmServer::Unload(); }});
}
