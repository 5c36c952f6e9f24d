/*
 * Keeps one editor form, created on first use, for rows of the voided-certificate table and opens
 * it on a chosen row. Config() marks it not issued, which is what sets it apart from the issued
 * editor. BindAndShow shows the form only after BindRecord succeeds.
 */
#include "frmTavel公告参数作废证AB.h"

#include "Globals.h"

using namespace kopr;
using namespace kopr::editors;

QPointer<frmTavel公告参数作废证AB> frmTavel公告参数作废证AB::instance_;

namespace {
CertificateEditor::Configuration Config()
{
    CertificateEditor::Configuration config;
    config.objectName = QStringLiteral("frmTavel公告参数作废证AB");
    config.caption = ProgramTitle() + QStringLiteral("公告参数废证");
    config.table = QString::fromUtf8(kVoidedTable);
    config.addPrompt = QStringLiteral("维护公告参数维护表");
    config.issued = false;
    return config;
}
}  // namespace

frmTavel公告参数作废证AB::frmTavel公告参数作废证AB(QWidget* parent) : CertificateEditor(Config(), parent) {}

frmTavel公告参数作废证AB* frmTavel公告参数作废证AB::Instance()
{
    if (!instance_)
        instance_ = new frmTavel公告参数作废证AB();
    return instance_;
}

frmTavel公告参数作废证AB* frmTavel公告参数作废证AB::Existing()
{
    return instance_;
}

void frmTavel公告参数作废证AB::Unload()
{
    if (!instance_)
        return;
    // Delete-on-close is cleared first so that close() queues no deletion of the form freed by the
    // next line. The QPointer then reads null, so the next Instance() builds a fresh form.
    frmTavel公告参数作废证AB* form = instance_;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->close();
    delete form;
}

bool frmTavel公告参数作废证AB::BindAndShow(qint64 id, QString* error)
{
    frmTavel公告参数作废证AB* form = Instance();
    if (!form->BindRecord(id, error))
        return false;
    form->ShowEditor();
    return true;
}
