#include "EditorForms.h"

#include "FormRegistry.h"
#include "frmTavel公告参数.h"

void RegisterEditorForms()
{
    kopr::RegisterForm(QStringLiteral("frmTavel公告参数"),
                       {[]() -> QWidget* {
                            frmTavel公告参数* form = frmTavel公告参数::Instance();
                            form->ShowEditor();
                            return form;
                        },
                        []() { frmTavel公告参数::Unload(); }});
}
