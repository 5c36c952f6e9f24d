#pragma once
// 底盘修改打印 (caption "底盘一致性证书特商"): one chassis certificate, a row of 一致性证书特商, on a
// form built from its design table. It issues a certificate with a new number (XPButton1, hidden
// in the design), modifies and deletes the row of txtFields(0), copies the boxes into
// 作废一致性证书特商, previews part one and prints a range through the certificate operator over
// 一致性证书特商, and fills the vehicle print form 整车打印VOXA (XPButton5, hidden).
//
// A single instance, created and loaded when first named; closing releases it.
#include "CertificateNumber.h"
#include "FormBuilder.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

namespace kopr::chassis {

class ChassisCertificateForm : public QWidget {
    Q_OBJECT
public:
    static ChassisCertificateForm* Instance();
    static ChassisCertificateForm* Existing();
    static void Unload();
    // The vehicle model (车辆型号) the model-dependent lists (Combo8, Combo9, Combo11) are read
    // by at the next load. Empty (nobody sets it): those lists stay empty.
    static void SetVehicleModel(const QString& model);
    static QString VehicleModel();

    // The read of the form's load: the lists of the code tables, every one read before any is
    // filled. A read that fails says why and leaves the form as it was, marked (SetLoadFailed);
    // one that succeeds clears the mark. Opened by name while marked, the form runs it again
    // where it stands: the lists get their items, the boxes and what was typed in a list stay.
    void ReadLists();

    // Shows the form centred on the screen and brings it forward. On a screen too small for it
    // the window takes the screen's available area and its contents scroll.
    void ShowCertificateForm();

    const forms::FormControls& controls() const { return controls_; }
    QString text(const QString& control) const { return controls_.text(control); }
    void setText(const QString& control, const QString& value) { controls_.setText(control, value); }

    // The clock of the issue (number, 发证时间) and of the load's pickers; the generator the
    // issue reseeds at each press. Tests replace them.
    void SetClock(std::function<QDateTime()> clock);
    void SetRandomSource(std::unique_ptr<RandomSource> source);

    // The button handlers; public so callers can run them like clicks.
    void XPButton1_Click();  // issue
    void XPButton3_Click();  // modify
    void XPButton4_Click();  // delete
    void XPButton2_Click();  // void copy
    void XPButton6_Click();  // 打印一: preview of part one
    void XPButton7_Click();  // 连续打印
    void XPButton5_Click();  // 打印二

    // How 打印二 shows the print form modally; returns when it is closed. Tests replace it.
    using ModalShow = std::function<void(QWidget* form)>;
    static void SetModalShow(ModalShow show);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ChassisCertificateForm();
    void load();
    QDateTime now() const;

    forms::FormControls controls_;
    std::function<QDateTime()> clock_;
    std::unique_ptr<RandomSource> random_;
};

}  // namespace kopr::chassis
