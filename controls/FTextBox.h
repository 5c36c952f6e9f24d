#pragma once
// FTextBox: the framed text box. A borderless text field on a white panel, ringed by one pixel of
// the button face; while the pointer is over the field a dark-blue frame fills that ring. It can
// select all its text on focus (AutoSelAll) and act as a numeric field (isNumber): typed or pasted
// text must form digits with at most one point, at most `afterdecimal` decimals and at most
// MaxLength characters, and an emptied field turns into a selected "0". The height is fixed at
// 20 pixels.
#include "OleColor.h"
#include "PropertyBag.h"

#include <QLineEdit>
#include <QTimer>

class FTextBox : public QLineEdit {
    Q_OBJECT
public:
    using OleColor = kopr::OleColor;

    explicit FTextBox(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    void setTextValue(const QString& text);
    void setPasswordChar(const QString& passwordChar);
    QString PasswordChar() const { return echoMode() == QLineEdit::Normal ? QString() : passwordChar_; }
    void setAutoSelAll(bool on) { autoSelAll_ = on; mark("AutoSelAll"); }
    bool AutoSelAll() const { return autoSelAll_; }
    bool isNumber() const { return isNumber_; }
    void setIsNumber(bool on) { isNumber_ = on; mark("isNumber"); }
    int afterdecimal() const { return afterDecimal_; }
    void setAfterdecimal(int decimals) { afterDecimal_ = decimals; mark("afterdecimal"); }
    // 0: no limit of the field's own (the numeric filter still counts it as 0).
    int MaxLength() const { return maxLength_; }
    void setMaxLengthValue(int length);
    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor color);  // the field and the panel
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor color);
    bool Locked() const { return isReadOnly(); }
    void setLocked(bool on) { setReadOnly(on); mark("Locked"); }
    int Alignment() const;
    void setAlignmentValue(int alignment);  // 0 left, 1 right, 2 centre
    bool IsHovered() const { return hover_; }
    bool FrameShown() const { return frameShown_; }

    // The numeric filter's verdict on one typed character given the field's state: true passes it.
    static bool NumericKeyPasses(int keyAscii, const QString& text, int selStart, int selLength,
                                 int maxLength, int afterDecimal);
    // Whether a whole text is an acceptable numeric entry (for pasted or inserted text).
    static bool NumericTextAcceptable(const QString& text, int maxLength, int afterDecimal);

    // The hover poll: removes the frame once the pointer has left the control's rectangle anchored
    // at the point the hover began.
    void CheckHover();

    void ReadProperties(const kopr::PropertyBag& bag);
    void WriteProperties(kopr::PropertyBag& bag) const;

signals:
    void KeyDown(int& keyCode, int& shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int& shift);
    void Change();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void Click();
    void PropertyChanged(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void mark(const char* key) { emit PropertyChanged(QString::fromLatin1(key)); }
    void onTextChanged(const QString& text);
    void applyColors();

    bool autoSelAll_ = false;
    bool isNumber_ = false;
    int afterDecimal_ = 2;
    int maxLength_ = 0;
    QString passwordChar_ = QStringLiteral("*");
    OleColor backColor_ = kopr::SysColor(kopr::kColorWindow);
    OleColor panelColor_ = 0xFFFFFF;
    OleColor foreColor_ = kopr::SysColor(kopr::kColorWindowText);
    bool hover_ = false;
    bool frameShown_ = false;
    QPoint hoverLocal_;
    QPoint hoverScreen_;
    QTimer timer_;
    QString lastGoodText_;
    bool restoring_ = false;
};
