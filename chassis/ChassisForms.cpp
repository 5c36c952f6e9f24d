/*
 * Registers two forms under their names, each with four callbacks in the same order: one that
 * shows the form and returns it, one that unloads it, one that returns the existing instance, and
 * one that has that instance reread its lists; the entry form also gets a list sink.
 */
#include "ChassisForms.h"

#include "ChassisCertificateForm.h"
#include "ChassisEntryForm.h"
#include "FormRegistry.h"

void RegisterChassisForms()
{
    using kopr::chassis::ChassisEntryForm;
    // The one name keys both the entry form and its list sink, so it must stay equal to the code
    // tables' kChassisEntryForm.
    const QString entry = QStringLiteral("底盘输入");
    kopr::RegisterForm(entry, {[]() -> QWidget* { return ChassisEntryForm::Show(); },
                               []() { ChassisEntryForm::Unload(); },
                               []() -> QWidget* { return ChassisEntryForm::Existing(); },
                               []() { ChassisEntryForm::Existing()->ReadLists(); }});
    // The code-table forms append to the entry form's lists, loading it unseen when needed.
    kopr::RegisterFormListSink(entry, [](const QString& list, const QStringList& items) {
        ChassisEntryForm::Instance()->AppendToList(list, items);
    });

    using kopr::chassis::ChassisCertificateForm;
    kopr::RegisterForm(QStringLiteral("底盘修改打印"),
                       {[]() -> QWidget* {
                            // The certificate form is fetched through Instance, shown with
                            // ShowCertificateForm, and then returned as the shown widget.
                            ChassisCertificateForm* form = ChassisCertificateForm::Instance();
                            form->ShowCertificateForm();
                            return form;
                        },
                        []() { ChassisCertificateForm::Unload(); },
                        []() -> QWidget* { return ChassisCertificateForm::Existing(); },
                        []() { ChassisCertificateForm::Existing()->ReadLists(); }});
}
