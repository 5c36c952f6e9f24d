/*
 * Registers every member of CodeTableMembers() under its form name. Each gets a modeless show, an
 * unload and a modal show.
 */
#include "CodeTableForms.h"

#include "CodeTableDesign.h"
#include "CodeTableForm.h"
#include "FormRegistry.h"

void RegisterCodeTableForms()
{
    using kopr::codetables::CodeTableForm;
    for (const kopr::codetables::CodeTableMember& member : kopr::codetables::CodeTableMembers()) {
        const QString name = QString::fromUtf8(member.form);
        kopr::RegisterForm(name, {[name]() -> QWidget* { return CodeTableForm::ShowModeless(name); },
                                  [name]() { CodeTableForm::Unload(name); }});
        kopr::RegisterModalShow(name, [name]() { CodeTableForm::ShowModal(name); });
    }
}
