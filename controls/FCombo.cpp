/*
 * Implements a flat combo box that paints its own face over QComboBox and keeps its own copy of
 * the shown text in label_. Entries are added and cleared with signals blocked, so only a real
 * choice, made from the list or through setListIndex, reaches onChoice; onChoice copies the entry
 * into label_ and the field, moves the focus, resets the face and emits Click. Mouse events set
 * look_ and paintEvent draws from it, while SetIt returns it to the normal look after choices,
 * resizes, leaving and focus loss. Setters report each change through mark as PropertyChanged with
 * the property's name.
 */
#include "FCombo.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

using kopr::OleColor;

namespace {
constexpr int kHeight = 20;     // the combo box's height for the design font (300 twips)
constexpr int kMinWidth = 26;   // 390 twips
constexpr OleColor kHoverFrame = 0x6A240A;
constexpr OleColor kHoverBox = 0xD2BDB6;
constexpr OleColor kPressedBox = 0xB59285;

// The 7 x 4 drop-down glyph: rows of 7, 5, 3 and 1 black pixels.
void drawGlyph(QPainter& p, int x, int y)
{
    p.setPen(Qt::black);
    for (int row = 0; row < 4; ++row)
        p.drawLine(x + row, y + row, x + 6 - row, y + row);
}
}  // namespace

FCombo::FCombo(QWidget* parent) : QComboBox(parent)
{
    // No entry is chosen until one is picked (adding the first entry does not choose it).
    setPlaceholderText(QStringLiteral(" "));
    // Needed so that mouseMoveEvent arrives without a button held, which is what turns on the
    // hover look.
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setMinimumWidth(kMinWidth);
    // A choice that changes the index reaches onChoice through this connection; onChoice then sets
    // choiceHandled_, which keeps the activated handler below from running it again until
    // showPopup clears the flag.
    connect(this, &QComboBox::currentIndexChanged, this, &FCombo::onChoice);
    // Picking the entry that is already chosen is a choice as well.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!choiceHandled_)
            onChoice(index);
    });
    applyColors();
}

// 1785 twips at 15 twips per pixel (the ratio of the height constant) gives a preferred width of
// 119 pixels.
QSize FCombo::sizeHint() const { return QSize(1785 / 15, kHeight); }
QSize FCombo::minimumSizeHint() const { return QSize(kMinWidth, kHeight); }

void FCombo::Clear()
{
    // Taken before clearing, because afterwards the field is always empty; Change is emitted only
    // when an editable field really lost text.
    const bool hadText = editable_ && lineEdit() && !lineEdit()->text().isEmpty();
    {
        // With the combo box blocked, emptying the list reaches no onChoice, so clearing emits no
        // Click; blocking the field too keeps its textChanged hook from emitting Change, leaving
        // only the single Change after this block.
        const QSignalBlocker block(this);
        clear();
        setCurrentIndex(-1);
        if (lineEdit()) {
            const QSignalBlocker blockField(lineEdit());
            lineEdit()->clear();
        }
        label_.clear();
    }
    update();
    if (hadText)
        emit Change();
}

void FCombo::AddItem(const QString& item, int index)
{
    const QSignalBlocker block(this);
    const int keep = currentIndex();
    // Positions 0 to count() insert (count() appends at the end), a negative index appends, and a
    // larger one leaves the list unchanged.
    if (index >= 0 && index <= count())
        insertItem(index, item);
    else if (index < 0)
        addItem(item);
    else
        return;
    // Only the unchosen state is restored: if nothing was chosen and the insert chose an entry,
    // the index goes back to -1. A chosen entry that shifts, say from 2 to 3 after an insert at 0,
    // keeps its new index.
    if (currentIndex() != keep && keep < 0)
        setCurrentIndex(-1);
}

void FCombo::RemoveItem(int index)
{
    // Out-of-range positions are ignored. Unlike AddItem, no signals are blocked here, so a change
    // of the current index caused by the removal runs onChoice.
    if (index >= 0 && index < count())
        removeItem(index);
}

void FCombo::setList(int index, const QString& text)
{
    setItemText(index, text);
    mark("List");
}

void FCombo::setListIndex(int index)
{
    // -1 is accepted and clears the choice; onChoice returns early on it, so no Click follows and
    // label_ keeps its text. Choosing the entry that is already current changes no index, so only
    // PropertyChanged is emitted.
    if (index < -1 || index >= count())
        return;  // refused: nothing changes, nothing is reported
    setCurrentIndex(index);
    mark("ListIndex");
}

QString FCombo::Text() const
{
    if (editable_ && lineEdit())
        return lineEdit()->text();
    return label_;
}

void FCombo::setTextValue(const QString& text)
{
    // Both the field and label_ take the text, so it survives a switch between editable and
    // list-only mode.
    if (lineEdit())
        lineEdit()->setText(text);
    label_ = text;
    update();
    mark("Text");
}

void FCombo::setEnabledText(bool on)
{
    // Returning early also avoids connecting a second textChanged hook to the same field.
    if (on == editable_)
        return;
    editable_ = on;
    // Signals stay blocked until the method returns, so switching the mode cannot run onChoice or
    // emit Click.
    const QSignalBlocker block(this);
    setEditable(on);
    // Qt creates a new field when the box becomes editable; it gets no frame, label_'s text, this
    // object's focus filter and a Change hook that falls silent once the box is list-only again,
    // and is then placed inside the painted face.
    if (on && lineEdit()) {
        lineEdit()->setFrame(false);
        lineEdit()->setText(label_);
        lineEdit()->installEventFilter(this);
        connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
            if (editable_)
                emit Change();
        });
        placeField();
    }
    applyColors();
    update();
    mark("EnabledText");
}

void FCombo::setBackColor(OleColor color)
{
    backColor_ = color;
    applyColors();
    SetIt();
    mark("BackColor");
}

void FCombo::setForeColor(OleColor color)
{
    foreColor_ = color;
    applyColors();
    mark("ForeColor");
}

void FCombo::applyColors()
{
    // Base and Text reach the editable field; paintEvent uses foreColor_ directly for the label.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, kopr::ToQColor(backColor_));
    pal.setColor(QPalette::Text, kopr::ToQColor(foreColor_));
    pal.setColor(QPalette::WindowText, kopr::ToQColor(foreColor_));
    setPalette(pal);
}

bool FCombo::eventFilter(QObject* watched, QEvent* event)
{
    // The field selects all its text when it gets the focus.
    if (lineEdit() && watched == lineEdit() && event->type() == QEvent::FocusIn) {
        const bool handled = QComboBox::eventFilter(watched, event);
        // Queued so the select-all runs only after the focus-in event has been fully handled, and
        // the field's own focus handling cannot replace the selection.
        QMetaObject::invokeMethod(lineEdit(), &QLineEdit::selectAll, Qt::QueuedConnection);
        return handled;
    }
    return QComboBox::eventFilter(watched, event);
}

void FCombo::SetDropdownWidth(int pixels)
{
    // Rows are measured from the list's first row, or from the font height when there is no view,
    // and never below 1. Example: pixels 200, height 20 and row 16 give (200 - 20) / 16 = 11
    // visible items; at least one is always shown.
    const int row = qMax(1, view() ? view()->sizeHintForRow(0) : fontMetrics().height());
    setMaxVisibleItems(qMax(1, (pixels - height()) / row));
}

void FCombo::SetCboWidth(int twips)
{
    // Twips become pixels at 15 per pixel: 3000 twips give a 200-pixel minimum, and negative
    // values become 0.
    if (view())
        view()->setMinimumWidth(qMax(0, twips / 15));
}

void FCombo::SelAll()
{
    if (lineEdit())
        lineEdit()->selectAll();
}

void FCombo::SetF()
{
    // Does nothing in list-only mode or while the field is disabled.
    if (editable_ && lineEdit() && lineEdit()->isEnabled())
        lineEdit()->setFocus();
}

void FCombo::SetIt()
{
    look_ = 0;
    update();
}

void FCombo::showPopup()
{
    // Each new drop-down lets the activated handler run onChoice again, so re-picking the current
    // entry still emits Click.
    choiceHandled_ = false;
    QComboBox::showPopup();
}

void FCombo::onChoice(int index)
{
    if (index < 0)
        return;
    choiceHandled_ = true;
    const QString chosen = itemText(index);
    if (lineEdit())
        lineEdit()->setText(chosen);
    label_ = chosen;
    // The focus moves only while the box is shown, so choices made before it appears do not take
    // the focus.
    if (isVisible()) {
        if (editable_ && lineEdit())
            lineEdit()->setFocus();
        else
            setFocus();
    }
    SetIt();
    emit Click();
}

void FCombo::placeField()
{
    if (editable_ && lineEdit()) {
        // The field spans x 3 to width - 18, clear of the arrow part, and is at most height - 2
        // tall, centred. Example: width 119, height 20 and a field hint of 22 give a 98 x 18 field
        // at y 1.
        const int h = lineEdit()->sizeHint().height();
        lineEdit()->setGeometry(3, qMax(1, (height() - qMin(h, height() - 2)) / 2), qMax(1, width() - 21),
                                qMin(h, height() - 2));
    }
}

// ---------------------------------------------------------------------------------------------
// Face

void FCombo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    // Normal face: frame in the button face, the field, the arrow box and the glyph.
    p.fillRect(rect(), Qt::white);
    p.setPen(kopr::ToQColor(kopr::SysColor(kopr::kColorButtonFace)));
    p.drawRect(0, 0, w - 1, h - 1);
    p.fillRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)), kopr::ToQColor(backColor_));
    p.fillRect(QRect(QPoint(w - 17, 2), QPoint(w - 3, h - 3)), kopr::ToQColor(kopr::SysColor(kopr::kColorButtonFace)));
    // The glyph sits 13 pixels from the right edge and is centred: height 20 puts its four rows at
    // y 8 to 11.
    const int glyphX = w - 13, glyphY = h / 2 - 2;
    // Both hover (1) and pressed (2) paint over the normal frame and arrow box; only the box
    // colour differs.
    if (look_ >= 1) {
        // Hover: dark-blue frame, a separator and a light arrow box (pressed: a darker box).
        p.setPen(kopr::ToQColor(kHoverFrame));
        p.drawRect(0, 0, w - 1, h - 1);
        p.drawLine(w - 18, 1, w - 18, h - 2);
        p.fillRect(QRect(QPoint(w - 17, 1), QPoint(w - 2, h - 2)), kopr::ToQColor(look_ == 2 ? kPressedBox : kHoverBox));
    }
    drawGlyph(p, glyphX, glyphY);
    // The label is drawn only in list-only mode, since the editable field shows its own text; the
    // clip keeps long labels out of the arrow part.
    if (!editable_ && !label_.isEmpty()) {
        p.setPen(isEnabled() ? kopr::ToQColor(foreColor_) : palette().color(QPalette::Disabled, QPalette::Text));
        p.setFont(font());
        const QRect labelBox(3, 0, qMax(0, w - 20 - 3), h);
        p.setClipRect(labelBox);
        p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
    }
}

void FCombo::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    // Holds the width at kMinWidth or more even when a layout resizes the box below its minimum.
    if (width() < kMinWidth)
        resize(kMinWidth, height());
    placeField();
    SetIt();
}

void FCombo::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted and QComboBox's own press handling is skipped, so the list drops only
    // on release; hoverOn_ is cleared so the next move restores the hover look.
    event->accept();
    hoverOn_ = false;
    if (event->button() != Qt::LeftButton)
        return;
    // The arrow part is the rightmost 16 pixels.
    if (event->position().x() < width() - 16)
        return;  // no pressed look left of the arrow part
    look_ = 2;
    update();
}

void FCombo::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    hoverOn_ = false;
    look_ = 1;
    update();
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // In editable mode a release left of x = width - 20 only focuses the field; any other left
    // release, including one anywhere in list-only mode, emits Expand and drops the list.
    if (event->position().x() < width() - 20 && editable_ && lineEdit()) {
        lineEdit()->setFocus();
        return;
    }
    emit Expand();
    setFocus();
    showPopup();
}

void FCombo::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF pos = event->position();
    const bool inside = pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height();
    if (inside) {
        // hoverOn_ limits the repaint to the move that enters the box instead of every move.
        if (hoverOn_)
            return;
        hoverOn_ = true;
        look_ = 1;
        update();
    } else {
        hoverOn_ = false;
        SetIt();
    }
}

void FCombo::leaveEvent(QEvent* event)
{
    hoverOn_ = false;
    SetIt();
    QComboBox::leaveEvent(event);
}

void FCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    SetIt();
}

void FCombo::keyPressEvent(QKeyEvent* event)
{
    QComboBox::keyPressEvent(event);
}

void FCombo::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event passes on to the parent widget.
    event->ignore();  // the wheel does not change the choice
}

// ---------------------------------------------------------------------------------------------
// Saved settings

void FCombo::ReadProperties(const kopr::PropertyBag& bag)
{
    const QVariant f = bag.read(QStringLiteral("Font"));
    if (f.isValid())
        setFont(f.value<QFont>());
    // Colours come back as ints with the system colours as defaults; applyColors and SetIt then
    // repaint with them.
    foreColor_ = bag.read(QStringLiteral("ForeColor"), kopr::SysColor(kopr::kColorWindowText)).toInt();
    backColor_ = bag.read(QStringLiteral("BackColor"), kopr::SysColor(kopr::kColorWindow)).toInt();
    applyColors();
    SetIt();
    const int index = bag.read(QStringLiteral("ListIndex"), 0).toInt();
    // Restored only within -1 to count() - 1; this setCurrentIndex is not blocked, so a change
    // runs onChoice and emits Click.
    if (index >= -1 && index < count())
        setCurrentIndex(index);
    // Read last; a missing key makes the box editable.
    setEnabledText(bag.read(QStringLiteral("EnabledText"), true).toBool());
}

void FCombo::WriteProperties(kopr::PropertyBag& bag) const
{
    bag.write(QStringLiteral("Font"), font());
    bag.write(QStringLiteral("ForeColor"), foreColor_, kopr::SysColor(kopr::kColorWindowText));
    bag.write(QStringLiteral("BackColor"), backColor_, kopr::SysColor(kopr::kColorWindow));
    bag.write(QStringLiteral("Text"), currentText(), QStringLiteral("Combo1"));
    bag.write(QStringLiteral("EnabledText"), editable_, true);
    bag.write(QStringLiteral("ListIndex"), currentIndex(), 0);
}
