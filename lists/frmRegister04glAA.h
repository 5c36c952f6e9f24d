#pragma once
// frmRegister04glAA "合格证新信息管理": the record form of the outside quality-certificate list,
// one certificate laid out like the printed certificate. A caller fills its boxes (Text(n) or the
// QLineEdit named "TextN", n = 1..63) and shows it modal; its buttons and date pickers do
// nothing. Closing it releases it: the next Instance() is loaded anew with its design texts
// (Text56 the firm's name, the other boxes empty).
#include "QualityCertificateForm.h"

class frmRegister04glAA : public SingleQualityForm<frmRegister04glAA> {
    Q_OBJECT
    friend class SingleQualityForm<frmRegister04glAA>;

public:
    // Creates it if needed and shows it application-modal; returns when it is closed.
    static void ShowModal();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmRegister04glAA();
};
