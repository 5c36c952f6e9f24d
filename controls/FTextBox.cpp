/*
 * Implements a single-line text box that reports keys and mouse activity as numeric codes, paints
 * a panel ring and a one-pixel frame over QLineEdit's own painting, and can restrict its text to
 * decimal numbers. Typed characters go through keyPressEvent, where a KeyPress handler may replace
 * or drop them before NumericKeyPasses judges them, and every edit, typed, pasted, dropped or
 * composed, must then also satisfy NumericValidator through NumericTextAcceptable. Hover begins in
 * mouseMoveEvent, which records anchor points and starts a 50 ms poll that CheckHover ends.
 * Setters emit PropertyChanged through mark, and ReadProperties and WriteProperties share the same
 * keys.
 */
#include "FTextBox.h"

#include "PointerCodes.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QProxyStyle>
#include <QKeyEvent>
#include <QPainter>
#include <QValidator>

#include <cmath>

using kopr::OleColor;
using kopr::pointer::ButtonCode;
using kopr::pointer::ButtonsCode;
using kopr::pointer::ShiftCode;

namespace {

constexpr int kHeight = 20;                   // 300 twips
constexpr OleColor kHoverFrame = 0x6A240A;    // dark blue
const QRect kFieldInset(3, 3, 6, 6);          // the field sits 3 pixels inside the control

// std::nearbyint rounds to the nearest integer, halves to even under the default rounding mode:
// 2.5 becomes 2 and 3.5 becomes 4.
int roundEven(double v) { return int(std::nearbyint(v)); }
// Turns a Qt key into a small integer code: the listed keys get fixed values, digits and capital
// letters keep their character code (Qt::Key_A gives 65), and any other key keeps only its low
// byte.
int virtualKey(const QKeyEvent* e)
{
    const int key = e->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    default: break;
    }
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return key;
    return key & 0xFF;
}

// The character a key produces (0: none): printable text, Enter, Backspace, Escape, Tab, or the
// control character of Ctrl+letter.
int keyAsciiOf(const QKeyEvent* e)
{
    // Ctrl plus a letter gives the letter's place in the alphabet: Ctrl+C gives 3.
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return e->key() - Qt::Key_A + 1;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    const QString t = e->text();
    // Other control characters and DEL give 0, which keyPressEvent hands straight to QLineEdit.
    if (t.isEmpty() || t.at(0).unicode() < 32 || t.at(0).unicode() == 127)
        return 0;
    return t.at(0).unicode();
}

// Numeric mode: an edit (typed, pasted, dropped or composed) must leave an acceptable number.
class NumericValidator : public QValidator {
public:
    explicit NumericValidator(FTextBox* box) : QValidator(box), box_(box) {}
    State validate(QString& input, int&) const override
    {
        // Outside numeric mode every edit is acceptable; inside it the whole resulting text is
        // checked and a bad result is refused outright, never left as intermediate.
        if (!box_->isNumber())
            return Acceptable;
        return FTextBox::NumericTextAcceptable(input, box_->MaxLength(), box_->afterdecimal()) ? Acceptable : Invalid;
    }

private:
    FTextBox* box_;
};

// A password field shows its own password character ("*") for every character.
class PasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Each box using this style answers the password-character query with the first character
        // of its PasswordChar, falling back to '*' when that is empty or the widget is not an
        // FTextBox.
        if (hint == SH_LineEdit_PasswordCharacter) {
            if (const auto* box = qobject_cast<const FTextBox*>(widget))
                if (!box->PasswordChar().isEmpty())
                    return box->PasswordChar().at(0).unicode();
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* passwordStyle()
{
    // One style shared by every box and parented to the application; the QPointer notices if it
    // has been destroyed, and the next call makes a new one.
    static QPointer<PasswordStyle> style;
    if (!style) {
        style = new PasswordStyle;
        style->setParent(qApp);
    }
    return style.data();
}

}  // namespace

FTextBox::FTextBox(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(1, 2, 1, 2);
    setFixedHeight(kHeight);
    setMouseTracking(true);
    // The validator is always installed and acts only while isNumber_ is set, so numeric mode can
    // be switched without touching it.
    setValidator(new NumericValidator(this));
    // 32767 is the field limit used whenever MaxLength is 0 or less, here, in setMaxLengthValue
    // and in ReadProperties.
    QLineEdit::setMaxLength(32767);
    // Every 50 ms while a hover is on, CheckHover tests the pointer's position.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &FTextBox::CheckHover);
    connect(this, &QLineEdit::textChanged, this, &FTextBox::onTextChanged);
    applyColors();
}

void FTextBox::setTextValue(const QString& text)
{
    setText(text);
    mark("Text");
}

void FTextBox::setPasswordChar(const QString& passwordChar)
{
    // An empty argument returns the field to normal echo but keeps the stored character and the
    // password style; a longer one is cut to its first character.
    if (!passwordChar.isEmpty())
        passwordChar_ = passwordChar.left(1);
    if (!passwordChar.isEmpty())
        setStyle(passwordStyle());
    setEchoMode(passwordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
    mark("PasswordChar");
}

void FTextBox::setMaxLengthValue(int length)
{
    maxLength_ = length;
    QLineEdit::setMaxLength(length > 0 ? length : 32767);
    mark("MaxLength");
}

void FTextBox::setBackColor(OleColor color)
{
    backColor_ = color;
    // The panel ring takes the same colour as the field.
    panelColor_ = color;
    applyColors();
    mark("BackColor");
}

void FTextBox::setForeColor(OleColor color)
{
    foreColor_ = color;
    applyColors();
    mark("ForeColor");
}

int FTextBox::Alignment() const
{
    const Qt::Alignment a = alignment() & Qt::AlignHorizontal_Mask;
    // Qt's horizontal alignment maps to 1 for right, 2 for centre and 0 for anything else.
    return a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
}

void FTextBox::setAlignmentValue(int alignment)
{
    setAlignment((alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    mark("Alignment");
}

void FTextBox::applyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, kopr::ToQColor(backColor_));
    pal.setColor(QPalette::Text, kopr::ToQColor(foreColor_));
    setPalette(pal);
    update();
}

// ---------------------------------------------------------------------------------------------
// Numeric filter

bool FTextBox::NumericKeyPasses(int keyAscii, const QString& text, int selStart, int selLength, int maxLength,
                                int afterDecimal)
{
    // L, S, M and D are the text length, the caret or selection start, the maximum length and the
    // allowed decimals.
    const int L = int(text.size()), S = selStart, M = maxLength, D = afterDecimal;
    if (keyAscii == 13 || keyAscii == 8)
        return true;
    const bool point = keyAscii == '.';
    if (point && D == 0)
        return false;
    if (!point && !(keyAscii >= '0' && keyAscii <= '9'))
        return false;
    // A point is refused when one already exists or when more than D characters would follow it:
    // text 12345 with D 2 and the caret at 2 leaves 3 behind it and is refused.
    if (point) {
        if (text.contains(QLatin1Char('.')))
            return false;
        if (L - S > D)
            return false;
    }
    const bool wholeSelected = selLength == L && S == 0;
    // P is the point's 1-based position, 0 when there is none.
    const int P = int(text.indexOf(QLatin1Char('.'))) + 1;
    // With the caret after the point, a digit is refused when its place after the point or the
    // decimal count it would reach exceeds D: in 1.25 with D 2 (P 2, L 4), a caret at 4 gives 4 -
    // 2 + 1 = 3 and is refused.
    if (P > 0 && P <= S) {
        if (S - P + 1 > D || L + 1 - P > D)
            return false;
    } else if (P == 0) {
        if (L == M - D - 1 && point)
            return true;
        if (wholeSelected)
            return true;
        if (L >= M - D - 1)
            return false;
    }
    // Otherwise replacing the whole text passes, and any other character passes only while the
    // text is shorter than M; this also covers a caret before an existing point.
    if (wholeSelected)
        return true;
    return L < M;
}

bool FTextBox::NumericTextAcceptable(const QString& text, int maxLength, int afterDecimal)
{
    if (maxLength > 0 && text.size() > maxLength)
        return false;
    int points = 0, decimals = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            ++points;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (points > 0)
            ++decimals;
    }
    if (points > 1 || (points == 1 && afterDecimal == 0))
        return false;
    return decimals <= afterDecimal;
}

void FTextBox::keyPressEvent(QKeyEvent* event)
{
    // KeyDown is emitted for every key, before any filtering.
    int keyCode = virtualKey(event);
    int shift = ShiftCode(event->modifiers());
    emit KeyDown(keyCode, shift);
    // Keys that produce no character skip KeyPress and the numeric filter and go straight to
    // QLineEdit.
    const int original = keyAsciiOf(event);
    if (original == 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    int keyAscii = original;
    // KeyPress handlers connected directly receive keyAscii by reference: setting it to 0 swallows
    // the key, and setting another value replaces the character.
    emit KeyPress(keyAscii);
    if (keyAscii == 0) {
        event->accept();
        return;
    }
    if (isNumber_) {
        // The filter sees the selection start and length, or the caret with length 0, and the
        // possibly replaced character.
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int length = hasSelectedText() ? int(selectedText().size()) : 0;
        if (!NumericKeyPasses(keyAscii, text(), start, length, maxLength_, afterDecimal_)) {
            event->accept();
            return;
        }
    }
    // A replaced printable character is inserted directly, since passing the event on would type
    // the original; a replacement below 32 falls through to QLineEdit with the original key.
    if (keyAscii != original && keyAscii >= 32) {
        insert(QString(QChar(keyAscii)));  // the character as the host left it
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FTextBox::keyReleaseEvent(QKeyEvent* event)
{
    int keyCode = virtualKey(event);
    int shift = ShiftCode(event->modifiers());
    emit KeyUp(keyCode, shift);
    QLineEdit::keyReleaseEvent(event);
}

void FTextBox::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text goes through the same checks (the validator refuses a bad result).
    QLineEdit::inputMethodEvent(event);
}

void FTextBox::onTextChanged(const QString& text)
{
    // Change is emitted for every text change, including the one made below. An emptied numeric
    // field becomes a selected 0, so typing replaces it; setText fires textChanged again, giving a
    // second Change, and that call stops because the text is no longer empty.
    emit Change();
    if (isNumber_ && text.isEmpty()) {
        setText(QStringLiteral("0"));
        setSelection(0, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame and hover

void FTextBox::paintEvent(QPaintEvent* event)
{
    // The base paints the text first; the rings below then cover the field's outer pixels.
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const int w = width(), h = height();
    p.setPen(Qt::NoPen);
    // The panel ring around the field, then the control's own one-pixel ring.
    p.setBrush(kopr::ToQColor(panelColor_));
    // Bands 2 pixels wide at the top, left and right and 3 at the bottom, inside the outer pixel:
    // with height 20 the bottom band covers rows 16 to 18.
    p.drawRect(1, 1, w - 2, 2);
    p.drawRect(1, h - 4, w - 2, 3);
    p.drawRect(1, 1, 2, h - 2);
    p.drawRect(w - 3, 1, 2, h - 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(frameShown_ ? kopr::ToQColor(kHoverFrame) : kopr::ToQColor(kopr::SysColor(kopr::kColorButtonFace)));
    p.drawRect(0, 0, w - 1, h - 1);
}

void FTextBox::mouseMoveEvent(QMouseEvent* event)
{
    // Positions are reported relative to the field's corner at (3, 3) and multiplied by 15, the
    // twips per pixel of the height constant: a pointer at (13, 8) is reported as (150, 75).
    const QPointF local = event->position() - QPointF(kFieldInset.topLeft());
    emit MouseMove(ButtonsCode(event->buttons()), ShiftCode(event->modifiers()), local.x() * 15, local.y() * 15);
    QLineEdit::mouseMoveEvent(event);
    // Only kFieldInset's corner is used; the field is the control less 3 pixels on each side.
    const QRect field(kFieldInset.topLeft(), QSize(width() - 6, height() - 6));
    // A hover starts once, when the pointer enters the field; further moves change nothing until
    // CheckHover ends it.
    if (hover_ || !field.contains(event->position().toPoint()))
        return;
    // The rounded local point and the screen point anchor the rectangle that CheckHover compares
    // against.
    hoverLocal_ = QPoint(roundEven(local.x()), roundEven(local.y()));
    hoverScreen_ = event->globalPosition().toPoint();
    hover_ = true;
    frameShown_ = true;
    update();
    timer_.start();
}

void FTextBox::CheckHover()
{
    if (!hover_)
        return;
    // kopr::pointer::InEnteredRect decides from the current cursor, both anchors and the control's
    // size; while it reports true the hover stays.
    if (kopr::pointer::InEnteredRect(QCursor::pos(), hoverScreen_, hoverLocal_, size()))
        return;
    hover_ = false;
    frameShown_ = false;
    update();
    timer_.stop();
}

void FTextBox::leaveEvent(QEvent* event)
{
    // Leaving runs the check at once instead of waiting up to 50 ms for the poll.
    CheckHover();
    QLineEdit::leaveEvent(event);
}

void FTextBox::mousePressEvent(QMouseEvent* event)
{
    const QPointF local = event->position() - QPointF(kFieldInset.topLeft());
    emit MouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()), local.x() * 15, local.y() * 15);
    QLineEdit::mousePressEvent(event);
}

void FTextBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF local = event->position() - QPointF(kFieldInset.topLeft());
    emit MouseUp(ButtonCode(event->button()), ShiftCode(event->modifiers()), local.x() * 15, local.y() * 15);
    QLineEdit::mouseReleaseEvent(event);
    // Click only for a release inside the control's rectangle, whatever the button.
    if (rect().contains(event->position().toPoint()))
        emit Click();
}

void FTextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Selecting after the base handler keeps its caret placement from replacing the selection.
    if (autoSelAll_)
        selectAll();
}

void FTextBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    frameShown_ = false;  // the frame goes; the hover state stays until the poll ends it
    update();
}

void FTextBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Saved settings

void FTextBox::ReadProperties(const kopr::PropertyBag& bag)
{
    // The saved Font is taken first, then each single font key that is present overrides its part;
    // a missing or zero FontSize keeps the current size.
    backColor_ = bag.read(QStringLiteral("BackColor"), kopr::SysColor(kopr::kColorWindow)).toInt();
    QFont f = font();
    const QVariant fv = bag.read(QStringLiteral("Font"));
    if (fv.isValid())
        f = fv.value<QFont>();
    if (bag.contains(QStringLiteral("FontBold")))
        f.setBold(bag.read(QStringLiteral("FontBold")).toBool());
    if (bag.contains(QStringLiteral("FontItalic")))
        f.setItalic(bag.read(QStringLiteral("FontItalic")).toBool());
    const QString name = bag.read(QStringLiteral("FontName"), QString()).toString();
    if (!name.isEmpty())
        f.setFamily(name);
    const double size = bag.read(QStringLiteral("FontSize"), 0.0).toDouble();
    if (size > 0)
        f.setPointSizeF(size);
    if (bag.contains(QStringLiteral("FontStrikethru")))
        f.setStrikeOut(bag.read(QStringLiteral("FontStrikethru")).toBool());
    if (bag.contains(QStringLiteral("FontUnderline")))
        f.setUnderline(bag.read(QStringLiteral("FontUnderline")).toBool());
    setFont(f);
    foreColor_ = bag.read(QStringLiteral("ForeColor"), kopr::SysColor(kopr::kColorWindowText)).toInt();
    applyColors();
    setReadOnly(bag.read(QStringLiteral("Locked"), false).toBool());
    // The text comes before the selection keys, so SelStart and SelLength select within it and a
    // saved SelText then replaces that selection.
    setText(bag.read(QStringLiteral("Text"), QString()).toString());
    const int selLength = bag.read(QStringLiteral("SelLength"), 0).toInt();
    const int selStart = bag.read(QStringLiteral("SelStart"), 0).toInt();
    setSelection(selStart, selLength);
    const QString selText = bag.read(QStringLiteral("SelText"), QString()).toString();
    if (!selText.isEmpty())
        insert(selText);
    // As in setPasswordChar, only a non-empty value changes the stored character and style; an
    // empty one just sets normal echo.
    const QString pc = bag.read(QStringLiteral("PasswordChar"), QString()).toString();
    if (!pc.isEmpty()) {
        passwordChar_ = pc.left(1);
        setStyle(passwordStyle());
    }
    setEchoMode(pc.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
    setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    autoSelAll_ = bag.read(QStringLiteral("AutoSelAll"), false).toBool();
    const int align = bag.read(QStringLiteral("Alignment"), 0).toInt();
    setAlignment((align == 1 ? Qt::AlignRight : align == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    // Numeric settings come last; afterdecimal defaults to 2, and a MaxLength of 0 or less gives
    // the field the 32767 limit.
    isNumber_ = bag.read(QStringLiteral("isNumber"), false).toBool();
    maxLength_ = bag.read(QStringLiteral("MaxLength"), 0).toInt();
    QLineEdit::setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    afterDecimal_ = bag.read(QStringLiteral("afterdecimal"), 2).toInt();
}

void FTextBox::WriteProperties(kopr::PropertyBag& bag) const
{
    const QFont f = font();
    bag.write(QStringLiteral("BackColor"), backColor_, kopr::SysColor(kopr::kColorWindow));
    bag.write(QStringLiteral("Font"), f);
    bag.write(QStringLiteral("FontBold"), f.bold(), false);
    bag.write(QStringLiteral("FontItalic"), f.italic(), false);
    bag.write(QStringLiteral("FontName"), f.family(), QString());
    bag.write(QStringLiteral("FontSize"), f.pointSizeF(), 0.0);
    bag.write(QStringLiteral("FontStrikethru"), f.strikeOut(), false);
    bag.write(QStringLiteral("FontUnderline"), f.underline(), false);
    bag.write(QStringLiteral("ForeColor"), foreColor_, kopr::SysColor(kopr::kColorWindowText));
    bag.write(QStringLiteral("Locked"), isReadOnly(), false);
    bag.write(QStringLiteral("Text"), text(), QString());
    bag.write(QStringLiteral("SelLength"), int(selectedText().size()), 0);
    // With nothing selected the caret position is saved, the same start keyPressEvent hands to the
    // numeric filter.
    bag.write(QStringLiteral("SelStart"), hasSelectedText() ? selectionStart() : cursorPosition(), 0);
    bag.write(QStringLiteral("SelText"), selectedText(), QString());
    bag.write(QStringLiteral("PasswordChar"), PasswordChar(), QString());
    bag.write(QStringLiteral("Enabled"), isEnabled(), true);
    bag.write(QStringLiteral("AutoSelAll"), autoSelAll_, false);
    bag.write(QStringLiteral("Alignment"), Alignment(), 0);
    bag.write(QStringLiteral("isNumber"), isNumber_, false);
    bag.write(QStringLiteral("MaxLength"), maxLength_, 0);
    bag.write(QStringLiteral("afterdecimal"), afterDecimal_, 2);
}
