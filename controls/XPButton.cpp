/*
 * An owner-drawn button that acts as a command button (mode 0), a toggle (mode 1) or an option
 * button (mode 2) whose options are grouped by host widget. Property setters check their range,
 * store the field, lay out again with calcLayout or resizeStep, Refresh, and pass the
 * saved-settings key to mark. Mouse and key handlers keep the MouseOver, ButtonDown and
 * DefaultLook bits of buttonState_ plus drawPressed_, emit form-style events, and send every click
 * through doClick, which acts by mode. Hover starts on a mouse move inside the button and ends
 * when a 50 ms poll or leaveEvent finds the pointer off the hit region. ReadProperties and
 * WriteProperties use the same keys and defaults as mark.
 */
#include "XPButton.h"

#include "PointerCodes.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

using kopr::OleColor;
using kopr::pointer::ButtonCode;
using kopr::pointer::ButtonsCode;
using kopr::pointer::ShiftCode;

namespace {

// System button colours, used both as constructor defaults and as the saved-settings defaults, so
// unchanged colours match on read and write.
constexpr OleColor kButtonFace = kopr::SysColor(kopr::kColorButtonFace);
constexpr OleColor kButtonText = kopr::SysColor(kopr::kColorButtonText);

// Option groups: the option buttons of one container, in joining order. A member leaves its
// group when it is destroyed, so no entry outlives its button.
QHash<const QWidget*, QList<QPointer<XPButton>>>& groups()
{
    // Built on first use. Keys are host widget pointers, used only as identities. optionToggle
    // drops a key once its list is empty, so the registry holds no empty groups.
    static QHash<const QWidget*, QList<QPointer<XPButton>>> registry;
    return registry;
}

// Windows virtual-key code of a Qt key (the codes the forms test).
int virtualKey(int key)
{
    // The arrow keys map to 37-40; keyPressEvent and keyReleaseEvent test that range as one block.
    switch (key) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Space: return 32;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    default: break;
    }
    // Function keys map in sequence from 112, e.g. F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    // Qt's codes for digits and capital letters equal their ASCII values, which are already the
    // virtual-key codes, e.g. Qt::Key_A is 65.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return key;
    // Any other key keeps only its low byte.
    return key & 0xFF;
}

}  // namespace

XPButton::XPButton(QWidget* parent) : QAbstractButton(parent)
{
    // The button paints every pixel itself, so Qt does not clear the background first. With mouse
    // tracking on, mouseMoveEvent fires with no button held, and that is what starts the hover.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Polls every 50 ms while hovering; CheckMouseLeave ends the hover once the pointer is off the
    // button.
    hoverTimer_.setInterval(50);
    connect(&hoverTimer_, &QTimer::timeout, this, &XPButton::CheckMouseLeave);

    // A new instance.
    hostWindow_ = parentWidget();
    captionAlign_ = 2;
    showFocusRect_ = true;
    hoverForeColor_ = kButtonText;
    hoverBackColor_ = kButtonFace;
    backColor_ = kButtonFace;
    // Runs after the colour fields are set, as every colour setter does.
    refreshDerivedColors();
}

XPButton::~XPButton()
{
    // Clearing value_ first matters: optionToggle resets every other member whenever the caller's
    // value_ is True, so a set option that ended would otherwise clear its group.
    hoverTimer_.stop();
    // An ending member leaves its group without touching the others.
    value_ = false;
    if (mode_ == 2)
        leaveGroup();
}

// ---------------------------------------------------------------------------------------------
// Properties

void XPButton::setButtonStyle(int style)
{
    // Values outside 0-7 are ignored silently. Here and in the other setters, the two ints are
    // scratch arguments to calcLayout, and whatever it leaves in them is not used.
    if (style < 0 || style > 7)
        return;
    buttonStyle_ = style;
    buildRegion();
    int a = 0, l = 0;
    calcLayout(a, true, l);
    refreshDerivedColors();
    Refresh();
    mark("BackStyle");
}

void XPButton::setMode(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    const int old = mode_;
    // Leaving option mode: the button leaves its group while mode_ still reads 2.
    if (old == 2 && mode < 2)
        optionToggle(-1);
    // Entering option mode joins the group. If value_ is already True, joining clears every other
    // member, e.g. switching a set toggle to mode 2 makes it the group's only set option.
    if (mode == 2 && old < 2) {
        mode_ = mode;  // the group sees the member as an option button
        optionToggle(1);
    }
    // A command button never holds True. mode_ is set first, although setValue(false) passes for
    // any mode.
    if (mode == 0 && old > 0) {
        mode_ = mode;
        setValue(false);
    }
    mode_ = mode;
    Refresh();
    mark("Mode");
}

void XPButton::setValue(bool on)
{
    // On is refused for a command button; Off is always stored, refreshed and marked.
    if (on && mode_ == 0)
        return;  // a command button keeps False
    value_ = on;
    // Selecting an option clears every other member of its group.
    if (on && mode_ == 2)
        optionToggle(0);
    Refresh();
    mark("Value");
}

void XPButton::setCaption(const QString& caption)
{
    updateAccessKey(caption);
    caption_ = caption;
    setAccessibleName(caption);
    int a = 0, l = 0;
    calcLayout(a, true, l);
    Refresh();
    mark("Caption");
}

void XPButton::updateAccessKey(const QString& caption)
{
    // The last "&" picks the key, e.g. "E&xit" gives "x" and grabs Alt+X. A trailing "&" gives an
    // empty key, which releases the shortcut without grabbing a new one.
    const int amp = caption.lastIndexOf(QLatin1Char('&'));
    if (amp < 0)
        return;  // no "&": the access key stays
    const QString key = amp + 1 < caption.size() ? caption.mid(amp + 1, 1) : QString();
    // Same key as before and already grabbed, or still no key: the shortcut is left as it is.
    if (key == accessKey_ && (shortcutId_ != 0 || key.isEmpty()))
        return;
    if (shortcutId_ != 0) {
        releaseShortcut(shortcutId_);
        shortcutId_ = 0;
    }
    accessKey_ = key;
    if (!key.isEmpty())
        shortcutId_ = grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key.at(0).toUpper().unicode()))));
}

void XPButton::setCaptionAlign(int align)
{
    if (align < 0 || align > 2)
        return;
    // A refused alignment leaves the field unchanged and nothing is marked.
    if (align < 2 && (pictureAlign_ == 4 || pictureAlign_ == 5) && hasPicture())
        return;  // with the picture above or below, the caption stays centred
    captionAlign_ = align;
    int a = 0, l = 0;
    calcLayout(a, true, l);
    Refresh();
    mark("CapAlign");
}

void XPButton::setCaptionStyle(int style)
{
    if (style < 0 || style > 2)
        return;
    // The key is marked even when there is no caption, but layout and redraw happen only when a
    // caption exists.
    captionStyle_ = style;
    mark("CapStyle");
    if (!caption_.isEmpty()) {
        int a = 0, l = 0;
        calcLayout(a, true, l);
        Refresh();
    }
}

void XPButton::setButtonShape(int shape)
{
    if (shape < 0 || shape > 6)
        return;
    buttonShape_ = shape;
    // Shape 3 forces a centred caption. It is changed directly, so "CapAlign" is not marked.
    if (shape == 3)
        captionAlign_ = 2;
    // The delay is lifted so that resizeStep, which lays out again in place of calcLayout, can
    // draw.
    drawingDelayed_ = false;
    resizeStep();
    mark("Shape");
}

void XPButton::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    // A zero size means none was set yet; 16 matches the "ImgSize" default.
    if (imgSize_ == 0)
        imgSize_ = 16;
    refreshPictureMetrics();
    int a = 0, l = 0;
    calcLayout(a, true, l);
    Refresh();
    mark("Image");
}

void XPButton::setPictureAlign(int align)
{
    if (align < 0 || align > 5)
        return;
    // The field is stored before setCaptionAlign(2), which is never refused and marks "CapAlign"
    // itself.
    pictureAlign_ = align;
    if (align == 4 || align == 5)
        setCaptionAlign(2);
    int a = 0, l = 0;
    calcLayout(a, true, l);
    Refresh();
    mark("ImgAlign");
}

void XPButton::setShowFocusRect(bool on)
{
    showFocusRect_ = on;
    // Dropping the focus rectangle also drops the default-button look. setDisplayAsDefault sets
    // that look only while the rectangle is on.
    if (buttonState_ & DefaultLook)
        buttonState_ &= ~DefaultLook;
    Refresh();
    mark("Focus");
}

int XPButton::PictureSize()
{
    // Slot = size / 8 - 2, e.g. 16 gives 0 and 48 gives 4. 28 gives 28 / 8 - 2 = 1, and 100 clamps
    // to 4.
    if (imgSize_ == 0)
        imgSize_ = 16;
    // Sizes other than 16-48 (only from a saved design) read as the nearest slot.
    return qBound(0, imgSize_ / 8 - 2, 4);
}

void XPButton::setPictureSize(int size)
{
    if (size < 0 || size > 4)
        return;
    // The inverse of PictureSize: slot 2 gives (2 + 2) * 8 = 32 pixels.
    imgSize_ = (size + 2) * 8;
    int a = 0, l = 0;
    calcLayout(a, true, l);
    Refresh();
    mark("ImgSize");
}

void XPButton::setMousePointer(int pointer)
{
    // 0 means the default cursor and 99 the custom icon; other numbers index applyCursor's table.
    mousePointer_ = qint16(pointer);
    applyCursor();
    mark("mPointer");
}

void XPButton::setMouseIcon(const QPixmap& icon)
{
    mouseIcon_ = icon;
    // Clearing the icon reapplies the current pointer number and marks nothing. With pointer 99
    // and no icon, applyCursor falls back to the table, where 99 is out of range, so the cursor is
    // unset.
    if (icon.isNull()) {
        applyCursor();
        return;
    }
    // A real icon switches the pointer to 99, which marks "mPointer" before "mIcon" is marked.
    setMousePointer(99);
    mark("mIcon");
}

void XPButton::applyCursor()
{
    if (mousePointer_ == 99 && !mouseIcon_.isNull())
        setCursor(QCursor(mouseIcon_));
    else if (mousePointer_ == 0)
        unsetCursor();
    else {
        // The host's standard pointers, by their numbers.
        static const Qt::CursorShape shapes[] = {
            Qt::ArrowCursor, Qt::ArrowCursor, Qt::CrossCursor, Qt::IBeamCursor, Qt::ArrowCursor,
            Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
            Qt::SizeHorCursor, Qt::UpArrowCursor, Qt::WaitCursor, Qt::ForbiddenCursor,
            Qt::BusyCursor, Qt::WhatsThisCursor, Qt::SizeAllCursor};
        // The table has 16 entries, and only 1-15 are used here; any other number unsets the
        // cursor.
        if (mousePointer_ > 0 && mousePointer_ < int(std::size(shapes)))
            setCursor(shapes[mousePointer_]);
        else
            unsetCursor();
    }
}

int XPButton::FontStyle() const
{
    const QFont f = font();
    // Bit flags 2 bold, 4 italic and 8 underline, e.g. bold plus underline gives 10. setFontStyle
    // reads the same bits back.
    return 2 * (f.bold() ? 1 : 0) + 4 * (f.italic() ? 1 : 0) + 8 * (f.underline() ? 1 : 0);
}

void XPButton::setFontStyle(int flags)
{
    QFont f = font();
    f.setBold(flags & 2);
    f.setItalic(flags & 4);
    f.setUnderline(flags & 8);
    setFont(f);  // font resource, re-layout, marks "Font" and redraw through the font change
}

void XPButton::setForeColor(OleColor color)
{
    // Setting the same colour again does nothing, and nothing is marked.
    if (color == foreColor_)
        return;
    foreColor_ = color;
    // Lock values 0 and 1 leave the hover text colour free, so it follows. foreColor_ is already
    // new, so setHoverForeColor sees equal colours and raises no lock.
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 1)
        setHoverForeColor(color);
    drawingDelayed_ = false;
    Refresh();
    mark("cFore");
}

void XPButton::setBackColor(OleColor color)
{
    backColor_ = kopr::TranslateColor(color);
    // Locks 0 and 2 leave the hover back colour free. It follows the gradient colour when a
    // gradient is on, and the raw colour otherwise. backColor_ holds the translated colour and is
    // set first, because setHoverBackColor compares against it.
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 2)
        setHoverBackColor(gradientMode_ != 0 ? gradientColor_ : color);
    refreshDerivedColors();
    Refresh();
    mark("cBack");
}

void XPButton::setGradientColor(OleColor color)
{
    // Writes the hover colour directly, with no lock update and no "cBHover" mark, only when a
    // gradient is on and the hover back colour is not locked.
    if ((hoverColorLocks_ == 0 || hoverColorLocks_ == 2) && gradientMode_ > 0)
        hoverBackColor_ = color;
    gradientColor_ = color;
    refreshDerivedColors();
    // With no gradient the colour is stored but not drawn, so no redraw is needed.
    if (gradientMode_ != 0)
        Refresh();
    mark("cGradient");
}

void XPButton::setGradientMode(int mode)
{
    if (mode < 0 || mode > 4)
        return;
    gradientMode_ = mode;
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 2) {
        // An unlocked hover back colour follows the gradient colour when a gradient is on, or the
        // back colour when it is off.
        hoverBackColor_ = mode > 0 ? gradientColor_ : backColor_;
        refreshDerivedColors();
    }
    Refresh();
    mark("Gradient");
}

void XPButton::setResetDefaultColors(bool)
{
    // Only a form designer resets the colours; at run time the setting has no effect.
}

void XPButton::setHoverColorLocks(int locks)
{
    // Bit 1 holds the hover back colour and bit 2 the hover text colour, e.g. 3 keeps both. Each
    // free colour is resynchronised and marked here.
    hoverColorLocks_ = locks;
    if (locks == 0 || locks == 2) {
        hoverBackColor_ = gradientMode_ != 0 ? gradientColor_ : backColor_;
        mark("cBHover");
    }
    if (locks == 0 || locks == 1) {
        hoverForeColor_ = foreColor_;
        mark("cFHover");
    }
    refreshDerivedColors();
    mark("LockHover");
}

void XPButton::setHoverForeColor(OleColor color)
{
    if (color == hoverForeColor_)
        return;
    hoverForeColor_ = color;
    mark("cFHover");
    // A hover text colour that differs from ForeColor adds lock bit 2 (0 to 2, 1 to 3). Nothing is
    // redrawn until the next Refresh.
    if (!kopr::SameColor(color, foreColor_)) {
        if (hoverColorLocks_ == 0)
            hoverColorLocks_ = 2;
        else if (hoverColorLocks_ == 1)
            hoverColorLocks_ = 3;
    }
}

void XPButton::setHoverBackColor(OleColor color)
{
    if (color == hoverBackColor_)
        return;
    hoverBackColor_ = color;
    // A hover back colour that differs from BackColor adds lock bit 1 (0 to 1, 2 to 3).
    if (!kopr::SameColor(color, backColor_)) {
        if (hoverColorLocks_ == 0)
            hoverColorLocks_ = 1;
        else if (hoverColorLocks_ == 2)
            hoverColorLocks_ = 3;
    }
    refreshDerivedColors();
    mark("cBHover");
}

void XPButton::Refresh()
{
    redrawButton();
}

void XPButton::DelayDrawing(bool delay)
{
    // While delayed, the setters keep changing fields; lifting the delay draws the result once.
    drawingDelayed_ = delay;
    if (!delay)
        Refresh();
}

void XPButton::setDisplayAsDefault(bool on)
{
    displayAsDefault_ = on;
    // The default look is shown only while the focus rectangle is enabled.
    if (showFocusRect_ && on)
        buttonState_ |= DefaultLook;
    else
        buttonState_ &= ~DefaultLook;
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Option groups

QList<XPButton*> XPButton::OptionGroup(const QWidget* container)
{
    QList<XPButton*> out;
    // constFind does not create an entry, unlike the registry[host] lookup in optionToggle.
    // Members that have been deleted are skipped, and the join order is kept.
    const auto it = groups().constFind(container);
    if (it == groups().constEnd())
        return out;
    for (const auto& member : *it)
        if (member)
            out << member.data();
    return out;
}

// action: -1 leave, 0 clear the others, 1 join, 2 ask (is any member set?).
bool XPButton::optionToggle(int action)
{
    const QWidget* host = hostWindow_.data();
    // A button with no parent belongs to no group. Every action then does nothing and returns
    // False.
    if (!host)
        return false;
    auto& registry = groups();
    // This may create an empty list; the check at the end removes it again.
    QList<QPointer<XPButton>>& members = registry[host];
    const int n = int(members.size());
    // For every action, a caller whose value_ is True first clears each other member, when it is
    // joining or the group is non-empty. A copy is walked, so the loop stays valid if the list
    // changes during the setValue calls.
    if ((action == 1 || n > 0) && value_) {
        const QList<QPointer<XPButton>> snapshot = members;
        for (const auto& other : snapshot)
            if (other && other != this)
                other->setValue(false);
    }
    bool found = false;
    if (action == 1) {
        // Joining twice adds no second entry.
        if (!members.contains(this)) {
            members.append(this);
        }
    } else if (action == -1) {
        // Null QPointers are entries of deleted buttons, so they are purged as well.
        members.removeAll(QPointer<XPButton>(this));
        // Entries of buttons that have ended are dropped as well.
        members.removeAll(QPointer<XPButton>());
    } else if (action == 2) {
        for (const auto& member : members)
            if (member && member->value_) {
                found = true;
                break;
            }
    }
    // found stays False for every action except 2, the ask.
    if (members.isEmpty())
        registry.remove(host);
    return found;
}

void XPButton::joinGroup() { optionToggle(1); }
void XPButton::leaveGroup() { optionToggle(-1); }

// ---------------------------------------------------------------------------------------------
// Input

void XPButton::doClick()
{
    // Only a left click counts; keys and access keys set lastButton_ to 1 before calling this, and
    // a double click sets it to -1.
    if (lastButton_ != 1)
        return;
    if (mode_ == 0) {
        emit Click();
        emit clicked(false);
    } else if (mode_ == 1) {
        // A toggle flips first, so clicked() carries the new state.
        setValue(!value_);
        emit Click();
        emit clicked(value_);
    } else {
        // Clicking an option that is already set emits nothing.
        if (value_)
            return;
        setValue(true);
        emit Click();
        emit clicked(true);
    }
}

bool XPButton::hitButton(const QPoint& pos) const
{
    if (!rect().contains(pos))
        return false;
    // An empty windowRegion_ means the whole rectangle is hit; otherwise the point must also lie
    // inside the shaped region.
    return windowRegion_.isEmpty() || windowRegion_.contains(pos);
}

bool XPButton::pointerOverMe(const QPoint& globalPos) const
{
    if (!isVisible())
        return false;
    return hitButton(mapFromGlobal(globalPos));
}

void XPButton::startHover(int button, const QPointF& pos)
{
    if (hoverTimerOn_)
        return;
    // The bounds check is inclusive, so x equal to width() still starts a hover.
    if (pos.x() < 0 || pos.y() < 0 || pos.x() > width() || pos.y() > height())
        return;
    buttonState_ |= MouseOver;
    emit MouseOnButton(true);
    hoverTimer_.start();
    hoverTimerOn_ = true;
    drawingDelayed_ = false;
    // Entering with the left button held (code 1) draws the face pressed at once.
    if (button == 1)
        drawPressed_ = true;
    Refresh();
}

void XPButton::CheckMouseLeave()
{
    if (!hoverTimerOn_)
        return;
    // Polled by the timer; the hover ends only once the pointer is off the visible hit region.
    if (pointerOverMe(QCursor::pos()))
        return;
    endHover();
}

void XPButton::endHover()
{
    hoverTimer_.stop();
    buttonState_ &= ~MouseOver;
    hoverTimerOn_ = false;
    drawingDelayed_ = false;
    emit MouseOnButton(false);
    // Leaving while a button is held drops the pressed drawing; ButtonDown stays set until the
    // release.
    drawPressed_ = false;
    Refresh();
}

void XPButton::pressLeft()
{
    buttonState_ |= ButtonDown;
    drawPressed_ = true;
    drawingDelayed_ = false;
    Refresh();
}

void XPButton::mousePressEvent(QMouseEvent* event)
{
    const int button = ButtonCode(event->button());
    // Recorded for doClick and mouseDoubleClickEvent.
    lastButton_ = button;
    if (button == 1)
        pressLeft();  // the press is captured by the implicit grab
    emit MouseDown(button, ShiftCode(event->modifiers()), event->position().x(), event->position().y());
    event->accept();
}

void XPButton::mouseReleaseEvent(QMouseEvent* event)
{
    int button = ButtonCode(event->button());
    drawPressed_ = false;
    if (button == 1) {
        buttonState_ &= ~ButtonDown;
        drawingDelayed_ = false;
        // Only a command button redraws here; for modes 1 and 2 the redraw comes from setValue
        // inside doClick.
        if (mode_ == 0)
            Refresh();
    }
    emit MouseUp(button, ShiftCode(event->modifiers()), event->position().x(), event->position().y());
    // Trace of a double click: press, release and click; then the double-click event sets
    // afterDoubleClick_. The next release resets lastButton_ to 1, so the flag alone blocks a
    // second click.
    lastButton_ = button;
    event->accept();
    // The click follows a left release over the button, but not the release of a double click.
    if (lastButton_ == 1 && hitButton(event->position().toPoint()) && !afterDoubleClick_)
        doClick();
    afterDoubleClick_ = false;
}

void XPButton::mouseMoveEvent(QMouseEvent* event)
{
    const int buttons = ButtonsCode(event->buttons());
    // Every move calls startHover, which returns at once after the hover has begun.
    startHover(buttons, event->position());
    emit MouseMove(buttons, ShiftCode(event->modifiers()), event->position().x(), event->position().y());
    event->accept();
}

void XPButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    // With no event, the cursor's current position is used.
    const QPointF pos = event ? event->position() : QPointF(p);
    emit DoubleClick(lastButton_);
    if (lastButton_ == 1) {
        pressLeft();
        emit MouseDown(1, 0, pos.x(), pos.y());
        // -1 keeps doClick out until the next release sets lastButton_ again.
        lastButton_ = -1;
    } else {
        emit MouseDown(1, 0, pos.x(), pos.y());
    }
    afterDoubleClick_ = true;
    if (event)
        event->accept();
}

void XPButton::leaveEvent(QEvent* event)
{
    // The pointer has left the window: the poll's finding, without waiting for the next tick.
    if (hoverTimerOn_ && !pointerOverMe(QCursor::pos()))
        endHover();
    else if (hoverTimerOn_ && !underMouse())
        endHover();
    QAbstractButton::leaveEvent(event);
}

void XPButton::keyPressEvent(QKeyEvent* event)
{
    const int shift = ShiftCode(event->modifiers());
    int keyCode = virtualKey(event->key());
    if (keyCode >= 37 && keyCode <= 40) {
        // The container receives the arrow key in the button's place.
        keyCode = 0;
        if (hostWindow_)
            QCoreApplication::postEvent(hostWindow_.data(),
                                        new QKeyEvent(QEvent::KeyPress, event->key(), event->modifiers()));
    } else if (keyCode == 32 && !(buttonState_ & ButtonDown)) {
        // MouseOver is set just for this draw, so Space shows the hovered and pressed face. It is
        // removed again unless a real hover is running.
        buttonState_ |= MouseOver | ButtonDown;
        drawPressed_ = true;
        Refresh();
        if (!hoverTimerOn_)
            buttonState_ &= ~MouseOver;
    }
    if (keyCode != 0)
        emit KeyDown(keyCode, shift);
    // Printable text gives its first character, e.g. the A key yields KeyDown(65) and KeyPress(97)
    // for "a". Enter, Escape, Backspace and Tab pass their virtual-key codes.
    if (!event->text().isEmpty() && event->text().at(0).unicode() >= 32) {
        int keyAscii = event->text().at(0).unicode();
        emit KeyPress(keyAscii);
    } else if (keyCode == 13 || keyCode == 27 || keyCode == 8 || keyCode == 9) {
        int keyAscii = keyCode;
        emit KeyPress(keyAscii);
    }
    event->accept();
}

void XPButton::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are swallowed, so holding Space gives one click on the final release.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const int shift = ShiftCode(event->modifiers());
    int keyCode = virtualKey(event->key());
    drawPressed_ = false;
    if (keyCode == 32) {
        if (buttonState_ & ButtonDown) {
            buttonState_ &= ~ButtonDown;
            lastButton_ = 1;
            // A command button reports KeyUp after the click, through the check below. Toggles and
            // options report it before the click and zero keyCode so that it is not sent twice.
            if (mode_ == 0) {
                Refresh();
                doClick();
            } else {
                emit KeyUp(keyCode, shift);
                keyCode = 0;
                doClick();
            }
        }
    } else if (keyCode >= 37 && keyCode <= 40) {
        keyCode = 0;
        // Releasing an arrow selects an option that is not yet set.
        if (mode_ == 2 && !value_) {
            lastButton_ = 1;
            doClick();
        }
    } else if (keyCode == 16) {
        keyCode = 0;
    }
    if (keyCode != 0)
        emit KeyUp(keyCode, shift);
    event->accept();
}

void XPButton::setDefaultButton(bool on)
{
    // Earlier ids are released first, so repeated calls do not pile up grabbed shortcuts.
    for (int id : std::as_const(defaultKeyIds_))
        releaseShortcut(id);
    defaultKeyIds_.clear();
    if (on)
        defaultKeyIds_ << grabShortcut(QKeySequence(Qt::Key_Return)) << grabShortcut(QKeySequence(Qt::Key_Enter));
    setDisplayAsDefault(on);
}

void XPButton::setCancelButton(bool on)
{
    for (int id : std::as_const(cancelKeyIds_))
        releaseShortcut(id);
    cancelKeyIds_.clear();
    if (on)
        cancelKeyIds_ << grabShortcut(QKeySequence(Qt::Key_Escape));
}

void XPButton::AccessKeyPress(int keyAscii)
{
    if (!isEnabled() || isHidden())
        return;
    // Enter and Escape, from the default and cancel shortcuts, click only command buttons;
    // access-key letters click in every mode.
    if ((keyAscii == 13 || keyAscii == 27) && mode_ > 0)
        return;
    if (!(buttonState_ & DefaultLook))
        Refresh();
    lastButton_ = 1;
    doClick();
}

void XPButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // An option gaining focus selects itself only when no member of its group is set. Its value_
    // is False, so the ask does not clear the others.
    if (mode_ == 2 && !value_ && !optionToggle(2)) {
        lastButton_ = 1;
        doClick();
    }
}

void XPButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);  // no lost-focus handling of its own
}

bool XPButton::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        auto* se = static_cast<QShortcutEvent*>(event);
        if (se->shortcutId() == shortcutId_ && shortcutId_ != 0 && isEnabled() && isVisible()) {
            // Access key, default and cancel shortcuts reach AccessKeyPress as the character code,
            // 13 and 27.
            AccessKeyPress(accessKey_.isEmpty() ? 0 : accessKey_.at(0).unicode());
            return true;
        }
        if (defaultKeyIds_.contains(se->shortcutId())) {
            AccessKeyPress(13);
            return true;
        }
        if (cancelKeyIds_.contains(se->shortcutId())) {
            AccessKeyPress(27);
            return true;
        }
    }
    if (event->type() == QEvent::ParentChange)
        hostWindow_ = parentWidget();
    return QAbstractButton::event(event);
}

void XPButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // During ReadProperties the font and enabled changes would otherwise lay out, redraw and mark
    // before the load finishes.
    if (loading_)
        return;  // loading sets the fields directly
    switch (event->type()) {
    case QEvent::EnabledChange:
        // Drawing is delayed around the region rebuild and layout, and lifting the delay at the
        // end redraws once.
        if (mode_ == 0 && buttonStyle_ == 3) {
            DelayDrawing(true);
            buildRegion();
            int a = 0, l = 0;
            calcLayout(a, true, l);
            DelayDrawing(false);
        } else {
            Refresh();
        }
        mark("Enabled");
        break;
    case QEvent::FontChange: {
        int a = 0, l = 0;
        calcLayout(a, true, l);
        Refresh();
        mark("Font");
        break;
    }
    case QEvent::PaletteChange:
        // The container's back colour changed.
        if (buttonShape_ > 3 || buttonStyle_ == 5)
            Refresh();
        break;
    default:
        break;
    }
}

OleColor XPButton::containerBackColor() const
{
    const QWidget* host = parentWidget();
    // The parent's window colour, or the button's own when there is no parent. It is the default
    // for "cBack".
    return kopr::FromQColor(host ? host->palette().color(QPalette::Window) : palette().color(QPalette::Window));
}

// ---------------------------------------------------------------------------------------------
// Saved settings

void XPButton::ReadProperties(const kopr::PropertyBag& bag)
{
    hostWindow_ = parentWidget();
    DelayDrawing(true);
    // The group is left before mode_ and value_ are overwritten by the saved values.
    const bool wasOption = mode_ == 2;
    if (wasOption)
        leaveGroup();
    // Read before any field changes; it is the default when "cBack" is missing.
    const OleColor formBack = containerBackColor();
    caption_ = bag.read(QStringLiteral("Caption"), QString()).toString();
    captionAlign_ = bag.read(QStringLiteral("CapAlign"), 2).toInt();
    buttonStyle_ = bag.read(QStringLiteral("BackStyle"), 0).toInt();
    buttonShape_ = bag.read(QStringLiteral("Shape"), 0).toInt();
    gradientMode_ = bag.read(QStringLiteral("Gradient"), 0).toInt();
    gradientColor_ = bag.read(QStringLiteral("cGradient"), kButtonFace).toInt();
    foreColor_ = bag.read(QStringLiteral("cFore"), kButtonText).toInt();
    const QVariant f = bag.read(QStringLiteral("Font"));
    // Set around the font and enabled changes, so changeEvent skips its re-layout and marks.
    loading_ = true;
    if (f.isValid() && f.canConvert<QFont>())
        QWidget::setFont(f.value<QFont>());
    showFocusRect_ = bag.read(QStringLiteral("Focus"), true).toBool();
    mode_ = bag.read(QStringLiteral("Mode"), 0).toInt();
    value_ = bag.read(QStringLiteral("Value"), false).toBool();
    const QVariant image = bag.read(QStringLiteral("Image"));
    picture_ = image.isValid() ? image.value<QPixmap>() : QPixmap();
    imgSize_ = bag.read(QStringLiteral("ImgSize"), 16).toInt();
    pictureAlign_ = bag.read(QStringLiteral("ImgAlign"), 0).toInt();
    hoverForeColor_ = bag.read(QStringLiteral("cFHover"), kButtonText).toInt();
    QWidget::setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    loading_ = false;
    backColor_ = bag.read(QStringLiteral("cBack"), formBack).toInt();
    // Read after cBack, whose value is this key's default, as in WriteProperties.
    hoverBackColor_ = bag.read(QStringLiteral("cBHover"), backColor_).toInt();
    hoverColorLocks_ = bag.read(QStringLiteral("LockHover"), 0).toInt();
    captionStyle_ = bag.read(QStringLiteral("CapStyle"), 0).toInt();
    const QVariant icon = bag.read(QStringLiteral("mIcon"));
    if (icon.isValid())
        setMouseIcon(icon.value<QPixmap>());
    // Read after the icon, so the saved pointer number replaces the 99 that setMouseIcon sets.
    setMousePointer(bag.read(QStringLiteral("mPointer"), 0).toInt());

    refreshPictureMetrics();
    refreshDerivedColors();
    // Grabs the access key, lays out and marks "Caption" from the loaded text.
    setCaption(caption_);
    // Joins with the loaded value; a saved True clears the other members.
    if (mode_ == 2)
        optionToggle(1);
    drawingDelayed_ = false;
    resizeStep();
}

void XPButton::WriteProperties(kopr::PropertyBag& bag) const
{
    // Each default matches the one ReadProperties uses for the same key. Mode, Value, Font and
    // cBack have none. The picture and icon are written only when set, and reading treats a
    // missing key as none.
    bag.write(QStringLiteral("Caption"), caption_, QString());
    bag.write(QStringLiteral("CapAlign"), captionAlign_, 2);
    bag.write(QStringLiteral("BackStyle"), buttonStyle_, 0);
    bag.write(QStringLiteral("Shape"), buttonShape_, 0);
    bag.write(QStringLiteral("Font"), font());
    bag.write(QStringLiteral("cFore"), foreColor_, kButtonText);
    bag.write(QStringLiteral("cFHover"), hoverForeColor_, kButtonText);
    bag.write(QStringLiteral("cBHover"), hoverBackColor_, backColor_);
    bag.write(QStringLiteral("Focus"), showFocusRect_, true);
    bag.write(QStringLiteral("LockHover"), hoverColorLocks_, 0);
    bag.write(QStringLiteral("cGradient"), gradientColor_, kButtonFace);
    bag.write(QStringLiteral("Gradient"), gradientMode_, 0);
    bag.write(QStringLiteral("CapStyle"), captionStyle_, 0);
    bag.write(QStringLiteral("Mode"), mode_);
    bag.write(QStringLiteral("Value"), value_);
    bag.write(QStringLiteral("ImgAlign"), pictureAlign_, 0);
    if (!picture_.isNull())
        bag.write(QStringLiteral("Image"), picture_);
    bag.write(QStringLiteral("ImgSize"), imgSize_, 16);
    bag.write(QStringLiteral("Enabled"), isEnabled(), true);
    bag.write(QStringLiteral("cBack"), backColor_);
    bag.write(QStringLiteral("mPointer"), mousePointer_, 0);
    if (!mouseIcon_.isNull())
        bag.write(QStringLiteral("mIcon"), mouseIcon_);
}
