#pragma once
// frmRegister04gl08 "合格证新信息管理": one quality certificate laid out like the printed
// certificate, one box per numbered item. The quality-certificate list fills its boxes and
// shows it; it has no work of its own.
#include "QualityCertificateForm.h"

#include <QPointer>

class frmRegister04gl08 : public QualityCertificateForm {
    Q_OBJECT
public:
    static frmRegister04gl08* Instance();
    static frmRegister04gl08* Existing();
    // Creates it if needed, shows it modeless and brings it forward.
    static frmRegister04gl08* Show();
    static void Unload();

private:
    frmRegister04gl08();

    static QPointer<frmRegister04gl08> instance_;
};
