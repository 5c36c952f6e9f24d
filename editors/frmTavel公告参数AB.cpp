/*
 * Keeps one editor form, created on first use, for rows of the issued-certificate table and opens
 * it on a chosen row. Config() sets the form's caption, table and add prompt and marks it issued.
 * BindAndShow binds the row before showing, so a failed bind leaves the form hidden.
 */
#include "frmTavel公告参数AB.h"

#include "Globals.h"

using namespace kopr;
using namespace kopr::editors;

QPointer<frmTavel公告参数AB> frmTavel公告参数AB::instance_;

namespace {
CertificateEditor::Configuration Config()
{
    CertificateEditor::Configuration config;
    config.objectName = QStringLiteral("frmTavel公告参数AB");
    config.caption = ProgramTitle() + QStringLiteral("公告参数");
    config.table = QString::fromUtf8(kIssuedTable);
    config.addPrompt = QStringLiteral("增加公告参数维护表");
    config.issued = true;
    return config;
}
}  // namespace

frmTavel公告参数AB::frmTavel公告参数AB(QWidget* parent) : CertificateEditor(Config(), parent) {}

frmTavel公告参数AB* frmTavel公告参数AB::Instance()
{
    if (!instance_)
        instance_ = new frmTavel公告参数AB();
    return instance_;
}

frmTavel公告参数AB* frmTavel公告参数AB::Existing()
{
    return instance_;
}

void frmTavel公告参数AB::Unload()
{
    if (!instance_)
        return;
    // Delete-on-close is cleared so that close() schedules no deletion of a form that is deleted
    // right after. Because instance_ is a QPointer, it reads null once the form is gone.
    frmTavel公告参数AB* form = instance_;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->close();
    delete form;
}

bool frmTavel公告参数AB::BindAndShow(qint64 id, QString* error)
{
    frmTavel公告参数AB* form = Instance();
    if (!form->BindRecord(id, error))
        return false;
    form->ShowEditor();
    return true;
}
