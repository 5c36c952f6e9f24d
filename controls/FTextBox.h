#pragma once
// FTextBox: the framed text box.
#include <QLineEdit>

class FTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit FTextBox(QWidget* parent = nullptr);
    QString Text() const { return text(); }
    void setPasswordChar(const QString& passwordChar);
    void setAutoSelAll(bool on) { autoSelAll_ = on; }
    bool AutoSelAll() const { return autoSelAll_; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    bool autoSelAll_ = false;
};
