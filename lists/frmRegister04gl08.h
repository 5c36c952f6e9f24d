#pragma once
// frmRegister04gl08 "合格证新信息管理": one quality certificate laid out like the printed
// certificate, one box per numbered item. The quality-certificate list fills its boxes and
// shows it; it has no work of its own.
#include "QualityCertificateForm.h"

class frmRegister04gl08 : public SingleQualityForm<frmRegister04gl08> {
    Q_OBJECT
    friend class SingleQualityForm<frmRegister04gl08>;

    frmRegister04gl08();
};
