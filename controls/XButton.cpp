/*
 * Draws a mouse-only command button into an off-screen image and restyles it on hover, press and
 * release. Setters and most events call SetButton, which refills face_, draws the optional frame
 * and lays out the picture and caption. paintEvent only copies face_ to the screen, and edges adds
 * 3-D borders on top. A hover starts on the first mouse move, after which a 50 ms timer polls
 * CheckHover until the pointer leaves the rectangle recorded at entry. ReadProperties and
 * WriteProperties share keys and defaults, so a setting left at its default is neither stored nor
 * lost.
 */
#include "XButton.h"

#include "PointerCodes.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using kopr::OleColor;
using kopr::pointer::ButtonCode;
using kopr::pointer::ShiftCode;

namespace {
// Under the default rounding mode std::nearbyint rounds halves to even: 2.5 gives 2, 3.5 gives 4.
int roundEven(double v) { return int(std::nearbyint(v)); }
constexpr int kTw = 15;  // twips to the pixel
}  // namespace

XButton::XButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);  // operated by the mouse alone
    // Polling keeps a hover alive while the pointer sits still; mouseMoveEvent starts the timer
    // and CheckHover stops it.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &XButton::CheckHover);
    resize(1320 / kTw, 570 / kTw);
}

OleColor XButton::GrayPixel(OleColor c)
{
    const int r = c & 0xFF;
    const int g = (c & 0xFFFF) / 256;
    const int b = c / 65536;
    // Fixed-point weights out of 32768 for red, green and blue. Pure red 0x0000FF gives
    // 255*9798/32768 = 76, so grey 0x4C4C4C.
    const int grey = (r * 9798 + g * 19235 + b * 3735) / 32768;
    return grey | (grey << 8) | (grey << 16);
}

// ---------------------------------------------------------------------------------------------
// Properties

void XButton::setCaption(const QString& caption)
{
    caption_ = caption;
    setAccessibleName(caption);
    // The new caption shows at once (the face is repainted with it).
    SetButton();
    mark("Caption");
}

// The colour, frame and layout setters pass their saved-settings key to mark and rebuild the face
// so the change shows; the keys match those in ReadProperties and WriteProperties.
void XButton::setIfDraw(bool on) { ifDraw_ = on; mark("IfDraw"); SetButton(); }
void XButton::setForeColor(OleColor c) { foreColor_ = c; mark("ForeColor"); SetButton(); }
void XButton::setMouseOnColor(OleColor c) { mouseOnColor_ = c; mark("MouseOnColor"); SetButton(); }
void XButton::setMouseDownColor(OleColor c) { mouseDownColor_ = c; mark("MouseDownColor"); SetButton(); }
void XButton::setStyle3DColor1(OleColor c) { style3DColor1_ = c; mark("Style3dColor1"); SetButton(); }
void XButton::setStyle3DColor2(OleColor c) { style3DColor2_ = c; mark("Style3dColor2"); SetButton(); }
void XButton::setStyleColor(OleColor c) { styleColor_ = c; mark("StyleColor"); SetButton(); }
void XButton::setStyleColor2(OleColor c) { styleColor2_ = c; mark("StyleColor2"); SetButton(); }
void XButton::setStyle(int layout) { style_ = layout; mark("style"); SetButton(); }
void XButton::setTag(const QString& tag) { tag_ = tag; mark("Tag"); }
void XButton::setToolTipText(const QString& text) { setToolTip(text); mark("ToolTip"); }

void XButton::setBackColor(OleColor color)
{
    // The face colour and the background behind a disabled picture follow the back colour.
    backColor_ = color;
    faceColour_ = color;
    holderBack_ = color;
    mark("BackColor");
    SetButton();
}

void XButton::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    mark("Picture");
    SetButton();
}

// ---------------------------------------------------------------------------------------------
// Painting

void XButton::ensureFace()
{
    // A zero-sized widget still gets a 1x1 image. On a size change the old face stays at the top
    // left and the new area takes the back colour until the face is repainted.
    const QSize size(qMax(1, width()), qMax(1, height()));
    if (face_.size() != size) {
        QImage next(size, QImage::Format_RGB32);
        next.fill(kopr::ToQColor(backColor_));
        if (!face_.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, face_);
        }
        face_ = next;
    }
}

void XButton::SetButton()
{
    ensureFace();
    const int w = face_.width(), h = face_.height();
    // A face colour of 0 counts as unset and falls back to the back colour.
    if (faceColour_ == 0)
        faceColour_ = backColor_;
    {
        QPainter p(&face_);
        p.fillRect(0, 0, w, h, kopr::ToQColor(faceColour_));
        if (ifDraw_) {
            const QRgb c1 = kopr::ToQRgb(styleColor_);
            // StyleColor2 of -1 means a one-colour frame; any other value draws StyleColor on the
            // left and top and StyleColor2 on the right and bottom.
            if (styleColor2_ == -1) {
                p.setPen(QColor(c1));
                p.drawRect(0, 0, w - 1, h - 1);
            } else {
                const QRgb c2 = kopr::ToQRgb(styleColor2_);
                p.setPen(QColor(c1));
                p.drawLine(0, 0, 0, h - 1);
                p.drawLine(0, 0, w - 1, 0);
                p.setPen(QColor(c2));
                p.drawLine(w - 1, 0, w - 1, h - 1);
                p.drawLine(0, h - 1, w - 1, h - 1);
            }
        }
    }
    const bool hasPicture = !picture_.isNull();
    captionRect_ = QRect();
    // Returns early only when there is neither caption nor picture, leaving just the filled face.
    if (caption_.isEmpty() || !hasPicture) {
        if (caption_.isEmpty() && !hasPicture) {
            update();
            return;
        }
    }
    // Layout in twips, rounded to whole twips, then to pixels.
    const double W = w * kTw, H = h * kTw;
    const double pw = picture_.width() * kTw, ph = picture_.height() * kTw;
    const QFontMetrics fm(font());
    const double tw = fm.horizontalAdvance(caption_) * kTw, th = fm.height() * kTw;
    // For example, an 88-pixel face (1320 twips), a 16-pixel picture (240) and a 40-pixel caption
    // (600) in style 0 put the picture at 480/3 = 160 twips, 11 pixels, and the caption at 240 +
    // 320 = 560 twips, 37 pixels.
    auto px = [](double twips) { return roundEven(double(roundEven(twips)) / kTw); };
    if (hasPicture && caption_.isEmpty()) {
        paintPictureAt(px((W - pw) / 2), px((H - ph) / 2));
    } else if (!hasPicture) {
        printCaptionAt(px((W - tw) / 2), px((H - th) / 2));
    } else if (style_ == 0) {
        paintPictureAt(px((W - pw - tw) / 3), px((H - ph) / 2));
        printCaptionAt(px(pw + (W - pw - tw) * 2 / 3), px((H - th) / 2));
    } else if (style_ == 1) {
        paintPictureAt(px((W - pw) / 2), px((H - ph - th) / 3));
        printCaptionAt(px((W - tw) / 2), px(ph + (H - th - ph) * 2 / 3));
    }
    update();
}

void XButton::paintPictureAt(int x, int y)
{
    if (isEnabled()) {
        QPainter p(&face_);
        p.drawPixmap(x, y, picture_);
        return;
    }
    // Disabled: every picture pixel that differs from the face's own corner pixel turns grey.
    const QRgb key = face_.pixel(0, 0) & 0xFFFFFF;
    QImage holder(picture_.size(), QImage::Format_RGB32);
    holder.fill(kopr::ToQColor(holderBack_));
    {
        QPainter p(&holder);
        p.drawPixmap(0, 0, picture_);
    }
    for (int ox = 0; ox < holder.width(); ++ox)
        for (int oy = 0; oy < holder.height(); ++oy) {
            const QRgb c = holder.pixel(ox, oy) & 0xFFFFFF;
            if (c == key)
                continue;
            const int fx = x + ox, fy = y + oy;
            if (fx < 0 || fy < 0 || fx >= face_.width() || fy >= face_.height())
                continue;
            face_.setPixel(fx, fy, kopr::ToQRgb(GrayPixel(kopr::FromQRgb(c))));
        }
}

void XButton::printCaptionAt(int x, int y)
{
    QPainter p(&face_);
    p.setFont(font());
    const QFontMetrics fm(font());
    captionRect_ = QRect(x, y, fm.horizontalAdvance(caption_), fm.height());
    auto print = [&](int px, int py, OleColor colour) {
        p.setPen(kopr::ToQColor(colour));
        p.drawText(px, py + fm.ascent(), caption_);
    };
    if (isEnabled()) {
        print(x, y, foreColor_);
    } else {
        // Disabled text is embossed: white one pixel down and right, then grey on top.
        print(x + 1, y + 1, 0xFFFFFF);
        print(x, y, 0x808080);
    }
}

void XButton::edges(OleColor leftTop, OleColor rightBottom)
{
    ensureFace();
    const int w = face_.width(), h = face_.height();
    QPainter p(&face_);
    p.setPen(kopr::ToQColor(leftTop));
    p.drawLine(0, 0, 0, h - 1);
    p.drawLine(0, 0, w - 1, 0);
    p.setPen(kopr::ToQColor(rightBottom));
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.drawLine(0, h - 1, w - 1, h - 1);
    update();
}

void XButton::DrawMouseOn()
{
    SetButton();
    edges(style3DColor1_, style3DColor2_);
}

void XButton::DrawMouseOut()
{
    faceColour_ = backColor_;
    ensureFace();
    {
        QPainter p(&face_);
        p.setPen(kopr::ToQColor(backColor_));
        p.drawRect(0, 0, face_.width() - 1, face_.height() - 1);
    }
    SetButton();
}

void XButton::paintEvent(QPaintEvent*)
{
    ensureFace();
    QPainter p(this);
    p.drawImage(0, 0, face_);
}

void XButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    SetButton();
}

void XButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    faceColour_ = backColor_;
    DrawMouseOut();
}

void XButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Enabled state decides the greyed picture and embossed caption; the font decides the
    // caption's size and place, so both rebuild the face.
    if (event->type() == QEvent::EnabledChange) {
        mark("Enabled");
        SetButton();
    } else if (event->type() == QEvent::FontChange) {
        mark("Font");
        SetButton();
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

void XButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Only the first move of a hover acts; later moves, and moves while a press is in progress,
    // are ignored until CheckHover ends the hover.
    if (hover_ || pressed_ == 1)
        return;
    emit MouseOn();
    hoverLocal_ = QPoint(roundEven(event->position().x()), roundEven(event->position().y()));
    hoverScreen_ = event->globalPosition().toPoint();
    hover_ = true;
    faceColour_ = mouseOnColor_;
    DrawMouseOn();
    timer_.start();
}

void XButton::CheckHover()
{
    if (!hover_)
        return;
    // The rectangle is the one recorded at hover start, so the test works while the pointer is
    // outside and no move events arrive. On a still hover the 3-D edges are redrawn each tick
    // unless a press is in progress.
    if (kopr::pointer::InEnteredRect(QCursor::pos(), hoverScreen_, hoverLocal_, size())) {
        if (pressed_ != 1)
            DrawMouseOn();
        return;
    }
    emit MouseOut();
    hover_ = false;
    DrawMouseOut();
    timer_.stop();
}

void XButton::leaveEvent(QEvent* event)
{
    // The pointer has left the window: look at once instead of waiting for the next tick.
    CheckHover();
    QAbstractButton::leaveEvent(event);
}

void XButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    pressed_ = 1;
    int b = ButtonCode(event->button());
    int shift = ShiftCode(event->modifiers());
    // Positions are reported in twips: a press at 10 pixels gives 150.
    double x = event->position().x() * kTw, y = event->position().y() * kTw;
    emit MouseDown(b, shift, x, y);
    // A right press ends the hover without emitting MouseOut, so its release emits no Click.
    if (b == 2)
        hover_ = false;
    lastButton_ = b;
    if (b == 1) {
        faceColour_ = mouseDownColor_;
        SetButton();
        edges(style3DColor2_, style3DColor1_);
    }
}

void XButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    pressed_ = 0;
    int b = ButtonCode(event->button());
    int shift = ShiftCode(event->modifiers());
    double x = event->position().x() * kTw, y = event->position().y() * kTw;
    emit MouseUp(b, shift, x, y);
    DrawMouseOut();
    // Click and clicked(false) follow only a left press released while hover_ still holds. The
    // timer may already have ended the hover if the pointer left.
    if (lastButton_ == 1 && hover_) {
        emit Click();
        emit clicked(false);
    }
}

void XButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click counts as another press, so its release can emit a second
    // Click.
    mousePressEvent(event);
}

// Keys are ignored so they pass on to the parent.
void XButton::keyPressEvent(QKeyEvent* event) { event->ignore(); }
void XButton::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

// ---------------------------------------------------------------------------------------------
// Saved settings

void XButton::ReadProperties(const kopr::PropertyBag& bag)
{
    const OleColor text = kopr::SysColor(kopr::kColorButtonText);
    caption_ = bag.read(QStringLiteral("Caption"), QStringLiteral("XButton")).toString();
    setToolTip(bag.read(QStringLiteral("ToolTip"), QString()).toString());
    tag_ = bag.read(QStringLiteral("Tag"), QString()).toString();
    // Colours are stored as ints. The defaults are the system button face and button text colours,
    // and StyleColor2's -1 keeps the one-colour frame.
    backColor_ = bag.read(QStringLiteral("BackColor"), kopr::SysColor(kopr::kColorButtonFace)).toInt();
    faceColour_ = backColor_;
    foreColor_ = bag.read(QStringLiteral("ForeColor"), text).toInt();
    mouseDownColor_ = bag.read(QStringLiteral("MouseDownColor"), text).toInt();
    mouseOnColor_ = bag.read(QStringLiteral("MouseOnColor"), text).toInt();
    styleColor_ = bag.read(QStringLiteral("StyleColor"), text).toInt();
    styleColor2_ = bag.read(QStringLiteral("StyleColor2"), -1).toInt();
    style3DColor1_ = bag.read(QStringLiteral("Style3dColor1"), text).toInt();
    style3DColor2_ = bag.read(QStringLiteral("Style3dColor2"), text).toInt();
    style_ = bag.read(QStringLiteral("style"), 0).toInt();
    // Blocks this button's signals for the rest of the load, through the enabled, font and picture
    // changes.
    const QSignalBlocker block(this);
    QWidget::setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    const QVariant f = bag.read(QStringLiteral("Font"));
    if (f.isValid())
        QWidget::setFont(f.value<QFont>());
    const QVariant pic = bag.read(QStringLiteral("Picture"));
    setPicture(pic.isValid() ? pic.value<QPixmap>() : QPixmap());
    // IfDraw is read after setPicture, whose SetButton still uses the old flag; the final
    // SetButton draws with everything loaded.
    ifDraw_ = bag.read(QStringLiteral("IfDraw"), false).toBool();
    SetButton();
}

void XButton::WriteProperties(kopr::PropertyBag& bag) const
{
    const OleColor text = kopr::SysColor(kopr::kColorButtonText);
    bag.write(QStringLiteral("Caption"), caption_, QStringLiteral("XButton"));
    bag.write(QStringLiteral("ToolTip"), toolTip(), QString());
    bag.write(QStringLiteral("Tag"), tag_, QString());
    bag.write(QStringLiteral("BackColor"), backColor_, kopr::SysColor(kopr::kColorButtonFace));
    bag.write(QStringLiteral("ForeColor"), foreColor_, text);
    bag.write(QStringLiteral("MouseDownColor"), mouseDownColor_, text);
    bag.write(QStringLiteral("MouseOnColor"), mouseOnColor_, text);
    bag.write(QStringLiteral("StyleColor"), styleColor_, text);
    bag.write(QStringLiteral("StyleColor2"), styleColor2_, -1);
    bag.write(QStringLiteral("Style3dColor1"), style3DColor1_, text);
    bag.write(QStringLiteral("Style3dColor2"), style3DColor2_, text);
    // Picture and Font carry no default, so Font is always stored and Picture only when one is
    // set.
    if (!picture_.isNull())
        bag.write(QStringLiteral("Picture"), picture_);
    bag.write(QStringLiteral("style"), style_, 0);
    bag.write(QStringLiteral("Enabled"), isEnabled(), true);
    bag.write(QStringLiteral("Font"), font());
    bag.write(QStringLiteral("IfDraw"), ifDraw_, false);
}
