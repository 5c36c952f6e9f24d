/*
 * Fills the form registry. Each list type is entered under its form name with callbacks built from
 * its static Show, Unload and Existing. The voided-certificate editor and the two register forms
 * get show and unload entries, plus a modal show where they have one. Three editor names get
 * record binders that bind one row by ID and then show the editor.
 */
#include "ListForms.h"

#include "CertificateLists.h"
#include "FormRegistry.h"
#include "ImportedCertificateList.h"
#include "OutsideCertificateList.h"
#include "QualityCertificateList.h"
#include "RecordBinder.h"
#include "Services.h"
#include "VoidedChassisList.h"
#include "frmRegister04gl08.h"
#include "frmRegister04glAA.h"

#include "frmTavel公告参数.h"
#include "frmTavel公告参数AB.h"
#include "frmTavel公告参数作废证AB.h"

namespace {
// The four callbacks, in order: show, unload, the live instance if there is one, and loading the
// first page of the live list when it shows none.
template <class Form>
void registerList(const QString& name)
{
    kopr::RegisterForm(name, {[] { return Form::Show(); }, [] { Form::Unload(); },
                              []() -> QWidget* { return Form::Existing(); },
                              [] { Form::Existing()->LoadFirstPageIfNoneShown(); }});
}
}  // namespace

void RegisterListForms()
{
    registerList<frmMerch整车输入>(QStringLiteral("frmMerch整车输入"));
    registerList<frmMerch>(QStringLiteral("frmMerch"));
    registerList<frmMerch作废>(QStringLiteral("frmMerch作废"));
    registerList<frmMerchEEE>(QStringLiteral("frmMerchEEE"));
    registerList<frmMerch导入数据管理>(QStringLiteral("frmMerch导入数据管理"));
    // No button of the main window opens the voided chassis-certificate list; it is shown by name.
    registerList<frmMerchCCC>(QStringLiteral("frmMerchCCC"));
    // Nor does any caller open the outside quality-certificate list: it is shown by name.
    registerList<修改打印证A>(QStringLiteral("修改打印证A"));
    // Instance can fail with an error; the show callback then reports it in a message box and
    // returns nullptr instead of a window.
    kopr::RegisterForm(QStringLiteral("作废一至性证书"),
                       {[]() -> QWidget* {
                            QString error;
                            作废一至性证书* editor = 作废一至性证书::Instance(&error);
                            if (!editor) {
                                kopr::MsgBox(error, kopr::MsgIcon::Critical);
                                return nullptr;
                            }
                            editor->show();
                            editor->raise();
                            return editor;
                        },
                        [] { 作废一至性证书::Unload(); }});
    kopr::RegisterModalShow(QStringLiteral("作废一至性证书"), [] { 作废一至性证书::ShowModal(); });
    kopr::RegisterForm(QStringLiteral("frmRegister04gl08"),
                       {[]() -> QWidget* { return frmRegister04gl08::Show(); },
                        [] { frmRegister04gl08::Unload(); }});
    // The outside quality-certificate list fills frmRegister04glAA and shows it modal.
    kopr::RegisterForm(QStringLiteral("frmRegister04glAA"),
                       {[]() -> QWidget* { return frmRegister04glAA::Show(); },
                        [] { frmRegister04glAA::Unload(); }});
    kopr::RegisterModalShow(QStringLiteral("frmRegister04glAA"), [] { frmRegister04glAA::ShowModal(); });
    // A failed bind returns false with the error that BindRecord set, and the editor is not shown.
    kopr::RegisterRecordBinder(QStringLiteral("frmTavel公告参数"), [](qint64 id, QString* error) {
        frmTavel公告参数* editor = frmTavel公告参数::Instance();
        if (!editor->BindRecord(id, error))
            return false;
        editor->ShowEditor();
        return true;
    });
    kopr::RegisterRecordBinder(QStringLiteral("frmTavel公告参数AB"), &frmTavel公告参数AB::BindAndShow);
    kopr::RegisterRecordBinder(QStringLiteral("frmTavel公告参数作废证AB"),
                               &frmTavel公告参数作废证AB::BindAndShow);
}
