#include "frmRegister04glAA.h"

#include "Globals.h"

#include <QCloseEvent>
#include <QLineEdit>

void frmRegister04glAA::ShowModal()
{
    Instance()->runModal();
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
    : SingleQualityForm(CertificateDesign::Register04glAA)
{
    Text(56)->setText(kopr::FirmName());
    Text(56)->setCursorPosition(0);
}
