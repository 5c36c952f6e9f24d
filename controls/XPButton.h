#pragma once
// XPButton: the owner-drawn command button of the forms. Clicking an enabled button emits
// clicked(); the caption keeps the text exactly as set ("&" marks the access key).
#include <QAbstractButton>

class XPButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit XPButton(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& caption);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
