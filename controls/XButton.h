#pragma once
// XButton: the flat button with a hover look. Clicking an enabled button emits clicked().
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class XButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit XButton(QWidget* parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString& caption);
    bool IfDraw() const { return ifDraw_; }
    void setIfDraw(bool on);
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& color);
    QPixmap Picture() const { return picture_; }
    void setPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ifDraw_ = false;
    QColor backColor_ = QColor(240, 240, 240);
    QPixmap picture_;
};
