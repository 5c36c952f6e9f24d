#include "frmRegister04gl08.h"

QPointer<frmRegister04gl08> frmRegister04gl08::instance_;

frmRegister04gl08* frmRegister04gl08::Instance()
{
    if (!instance_)
        instance_ = new frmRegister04gl08();
    return instance_;
}

frmRegister04gl08* frmRegister04gl08::Existing()
{
    return instance_;
}

frmRegister04gl08* frmRegister04gl08::Show()
{
    frmRegister04gl08* form = Instance();
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void frmRegister04gl08::Unload()
{
    if (frmRegister04gl08* form = instance_) {
        instance_ = nullptr;
        form->hide();
        form->deleteLater();
    }
}

// Its three buttons carry no work in this design.
frmRegister04gl08::frmRegister04gl08()
    : QualityCertificateForm(CertificateDesign::Register04gl08)
{
}
