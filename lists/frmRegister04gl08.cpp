#include "frmRegister04gl08.h"

// Its three buttons carry no work in this design.
frmRegister04gl08::frmRegister04gl08()
    : SingleQualityForm(CertificateDesign::Register04gl08)
{
}
