#include "frmRegister04glAA.h"

#include "Globals.h"

#include <QCloseEvent>
#include <QLineEdit>

QPointer<frmRegister04glAA> frmRegister04glAA::instance_;

frmRegister04glAA* frmRegister04glAA::Instance()
{
    if (!instance_)
        instance_ = new frmRegister04glAA();
    return instance_;
}

frmRegister04glAA* frmRegister04glAA::Existing()
{
    return instance_;
}

frmRegister04glAA* frmRegister04glAA::Show()
{
    frmRegister04glAA* form = Instance();
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void frmRegister04glAA::ShowModal()
{
    Instance()->runModal();
}

void frmRegister04glAA::Unload()
{
    if (frmRegister04glAA* form = instance_) {
        instance_ = nullptr;
        form->hide();
        form->deleteLater();
    }
}

void frmRegister04glAA::closeEvent(QCloseEvent* event)
{
    // A closed form is unloaded; the window goes once the close has been delivered.
    event->accept();
    if (instance_ == this)
        Unload();
}

// Its buttons and date pickers carry no work.
frmRegister04glAA::frmRegister04glAA()
    : QualityCertificateForm(CertificateDesign::Register04glAA)
{
    Text(56)->setText(kopr::FirmName());
    Text(56)->setCursorPosition(0);
}
