#pragma once
// One quality certificate (合格证) laid out like the printed certificate: the numbered items as
// captions with their boxes TextN in two columns, the maker's lines under them, and a row of
// buttons. The record forms frmRegister04gl08, frmRegister04glAA and frmRegister05gl are built
// by this one class from one design table; what differs between them (captions, extra boxes,
// date pickers, colours, size, buttons) is data of that table. Places are in pixels.
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QDateEdit;
class QEventLoop;
class QLineEdit;

enum class CertificateDesign {
    Register04gl08,  // "合格证新信息管理", grey, filled by the quality-certificate list
    Register04glAA,  // "合格证新信息管理", light-yellow panel on blue, red texts
    Register05gl,    // "作废合格证管理", light-yellow panel, the voided certificate's 49 boxes
};

class QualityCertificateForm : public QWidget {
    Q_OBJECT
public:
    ~QualityCertificateForm() override;

    // Box TextN, n = 1..63; nullptr when the design has no such box.
    QLineEdit* Text(int n) const;
    // DTPickerN, n = 1..3; nullptr when the design has no such picker.
    QDateEdit* Picker(int n) const;
    // A button of the design's button row by its objectName; nullptr when there is none.
    QAbstractButton* Button(const QString& name) const;
    // The numbers of the boxes the design carries, ascending.
    QList<int> BoxNumbers() const;

protected:
    // Builds the whole window (fixed single border, no minimise or maximise box, centred on the
    // screen); every picker shows today.
    explicit QualityCertificateForm(CertificateDesign design);

    // Shows the form application-modal and returns when it is hidden or closed.
    void runModal();

    void hideEvent(QHideEvent* event) override;

private:
    QLineEdit* text_[64] = {};
    QDateEdit* pickers_[4] = {};
    QEventLoop* modalLoop_ = nullptr;
};

// The one instance of a record form: made on first use, shown modeless and brought forward, and
// unloaded after the event that asked for it has been delivered. A form derives from it with its
// own class and makes it a friend, so that its constructor can stay private.
template <class Form>
class SingleQualityForm : public QualityCertificateForm {
public:
    static Form* Instance()
    {
        if (!instance_)
            instance_ = new Form();
        return instance_;
    }
    static Form* Existing() { return instance_; }
    static Form* Show()
    {
        Form* form = Instance();
        form->show();
        form->raise();
        form->activateWindow();
        return form;
    }
    static void Unload()
    {
        if (Form* form = instance_) {
            instance_ = nullptr;
            form->hide();
            form->deleteLater();
        }
    }

protected:
    using QualityCertificateForm::QualityCertificateForm;
    static inline QPointer<Form> instance_;
};
