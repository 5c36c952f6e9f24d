/*
 * Registers the three editor forms under their names. Each entry pairs an opener and a closer: the
 * opener fetches the single instance, creating it empty and unshown on first use, shows it
 * modeless and returns it; the closer unloads that instance.
 */
#include "EditorForms.h"

#include "FormRegistry.h"
#include "frmTavel公告参数.h"
#include "frmTavel公告参数AB.h"
#include "frmTavel公告参数作废证AB.h"

void RegisterEditorForms()
{
    kopr::RegisterForm(QStringLiteral("frmTavel公告参数"),
                       {[]() -> QWidget* {
                            // A record the parameter list bound before this call stays on the
                            // form, because Instance() only creates a form when none exists.
                            frmTavel公告参数* form = frmTavel公告参数::Instance();
                            form->ShowEditor();
                            return form;
                        },
                        []() { frmTavel公告参数::Unload(); }});
    kopr::RegisterForm(QStringLiteral("frmTavel公告参数AB"),
                       {[]() -> QWidget* {
                            frmTavel公告参数AB* form = frmTavel公告参数AB::Instance();
                            form->ShowEditor();
                            return form;
                        },
                        []() { frmTavel公告参数AB::Unload(); }});
    kopr::RegisterForm(QStringLiteral("frmTavel公告参数作废证AB"),
                       {[]() -> QWidget* {
                            frmTavel公告参数作废证AB* form = frmTavel公告参数作废证AB::Instance();
                            form->ShowEditor();
                            return form;
                        },
                        []() { frmTavel公告参数作废证AB::Unload(); }});
}
