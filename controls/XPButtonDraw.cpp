// XPButton's drawing engine: window region, back buffer, layout, derived colours, the painting
// primitives and the eight face styles. Everything is painted pixel-exact into a QImage back buffer
// (no antialiasing) and shown by one copy.
#include "XPButton.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

using kopr::OleColor;
using kopr::Shift;
using kopr::ShiftDamped;
using kopr::TranslateColor;

namespace {

// Plain &HBBGGRR colours shared by the face styles; kBlack is also the default outline colour.
constexpr OleColor kWhite = 0xFFFFFF;
constexpr OleColor kGrey = 0x808080;
constexpr OleColor kBlack = 0;

// Holds the size given to setScreenSizeForGradients; a default-constructed QSize is invalid, which
// screenSize reads as no override.
QSize& screenOverride()
{
    static QSize size;
    return size;
}

// The override if it is valid, else the primary screen's size, else 1024 x 768 when the
// application has no primary screen; drawGradient uses it to choose the band thickness.
QSize screenSize()
{
    if (screenOverride().isValid())
        return screenOverride();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->size();
    return QSize(1024, 768);
}

// Nearest whole number, halves to even.
int roundEven(double v) { return int(std::nearbyint(v)); }

// The caption's text flags; measuring and painting both use them.
int captionFlags(int captionAlign, bool wrap)
{
    // 0 is left, 1 is right, and any other value is centred.
    const int align = captionAlign == 0 ? Qt::AlignLeft : captionAlign == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    // Always top-aligned: calcLayout places the box vertically by translating it, so the flags
    // only set horizontal alignment and wrapping. TextShowMnemonic hides the "&" and underlines
    // the character after it.
    return Qt::AlignTop | Qt::TextShowMnemonic | align | (wrap ? Qt::TextWordWrap : 0);
}

QRgb rgbOf(OleColor c) { return kopr::ToQRgb(c); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pixel primitives (GDI semantics: lines leave out their end point, rectangles their right and
// bottom edge; the selected clip region limits everything).

void XPButton::plot(int x, int y, QRgb rgb)
{
    // The buffer bounds, and the inner ellipse of shapes 4-6 while clipSelected_ is on, limit
    // every pixel that setPixel, line, drawBand and the picture code plot.
    if (x < 0 || y < 0 || x >= buffer_.width() || y >= buffer_.height())
        return;
    if (clipSelected_ && !clipRegion_.contains(QPoint(x, y)))
        return;
    buffer_.setPixel(x, y, rgb);
}

void XPButton::setPixel(int x, int y, OleColor colour)
{
    plot(x, y, rgbOf(colour));
}

// Bresenham stepping that stops on reaching the end point without plotting it, so a line from a
// point to itself plots nothing. Example: (0,0) to (3,1) gives dx 3, dy -1, err 2, and plots
// (0,0), (1,0) and (2,1).
void XPButton::line(QPoint from, QPoint to, OleColor colour)
{
    const QRgb rgb = rgbOf(colour);
    int x0 = from.x(), y0 = from.y();
    const int x1 = to.x(), y1 = to.y();
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(x0, y0, rgb);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    // Remembered so that the closing bottom line of drawEdges can reuse the colour last drawn.
    penColour_ = colour;
}

void XPButton::ellipse(const QRect& box, OleColor colour, int width)
{
    // box: left, top and the exclusive right and bottom, as the platform's Arc takes them.
    QPainter p(&buffer_);
    // With antialiasing off, the ellipse stays whole pixels of one colour, like the other
    // primitives.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (clipSelected_)
        p.setClipRegion(clipRegion_);
    p.setPen(QPen(QColor(rgbOf(colour)), width));
    p.setBrush(Qt::NoBrush);
    // The rectangle is narrowed by one so the outline ends at the box's exclusive right and
    // bottom, as the box comment describes.
    p.drawEllipse(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
    penColour_ = colour;
    penWidth_ = width;
}

void XPButton::focusRect(const QRect& box)
{
    // The dotted focus rectangle: every other pixel of the outline inverted.
    const int l = box.left(), t = box.top(), r = box.left() + box.width() - 1, b = box.top() + box.height() - 1;
    // Only pixels with an even x + y are inverted, so the dots sit on a fixed checkerboard of the
    // buffer. Inverting with XOR against white means painting the same rectangle twice restores
    // it.
    auto invert = [this](int x, int y) {
        if (((x + y) & 1) != 0 || x < 0 || y < 0 || x >= buffer_.width() || y >= buffer_.height())
            return;
        if (clipSelected_ && !clipRegion_.contains(QPoint(x, y)))
            return;
        buffer_.setPixel(x, y, buffer_.pixel(x, y) ^ 0x00FFFFFF);
    };
    // The b != t and r != l guards stop a box one pixel high or wide from inverting the same pixel
    // twice, which would cancel it. The side loop leaves out the corners that the row loop already
    // did.
    for (int x = l; x <= r; ++x) {
        invert(x, t);
        if (b != t)
            invert(x, b);
    }
    for (int y = t + 1; y < b; ++y) {
        invert(l, y);
        if (r != l)
            invert(r, y);
    }
}

void XPButton::drawBand(int left, int top, int right, int bottom, OleColor fill, OleColor pen)
{
    // A rectangle with a 1-pixel outline in the pen colour (the fill colour without a pen).
    const OleColor outline = pen == -1 ? fill : pen;
    const QRgb f = rgbOf(fill), o = rgbOf(outline);
    // The band covers [left, right) x [top, bottom). Example: drawBand(0, 0, 3, 3, fill, pen)
    // gives eight outline pixels and fill only at (1,1). A band one pixel high is all outline.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
            plot(x, y, edge ? o : f);
        }
    // Recorded like in line(), so a later closing line in drawEdges may take this colour.
    penColour_ = outline;
    penWidth_ = 1;
}

QFont XPButton::drawingFont() const
{
    // A copy, so the widget's own font stays as set. A font without a point size keeps its pixel
    // size.
    QFont f = font();
    // Pixel height from the point size at 15 twips to the pixel (9 pt gives 12 pixels).
    if (f.pointSizeF() > 0)
        f.setPixelSize(roundEven(f.pointSizeF() * 20.0 / 15.0));
    // No antialiasing, so text pixels are only the pen colour, like the rest of the pixel-exact
    // buffer.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

QString XPButton::displayCaption() const
{
    // Only "||" is replaced, and "&" stays for TextShowMnemonic. Example: "Save||&All" becomes
    // "Save" and "All" on two lines, with A underlined. The scan runs left to right, so "|||"
    // becomes a line break followed by "|".
    QString text = caption_;
    text.replace(QStringLiteral("||"), QStringLiteral("\n"));
    return text;
}

void XPButton::drawText(const QRect& box, OleColor colour)
{
    // A fresh painter for each call. drawCaption calls this up to three times for one caption, and
    // each call applies the selected clip.
    QPainter p(&buffer_);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    if (clipSelected_)
        p.setClipRegion(clipRegion_);
    p.setFont(drawingFont());
    p.setPen(QColor(rgbOf(colour)));
    // The box is the laid-out caption box; the CJK face's tall line would lose the access-key
    // underline to clipping, so the text is not clipped to it (the buffer still is).
    p.drawText(box, captionFlags(captionAlign_, captionWraps_) | Qt::TextDontClip, displayCaption());
}

// Uses the same font, flags and captionWraps_ as drawText, without TextDontClip, so it reports
// where painted lines land. An empty caption gives a null rectangle. The box is the one from the
// last full calcLayout.
QRect XPButton::CaptionTextRect() const
{
    if (caption_.isEmpty())
        return QRect();
    return QFontMetrics(drawingFont())
        .boundingRect(captionRect_, captionFlags(captionAlign_, captionWraps_), displayCaption());
}

// ---------------------------------------------------------------------------------------------
// Back buffer, redraw and resize

void XPButton::prepareBuffer()
{
    // At least 1 x 1, so a zero-sized control still has a usable image. The image is only replaced
    // when the size changes, and a new one starts black; otherwise the previous frame lies under
    // the next painting.
    const QSize size(qMax(1, width()), qMax(1, height()));
    if (buffer_.size() != size) {
        buffer_ = QImage(size, QImage::Format_RGB32);
        buffer_.fill(Qt::black);
    }
}

void XPButton::renderToBuffer()
{
    prepareBuffer();
    // drawEdges fills points 0-15. Colour entries 1-12 are the twelve edge lines and entry 0 is
    // unused; -1 skips a line. Each style sets the entries it uses before drawEdges reads them.
    QPoint points[16];
    OleColor colours[13] = {};
    // fillBackground sets 0 for normal, 1 for the default look and 2 for pressed. Styles may
    // change it, and 3 is a fourth look whose meaning depends on the style.
    int lookIndex = 0;
    switch (buttonStyle_) {
    case 0: drawStyle0(points, colours, lookIndex); break;
    case 1: drawStyle1(points, colours, lookIndex); break;
    case 2: drawStyle2(points, colours, lookIndex); break;
    case 3: drawStyle3(points, colours, lookIndex); break;
    case 4: drawStyle4(points, colours, lookIndex); break;
    case 5: drawStyle5(points, colours, lookIndex); break;
    case 6: drawStyle6(points, colours, lookIndex); break;
    case 7: drawStyle7(points, colours, lookIndex); break;
    // A ButtonStyle outside 0-7 paints nothing and leaves the previous buffer content.
    default: break;
    }
}

void XPButton::redrawButton()
{
    // While drawing is delayed nothing is rendered. The next paintEvent renders anyway and lifts
    // the delay.
    if (drawingDelayed_)
        return;
    renderToBuffer();
    // update() only schedules a paint, and paintEvent renders the buffer again before it copies
    // it.
    update();
}

void XPButton::paintEvent(QPaintEvent*)
{
    // Any paint ends a delay set through DelayDrawing.
    drawingDelayed_ = false;
    renderToBuffer();
    QPainter p(this);
    // One copy of the whole buffer. The mask set in buildRegion hides whatever lies outside the
    // shape.
    p.drawImage(0, 0, buffer_);
}

void XPButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    resizeStep();
}

void XPButton::resizeStep()
{
    // This also returns when the resize that buildRegion makes itself is delivered while
    // buildRegion holds drawingDelayed_.
    if (drawingDelayed_)
        return;
    // The order matters. buildRegion may widen the control and sets faceLeft_ and faceRight_, the
    // buffer is sized after that, and calcLayout reads the face extent through LayoutMetrics.
    buildRegion();
    prepareBuffer();
    int a = 0, l = 0;
    calcLayout(a, true, l);
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Window region

void XPButton::buildRegion()
{
    // The regions below reach W + 1 by H + 1, one pixel past the widget's last column and row. The
    // face extent and the clip start reset for each shape.
    int W = width(), H = height();
    faceLeft_ = 0;
    faceRight_ = W;
    hasClipRegion_ = false;
    clipSelected_ = false;
    clipRegion_ = QRegion();

    QRegion main;
    bool cutLeft = false, cutRight = false;
    switch (buttonShape_) {
    case 0:
        // Rectangle: both vertical edges are straight, so both may get corner cuts.
        main = QRegion(0, 0, W + 1, H + 1);
        cutLeft = cutRight = true;
        break;
    case 4:
    case 5:
    case 6:
        main = QRegion(0, 0, W + 1, H + 1, QRegion::Ellipse);
        // Shape 6 insets the face ellipse by 2 and leaves the ring that fillBackground paints
        // black. Shapes 4 and 5 inset it by 1. The clip is only selected while the face is
        // painted.
        if (buttonShape_ == 6)
            clipRegion_ = QRegion(2, 2, W - 3, H - 3, QRegion::Ellipse);
        else
            clipRegion_ = QRegion(1, 1, W - 1, H - 1, QRegion::Ellipse);
        hasClipRegion_ = true;
        break;
    default: {
        // s is the horizontal run of a slanted edge, one more than the height. The control widens
        // in steps of 5 until W - s is at least 5. Example: H = 23 gives s = 24, and W = 20
        // becomes 25, then 30, where 30 - 24 = 6.
        const int s = H + 1;
        int w = W;
        while (w - s < 5)
            w += 5;
        if (w != W) {
            // drawingDelayed_ is held so that the resize this causes does not run resizeStep
            // again.
            drawingDelayed_ = true;
            resize(w, height());
            W = w;
            faceRight_ = W;
            drawingDelayed_ = false;
        }
        // The corners are (0,0), bottom-left, (W+1,H+1) and top-right. Shapes 1 and 3 move the
        // bottom-left corner right by s, which slants the left edge and sets faceLeft_ = s. Shapes
        // 2 and 3 move the top-right corner left, which slants the right edge and sets faceRight_
        // = W - s.
        QPoint p1(0, H + 1), p3(W + 1, 0);
        if (buttonShape_ == 1 || buttonShape_ == 3) {
            p1 = QPoint(s, H + 1);
            faceLeft_ = s;
        }
        if (buttonShape_ == 2 || buttonShape_ == 3) {
            p3 = QPoint(W - s + 1, 0);
            faceRight_ = W - s;
        }
        main = QRegion(QPolygon({QPoint(0, 0), p1, QPoint(W + 1, H + 1), p3}), Qt::WindingFill);
        // Corner cuts only go on a straight vertical edge. Shape 2 keeps a straight left edge and
        // shape 1 a straight right one; shape 3 has none.
        cutLeft = buttonShape_ == 2;
        cutRight = buttonShape_ == 1;
        break;
    }
    }

    auto pixel = [](int x, int y) { return QRegion(x, y, 1, 1); };
    auto triangle = [](QPoint a, QPoint b, QPoint c) { return QRegion(QPolygon({a, b, c}), Qt::WindingFill); };
    const bool enabled = isEnabled();
    // Per style: 1 trims one pixel at each corner, 3 trims one pixel at a single corner and only
    // while enabled, and 2 and 7 cut small triangles that round the corners. Other styles keep
    // square corners.
    if (cutLeft) {
        switch (buttonStyle_) {
        case 1: main = main - pixel(0, 0) - pixel(0, H - 1); break;
        case 3:
            if (enabled)
                main -= pixel(0, H - 1);
            break;
        case 2:
        case 7:
            main = main - triangle({0, 0}, {2, 0}, {0, 2}) - triangle({0, H}, {3, H}, {0, H - 3});
            break;
        default: break;
        }
    }
    if (cutRight) {
        switch (buttonStyle_) {
        case 1: main = main - pixel(W - 1, H - 1) - pixel(W - 1, 0); break;
        case 3:
            if (enabled)
                main -= pixel(W - 1, 0);
            break;
        case 2:
        case 7:
            main = main - triangle({W, 0}, {W - 2, 0}, {W, 2}) - triangle({W, H}, {W - 3, H}, {W, H - 3});
            break;
        default: break;
        }
    }
    // The same region is kept for WindowRegion().
    windowRegion_ = main;
    setMask(main);
    if (faceRight_ == 0)
        faceRight_ = W;
}

// ---------------------------------------------------------------------------------------------
// Layout

void XPButton::LayoutMetrics(int& availableWidth, int& leftInset) const
{
    const int W = width();
    // Two thirds of each slant, rounded up, is kept out of the layout. Example: W = 100, H = 23,
    // shape 3 gives faceLeft_ = 24 and faceRight_ = 76, so leftInset = 16, right = 84 and
    // availableWidth = 68. Shape 0 gives 0 and W.
    leftInset = faceLeft_ - faceLeft_ / 3;
    const int right = faceRight_ + (W - faceRight_) / 3;
    availableWidth = right - leftInset;
}

void XPButton::calcLayout(int& availableWidth, bool full, int& leftInset)
{
    const int W = width(), H = height();
    LayoutMetrics(availableWidth, leftInset);
    // drawCaption asks only for the metrics; the boxes keep their last full layout.
    if (!full)
        return;
    const int L = leftInset, A = availableWidth, R = L + A;
    int SL = 0, SR = 0, ST = 0, SB = 0;
    // Only picture sizes up to 32 reserve space beside the caption; 40 fills the button and larger
    // sizes are fitted by drawImage. Align 0-1 reserve space on the left, 2-3 on the right, 4
    // above and 5 below.
    if (hasPicture() && imgSize_ <= 32) {
        if (pictureAlign_ == 0 || pictureAlign_ == 1)
            SL = imgSize_;
        else if (pictureAlign_ == 2 || pictureAlign_ == 3)
            SR = imgSize_;
        else if (pictureAlign_ == 4)
            ST = imgSize_;
        else if (pictureAlign_ == 5)
            SB = imgSize_;
    }
    // Without a caption, CH stays -3 and still enters the picture's top and bottom placements.
    // Example: align 4, H = 40, ST = 32 gives T = (40 - 29) / 2 = 5.
    int CW = 0, CH = -3;
    QRect cap(0, 0, 0, 0);
    if (!caption_.isEmpty()) {
        const QFontMetrics fm(drawingFont());
        // The caption box is the available width and the height, less 6-pixel margins on each side
        // and the reserved picture space, and never below 1.
        const QRect box(0, 0, qMax(1, A - 12 - SL - SR), qMax(1, H - 12 - ST - SB));
        // A caption whose lines fit the box whole is laid out and painted without word wrap:
        // the wrapping layout would break a line whose width, rounded up to whole pixels,
        // exceeds the box while the line itself fits.
        const QRectF whole = QFontMetricsF(drawingFont())
                                 .boundingRect(QRectF(box), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                                               displayCaption());
        // The result is kept in captionWraps_ so that drawText and CaptionTextRect break the lines
        // the same way.
        captionWraps_ = whole.width() > box.width() + 0.5;
        // Measured left-aligned from the origin, so right + 1 and bottom + 1 are the text's width
        // and height.
        const QRect measured = fm.boundingRect(box, captionFlags(0, captionWraps_), displayCaption());
        CW = measured.right() + 1;
        CH = measured.bottom() + 1;
        // Embossed and engraved captions add copies offset by up to 2 pixels, so the box grows by
        // 2 each way.
        if (captionStyle_ != 0) {
            CW += 2;
            CH += 2;
        }
        // Left keeps a 6-pixel margin, plus the picture width and a 6-pixel gap when the picture
        // is on the left. Example: L = 0, SL = 16 gives x = 28. Right alignment mirrors this from
        // R.
        int x = 0;
        if (captionAlign_ == 0)
            x = L + 6 + (SL > 0 ? SL + 6 : 0);
        else if (captionAlign_ == 1)
            x = R - 6 - CW - (SR > 0 ? SR + 6 : 0);
        else if (captionAlign_ == 2) {
            // Picture align 1 and 3 centre the caption and picture as one group. Example: L = 0, A
            // = 100, CW = 40, SL = 16 give x = (100 - 62) / 2 + 22 = 41, and the picture then goes
            // at 41 - 22 = 19.
            if (SL > 0 && pictureAlign_ == 1)
                x = L + (A - (CW + SL + 6)) / 2 + SL + 6;
            else if (SR > 0 && pictureAlign_ == 3)
                x = L + (A - (CW + SR + 6)) / 2;
            else
                x = L + SL + (A - SR - SL - CW) / 2;
        }
        cap = QRect(QPoint(x, 0), QPoint(x + CW - 1, CH - 1));
    }
    QRect pic;
    if (!hasPicture()) {
        // Without a picture, the caption is only centred vertically.
        cap.translate(0, (H - CH) / 2);
    } else {
        // By default the picture and the caption are each centred vertically on their own.
        int px = 0, py = (H - imgSize_) / 2;
        int down = (H - CH) / 2;
        const bool noCaption = caption_.isEmpty();
        switch (pictureAlign_) {
        case 0: px = L + 6; break;
        case 1: px = noCaption ? L + 6 : cap.left() - 6 - SL; break;
        case 2: px = R - 6 - SR; break;
        case 3: px = noCaption ? R - 6 - SR : cap.left() + CW + 6; break;
        // Top alignment centres the stack. Example: H = 60, ST = 32, CH = 14 give T = 7, so the
        // picture is at y 7 and the caption moves down to 41.
        case 4: {
            px = L + (A - imgSize_) / 2;
            const int T = (H - (CH + ST)) / 2;
            py = T;
            down = T + ST + 2;
            break;
        }
        // Bottom alignment: the caption goes first at U + 1 and the picture below it at U + CH +
        // 3.
        case 5: {
            px = L + (A - imgSize_) / 2;
            const int U = (H - (CH + SB)) / 2;
            py = U + CH + 3;
            down = U + 1;
            break;
        }
        default: break;
        }
        // A missing caption leaves the empty cap box at the origin.
        if (!noCaption)
            cap.translate(0, down);
        pic = QRect(px, py, imgSize_, imgSize_);
    }
    // Clamp both boxes: left and top at least 6, right at most R, bottom at most H - 6.
    auto clamp = [&](const QRect& r) {
        // An empty box such as QRect(0,0,0,0) is returned unchanged.
        if (r.isNull() && r.width() == 0)
            return r;
        // Moving the left or top edge shrinks the box instead of shifting it.
        int l = qMax(6, r.left()), t = qMax(6, r.top());
        int rr = qMin(R, r.left() + r.width()), bb = qMin(H - 6, r.top() + r.height());
        return QRect(l, t, rr - l, bb - t);
    };
    captionRect_ = caption_.isEmpty() ? QRect(0, 0, 0, 0) : clamp(cap);
    pictureRect_ = hasPicture() ? clamp(pic) : QRect();
    Q_UNUSED(W);
}

// ---------------------------------------------------------------------------------------------
// Colours and picture metrics

void XPButton::refreshDerivedColors()
{
    // These defaults are overridden by the styles below. Painting reads only these derived
    // members, so they stay as last computed until this runs again after BackColor, HoverBackColor
    // or ButtonStyle change.
    faceColor_ = pressedFaceColor_ = TranslateColor(backColor_);
    hoverFaceColor_ = TranslateColor(hoverBackColor_);
    switch (buttonStyle_) {
    case 7:
        faceColor_ = Shift(faceColor_, 31);
        pressedFaceColor_ = Shift(kGrey, -16);
        hoverFaceColor_ = Shift(hoverFaceColor_, 31);
        checkedFaceColor_ = ShiftDamped(kGrey, 16);
        break;
    case 2:
        faceColor_ = ShiftDamped(faceColor_, 48);
        // Derived from faceColor_ as already shifted on the line above, so the two steps must stay
        // in this order.
        pressedFaceColor_ = ShiftDamped(faceColor_, -32);
        hoverFaceColor_ = ShiftDamped(hoverFaceColor_, 48);
        checkedFaceColor_ = ShiftDamped(kWhite, -32);
        break;
    case 3:
        pressedFaceColor_ = Shift(kGrey, 12);
        checkedFaceColor_ = Shift(pressedFaceColor_, 31);
        break;
    default:
        checkedFaceColor_ = Shift(kWhite, -32);
        break;
    }
}

void XPButton::refreshPictureMetrics()
{
    // A null picture zeroes both sizes, which makes hasPicture() false and turns off all picture
    // layout and drawing.
    if (picture_.isNull()) {
        pictureWidth_ = pictureHeight_ = 0;
        return;
    }
    pictureWidth_ = picture_.width();
    pictureHeight_ = picture_.height();
    // An alpha channel selects drawImage's blended path. Otherwise the colour of the top-left
    // pixel is treated as transparent.
    pictureKind_ = picture_.hasAlphaChannel() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Pictures

void XPButton::drawImage(QRect rect, int availableWidth, int leftInset)
{
    if (!hasPicture())
        return;
    const int W = width(), H = height();
    // 1 when the caller moved the box by the pressed offset, so the whole-button and fitted sizes
    // shift by the same pixel.
    const int shift = rect.left() != pictureRect_.left() ? 1 : 0;
    int cx = 0, cy = 0;
    if (imgSize_ <= 32) {
        cx = cy = imgSize_;
    } else if (imgSize_ == 40) {
        // Size 40 covers the whole control, from (shift, shift) to its last pixel.
        rect = QRect(QPoint(shift, shift), QPoint(W - 1, H - 1));
        cx = W - shift;
        cy = H - shift;
    } else {
        // Fitted size keeps the aspect inside 6-pixel margins. Example: A = 100, H = 60 and a 32 x
        // 16 picture give k = min(2.75, 3) = 2.75, so 88 x 44 at left L + 6 + shift and top 8 +
        // shift.
        const float k = qMin(float(availableWidth - 12) / float(pictureWidth_), float(H - 12) / float(pictureHeight_));
        cx = roundEven(double(k * float(pictureWidth_)));
        cy = roundEven(double(k * float(pictureHeight_)));
        const int left = leftInset + (availableWidth - cx) / 2 + shift;
        const int top = (H - cy) / 2 + shift;
        rect = QRect(left, top, cx, cy);
    }
    if (cx <= 0 || cy <= 0)
        return;
    // Scaled to the target size regardless of aspect, then converted to ARGB32 so that pixel()
    // returns the alpha the blended path needs.
    const QImage copy = picture_.toImage()
                            .scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
    if (copy.isNull())
        return;

    // Paints the copy into `target` at `at` (bitmap: top-left colour transparent, fitted into the
    // rectangle; icon: its own transparency, natural size).
    auto paint = [&](QImage& target, const QRect& at, bool clip) {
        auto put = [&](int x, int y, QRgb rgb) {
            if (x < 0 || y < 0 || x >= target.width() || y >= target.height())
                return;
            if (clip && clipSelected_ && !clipRegion_.contains(QPoint(x, y)))
                return;
            target.setPixel(x, y, rgb);
        };
        // Each pixel is blended by its alpha with rounding. Example: a = 128 with source 255 over
        // 0 gives (32640 + 127) / 255 = 128. Fully transparent pixels are skipped, and the copy is
        // placed at its own size from the box's top-left corner.
        if (pictureKind_ == 1) {
            for (int y = 0; y < copy.height(); ++y)
                for (int x = 0; x < copy.width(); ++x) {
                    const QRgb s = copy.pixel(x, y);
                    const int a = qAlpha(s);
                    if (a == 0)
                        continue;
                    const int tx = at.left() + x, ty = at.top() + y;
                    if (tx < 0 || ty < 0 || tx >= target.width() || ty >= target.height())
                        continue;
                    const QRgb d = target.pixel(tx, ty);
                    auto mix = [a](int sc, int dc) { return (sc * a + dc * (255 - a) + 127) / 255; };
                    put(tx, ty, qRgb(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d))));
                }
            return;
        }
        int w = copy.width(), h = copy.height();
        const int dw = at.width(), dh = at.height();
        if (dw <= 0 || dh <= 0)
            return;
        // The bitmap is shrunk to fit, keeping its aspect, when the clamped box is smaller than
        // the copy. It is never enlarged.
        if (w > dw || h > dh) {
            const float k = qMin(float(dw) / float(w), float(dh) / float(h));
            w = roundEven(double(k * float(w)));
            h = roundEven(double(k * float(h)));
        }
        if (w <= 0 || h <= 0)
            return;
        // The colour of the copy's top-left pixel, taken before any second scaling, marks
        // transparency. Every other pixel is written opaque.
        const QRgb transparent = copy.pixel(0, 0) & 0xFFFFFF;
        const QImage fitted = (w == copy.width() && h == copy.height())
                                  ? copy
                                  : copy.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb s = fitted.pixel(x, y);
                if ((s & 0xFFFFFF) != transparent)
                    put(at.left() + x, at.top() + y, s | 0xFF000000);
            }
    };

    if (isEnabled()) {
        paint(buffer_, rect, true);
        return;
    }
    // Disabled: the picture on white, then two flat shades where it is dark.
    QImage temp(cx + 1, cy + 1, QImage::Format_RGB32);
    temp.fill(Qt::black);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            temp.setPixel(x, y, 0xFFFFFFFF);
    paint(temp, QRect(0, 0, rect.width(), rect.height()), false);
    // P ^ (S & (D ^ P)) selects bit by bit: where the mask bit is 1 the buffer's bit stays, and
    // where it is 0 the brush's bit is used. White mask pixels leave the face, black ones become
    // the brush, and other colours mix bit by bit.
    auto rop = [&](int ox, int oy, OleColor brush) {
        const quint32 P = rgbOf(brush) & 0xFFFFFF;
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                const int tx = ox + x, ty = oy + y;
                if (tx < 0 || ty < 0 || tx >= buffer_.width() || ty >= buffer_.height())
                    continue;
                const quint32 S = temp.pixel(x, y) & 0xFFFFFF;
                const quint32 D = buffer_.pixel(tx, ty) & 0xFFFFFF;
                plot(tx, ty, 0xFF000000 | (P ^ (S & (D ^ P))));
            }
    };
    // Two shades of 0xC0C0C0, shifted by +36 and -36. The first goes one pixel up and left, and
    // the second goes in place over it.
    rop(rect.left() - 1, rect.top() - 1, Shift(0xC0C0C0, 36));
    rop(rect.left(), rect.top(), Shift(0xC0C0C0, -36));
}

// ---------------------------------------------------------------------------------------------
// Gradients

void XPButton::setScreenSizeForGradients(const QSize& size)
{
    // An invalid size brings back the primary screen's size.
    screenOverride() = size;
}

void XPButton::GradientBands(int extent, int screenExtent, int& bands, int& thickness)
{
    // There is one band per pixel unless the screen extent, divided by the extent in whole
    // numbers, is under 4; then there are half as many bands, 2 pixels thick. Example: 300 of 1024
    // gives 3, so 150 bands of 2; 200 gives 5, so 200 bands of 1. Extent 0 gives no bands.
    thickness = 1;
    bands = extent;
    if (extent > 0 && screenExtent / extent < 4) {
        bands = extent / 2;
        thickness = 2;
    }
}

QList<OleColor> XPButton::GradientTable(int count, OleColor from, OleColor to)
{
    QList<OleColor> table(count, 0);
    if (count <= 0)
        return table;
    // m is the number of steps. Channels are read from the low byte up as red, green and blue, as
    // in &HBBGGRR.
    const int m = count - 1;
    float c[3] = {float(from & 0xFF), float((from >> 8) & 0xFF), float((from >> 16) & 0xFF)};
    const int t[3] = {to & 0xFF, (to >> 8) & 0xFF, (to >> 16) & 0xFF};
    table[0] = from;
    if (m == 0)
        return table;
    float step[3];
    // Each entry adds the float step to the running value, clamps it to 0-255 and truncates.
    // Example: count 3 with red going from 0 to 255 gives a step of 127.5 and entries 0, 127 and
    // 255.
    for (int i = 0; i < 3; ++i)
        step[i] = float(t[i] - c[i]) / float(m);
    for (int k = 1; k <= m; ++k) {
        for (int i = 0; i < 3; ++i) {
            volatile float sum = c[i] + step[i];  // kept in single precision
            c[i] = qBound(0.0f, float(sum), 255.0f);
        }
        // Packed back as &HBBGGRR.
        table[k] = int(std::floor(c[0])) + int(std::floor(c[1])) * 256 + int(std::floor(c[2])) * 65536;
    }
    return table;
}

void XPButton::drawGradient(OleColor from, OleColor to)
{
    const int W = width(), H = height();
    // Modes 1 and 2 paint vertical bands across the width, and 3 and 4 paint horizontal bands down
    // the height. Odd modes run from `from` to `to`, even modes the reverse way.
    const bool vertical = gradientMode_ >= 3;
    int n = 0, t = 1;
    const QSize screen = screenSize();
    GradientBands(vertical ? H : W, vertical ? screen.height() : screen.width(), n, t);
    // A zero extent gives no bands, and nothing is painted.
    if (n <= 0)
        return;
    const QList<OleColor> table = GradientTable(n, from, to);
    QRect band = vertical ? QRect(0, 0, W, t) : QRect(0, 0, t, H);
    OleColor last = from;
    for (int k = 0; k < n; ++k) {
        last = (gradientMode_ % 2 == 1) ? table.at(k) : table.at(n - 1 - k);
        drawBand(band.left(), band.top(), band.left() + band.width(), band.top() + band.height(), last);
        band.translate(vertical ? 0 : t, vertical ? t : 0);
    }
    // With 2-pixel bands an odd size leaves one row or column: it takes the last band's colour.
    const int extent = vertical ? H : W;
    if (t == 2 && extent % 2 == 1)
        drawBand(band.left(), band.top(), vertical ? W : band.left() + 1, vertical ? band.top() + 1 : H, last);
}

// ---------------------------------------------------------------------------------------------
// Face, edges, outline and caption

void XPButton::fillBackground(OleColor faceColour, int& lookIndex, OleColor& gradientColour, OleColor& hoverColour)
{
    const int W = width(), H = height();
    const bool pressed = isPressed();
    const bool hovered = hoverTimerOn_;
    lookIndex = pressed ? 2 : hasDefaultLook() ? 1 : 0;
    // A negative hover colour falls back to the face colour.
    if (hoverColour < 0)
        hoverColour = faceColour;
    OleColor fill = faceColour;
    // Hover replaces the fill, except on a pressed command button or a checked check or option
    // button.
    if (hovered && !((mode_ == 0 && pressed) || (mode_ > 0 && value_)))
        fill = hoverColour;

    // Elliptic shapes first paint outside the face ellipse with the clip off. Style 5 does this
    // only while hovered or pressed.
    if (buttonShape_ >= 4 && buttonShape_ <= 6) {
        clipSelected_ = false;
        if (hovered || pressed || buttonStyle_ != 5) {
            if (buttonShape_ == 6) {
                // The 2-pixel black ellipse: the ring between the window's ellipse and the face's.
                QPainter p(&buffer_);
                p.setClipRegion(QRegion(0, 0, W + 1, H + 1, QRegion::Ellipse) - clipRegion_);
                p.fillRect(0, 0, W, H, Qt::black);
                penColour_ = kBlack;
                penWidth_ = 2;
            } else if (buttonShape_ == 4 || !pressed) {
                const int saved = gradientMode_;
                gradientMode_ = pressed ? 4 : 3;
                const OleColor container = containerBackColor();
                drawGradient(Shift(container, 172), Shift(container, -32));
                gradientMode_ = saved;
            }
            // From here on, the face fill is limited to the inner ellipse.
            clipSelected_ = hasClipRegion_;
        }
    }

    // A checked button gets no gradient. While it is hovered and unpressed, a GradientColor that
    // differs from HoverBackColor gives a plain hover fill instead.
    if (gradientMode_ != 0 && !value_) {
        if (hovered && !pressed && !kopr::SameColor(gradientColor_, hoverBackColor_)) {
            drawBand(0, 0, W, H, hoverColour);
        } else {
            if (gradientColour < 0)
                gradientColour = faceColour;
            drawGradient(faceColour, gradientColour);
        }
    } else if (buttonStyle_ == 2 && (isEnabled() || mode_ > 0)) {
        // Style 2 shading, for enabled buttons and all check or option buttons: one row for each y
        // from 1 to H - 1, inset a pixel on each side, each darker in proportion. Example: H = 25
        // shifts row i by -i, down to -24. Disabled command buttons get the plain fill.
        for (int i = 1; i <= H - 1; ++i)
            drawBand(1, i, W - 1, i + 1, ShiftDamped(fill, roundEven(-(25.0 / H) * i)));
    } else {
        drawBand(0, 0, W, H, fill);
    }
}

void XPButton::drawEdges(QPoint* P, OleColor* colours, int /*outerPenStyle*/)
{
    const int W = width(), H = height();
    // k is 1 with a slanted left edge (shapes 1 and 3), and j is 1 with a slanted right edge
    // (shapes 2 and 3).
    const int k = (buttonShape_ == 1 || buttonShape_ == 3) ? 1 : 0;
    const int j = (buttonShape_ == 2 || buttonShape_ == 3) ? 1 : 0;
    const int L = faceLeft_, R = faceRight_;
    // Three nested rings of five points each, running bottom-left, top-left, top-right,
    // bottom-right and back towards the start: 0-4 innermost, 5-9 one pixel further out, and 10-14
    // at the window edge.
    P[0] = QPoint(L + 2 - 4 * k, H - 3);
    P[1] = QPoint(2 + 2 * k, 2);
    P[2] = QPoint(R - 3 + 3 * j, 2);
    P[3] = QPoint(W - 3 - 3 * j, H - 3);
    P[4] = QPoint(L + 1 - 4 * k, H - 3);
    P[5] = QPoint(P[0].x() + k - 1, P[0].y() + 1);
    P[6] = QPoint(P[1].x() - k - 1, P[1].y() - 1);
    P[7] = QPoint(P[2].x() + 1 - j, P[2].y() - 1);
    P[8] = QPoint(P[3].x() + j + 1, P[3].y() + 1);
    P[9] = QPoint(P[4].x() - 1, P[4].y() + 1);
    P[10] = QPoint(L - k, H - 1 + k);
    P[11] = QPoint(0, 0);
    P[12] = QPoint(R - 1 + j, 0);
    P[13] = QPoint(W - 1, H - 1 + j);
    P[14] = QPoint(L - 1 - 2 * k, H - 1);
    // Segment i joins from[i] and from[i] + 1 in colours[i + 1], so in each ring the entries are
    // left, top, right and bottom: 1-4 inner, 5-8 middle, 9-12 outer. Example: style 0 in look 1
    // paints the middle ring white on left and top and black on right and bottom.
    static const int from[12] = {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13};
    bool drawn = false;
    OleColor last = 0;
    for (int i = 0; i < 12; ++i) {
        const OleColor c = colours[i + 1];
        if (c < 0)
            continue;
        // A line in the colour of the line before keeps that line's pen.
        const OleColor pen = (drawn && c == last) ? last : c;
        line(P[from[i]], P[from[i] + 1], pen);
        drawn = true;
        last = c;
    }
    // The closing line runs along the bottom row up to W - 2, since the end point is left out. It
    // uses the pen of the last line drawn, which comes from an earlier primitive if every edge was
    // skipped.
    P[15] = QPoint(W - 1, H - 1);
    if (W != j)
        line(P[14], P[15], penColour_);
}

void XPButton::drawOutline(OleColor colour, bool solid, bool aroundCaption, QPoint* points)
{
    // Only buttons with the default look get an outline.
    if (!hasDefaultLook())
        return;
    const int W = width(), H = height();
    int A = 0, L = 0;
    LayoutMetrics(A, L);
    const int R = L + A;
    // Slanted shapes get a quadrilateral 4 pixels inside the top and bottom that follows the
    // slants. It is always solid.
    if (buttonShape_ >= 1 && buttonShape_ <= 3) {
        const int a = faceLeft_ != 0 ? 1 : 0;
        const int b = W > faceRight_ ? 1 : 0;
        points[0] = QPoint(L + 4 - 6 * a, H - 5);
        points[1] = QPoint(4 + 4 * a, 4);
        points[2] = QPoint(R - 5 + 4 * b, 4);
        points[3] = QPoint(W - 5 - 6 * b, H - 5);
        points[4] = QPoint(L + 3 - 4 * a, H - 5);
        for (int i = 0; i < 4; ++i)
            line(points[i], points[i + 1], colour);
        return;
    }
    if (buttonShape_ >= 4) {
        // Elliptic shapes get an ellipse inset by 3 (2 for shape 6), drawn with the clip off so
        // the face clip does not cut it; the clip is then selected again.
        const int s = buttonShape_ == 6 ? 1 : 0;
        clipSelected_ = false;
        ellipse(QRect(QPoint(3 - s, 3 - s), QPoint(W - 3 + s - 1, H - 3 + s - 1)), colour, 1);
        clipSelected_ = hasClipRegion_;
        return;
    }
    QRect box;
    // The box is the caption, or the picture when there is no caption. Otherwise it is inset 4
    // from the layout's left and right and from the top and bottom.
    if (aroundCaption)
        box = caption_.isEmpty() ? pictureRect_ : captionRect_;
    else
        box = QRect(QPoint(L + 4, 4), QPoint(R - 4 - 1, H - 4 - 1));
    const int l = box.left(), t = box.top(), r = box.left() + box.width(), b = box.top() + box.height();
    if (aroundCaption) {
        if (solid) {
            const QPoint pts[5] = {{l - 3, t - 3}, {r + 3, t - 3}, {r + 3, b + 3}, {l - 3, b + 3}, {l - 3, t - 3}};
            for (int i = 0; i < 4; ++i)
                line(pts[i], pts[i + 1], colour);
        } else {
            // The dotted rectangle moves a pixel right and down when the button is checked or
            // pressed.
            const int d = (value_ || isPressed()) ? 1 : 0;
            focusRect(QRect(QPoint(l - 3 + d, t - 3 + d), QPoint(r + 3 + d - 1, b + 3 + d - 1)));
        }
    } else {
        if (solid) {
            const QPoint pts[5] = {{l, b}, {l, t}, {r, t}, {r, b}, {l, b}};
            for (int i = 0; i < 4; ++i)
                line(pts[i], pts[i + 1], colour);
        } else {
            focusRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
        }
    }
}

void XPButton::drawCaption(OleColor faceColour, OleColor textColour, bool shifted, bool flatDisabled)
{
    int A = 0, L = 0;
    // Only the metrics are taken here; the boxes come from the last full layout.
    calcLayout(A, false, L);
    QRect cap = captionRect_, pic = pictureRect_;
    // Pressed or checked captions and pictures move down by 1, and also right by 1 except on
    // elliptic shapes. Style 3 never moves them.
    if ((shifted || isPressed()) && buttonStyle_ != 3) {
        const int dx = buttonShape_ >= 4 ? 0 : 1;
        cap.translate(dx, 1);
        pic.translate(dx, 1);
    }
    drawImage(pic, A, L);
    if (caption_.isEmpty())
        return;
    OleColor colour = 0;
    // Enabled text uses the hover fore colour while hovered and unpressed. Otherwise it uses
    // ForeColor, except style 7 without a gradient, which uses the caller's text colour.
    if (isEnabled()) {
        if (hoverTimerOn_ && !isPressed())
            colour = hoverForeColor_;
        else if (gradientMode_ != 0 || buttonStyle_ != 7)
            colour = foreColor_;
        else
            colour = textColour;
        // Embossed or engraved text adds two copies in the face colour shifted by +40 and -40,
        // with the signs swapped between the two styles. One copy is at (-1, 0) and one at (+1,
        // +2), and the text itself then goes at (0, +1).
        if (captionStyle_ != 0) {
            const int d = captionStyle_ == 2 ? 40 : -40;
            cap.translate(-1, 0);
            drawText(cap, Shift(faceColour, d));
            cap.translate(2, 2);
            drawText(cap, Shift(faceColour, -d));
            cap.translate(-1, -1);
        }
    } else if (textColour < 0 || gradientMode_ != 0) {
        colour = kWhite;
        cap.translate(1, 1);
        flatDisabled = false;
    } else {
        colour = textColour;
    }
    drawText(cap, colour);
    if (!flatDisabled && !isEnabled()) {
        cap.translate(-1, -1);
        drawText(cap, kGrey);
    }
}

// ---------------------------------------------------------------------------------------------
// The eight face styles

void XPButton::commonSequence(QPoint* points, OleColor* colours, int& lookIndex, int style)
{
    // down means a checked button, or a check or option button held down.
    const bool down = value_ || (mode_ > 0 && drawPressed_);
    const bool slanted = buttonShape_ >= 1 && buttonShape_ <= 3;
    OleColor face = (mode_ > 0 && value_) ? checkedFaceColor_ : faceColor_;
    OleColor outline = kBlack;
    // Style 5 outlines unchecked shapes other than the rectangle in the container colour shifted
    // by -32 instead of black.
    if (style == 5 && !(mode_ > 0 && value_) && buttonShape_ >= 1)
        outline = Shift(containerBackColor(), -32);
    OleColor gradient = TranslateColor(gradientColor_);
    OleColor hover = hoverFaceColor_;
    fillBackground(face, lookIndex, gradient, hover);

    // Only rectangles and slanted shapes get edge lines; elliptic shapes skip them.
    if (buttonShape_ <= 3) {
        auto set = [colours](std::initializer_list<int> entries, OleColor c) {
            for (int e : entries)
                colours[e] = c;
        };
        switch (style) {
        case 0: {
            // In style 0, look 3 is the sunken look for checked or held buttons. The outer left
            // and top lines (9 and 10) are black with the default look and white without it.
            outline = slanted ? Shift(face, -48) : kBlack;
            if (down) {
                lookIndex = 3;
                outline = kBlack;
            }
            const OleColor light = 0xE9E9E9;
            const OleColor B = hasDefaultLook() ? kBlack : kWhite;
            switch (lookIndex) {
            case 0:
                set({1, 2, 3, 4}, -1);
                set({5, 6}, light);
                set({7, 8}, kGrey);
                set({9, 10}, B);
                set({11, 12}, kBlack);
                break;
            case 1:
                set({1, 2}, light);
                set({3, 4}, kGrey);
                set({5, 6}, kWhite);
                set({7, 8}, kBlack);
                set({9, 10}, B);
                set({11, 12}, kBlack);
                break;
            case 2:
                set({1, 2, 3, 4, 5, 6}, -1);
                set({7, 8}, kGrey);
                set({9, 10}, B);
                set({11, 12}, kBlack);
                break;
            default:
                set({1, 2, 3, 4, 5, 6}, -1);
                set({7, 8}, light);
                set({9, 10}, kBlack);
                set({11, 12}, kWhite);
                break;
            }
            break;
        }
        case 1:
            // In style 1 the plain and default looks share look 1, with white left and top and
            // grey right and bottom on the two inner rings. Look 2 swaps the two colours.
            if (down) {
                lookIndex = 2;
                outline = kBlack;
            } else {
                outline = slanted ? Shift(face, -48) : kBlack;
                if (lookIndex == 0)
                    lookIndex = 1;
            }
            set({1, 2, 5, 6}, lookIndex == 2 ? kGrey : kWhite);
            set({3, 4, 7, 8}, lookIndex == 2 ? kWhite : kGrey);
            set({9, 10, 11, 12}, kBlack);
            break;
        // Style 4 draws only the outer ring, raised, or sunken in look 2.
        case 4:
            set({1, 2, 3, 4, 5, 6, 7, 8}, -1);
            if (down) {
                lookIndex = 2;
                outline = kBlack;
            } else {
                outline = slanted ? Shift(face, -48) : kBlack;
                if (lookIndex == 0)
                    lookIndex = 1;
            }
            set({9, 10}, lookIndex == 2 ? kGrey : kWhite);
            set({11, 12}, lookIndex == 2 ? kWhite : kGrey);
            break;
        // Style 6 skips the inner ring. The middle and outer rings are light on left and top when
        // idle, and swapped in look 1 when pressed, held or checked.
        case 6: {
            const OleColor light = Shift(0xDFDFDF, 8);
            set({1, 2, 3, 4}, -1);
            if (down) {
                lookIndex = 1;
                outline = kBlack;
            } else {
                lookIndex = isPressed() ? 1 : 0;
                outline = slanted ? Shift(face, -48) : kBlack;
            }
            set({5, 6, 9, 10}, lookIndex == 0 ? light : kGrey);
            set({7, 8, 11, 12}, lookIndex == 0 ? kGrey : light);
            break;
        }
        case 5:
            set({1, 2, 3, 4, 5, 6, 7, 8}, -1);
            // Style 5 shows edges only while the pointer is over the button or it is checked.
            if (pointerOver() || value_) {
                if (down)
                    lookIndex = 2;
                if (lookIndex == 0)
                    lookIndex = 1;
                set({9, 10}, lookIndex == 2 ? kGrey : kWhite);
                set({11, 12}, lookIndex == 2 ? kWhite : kGrey);
            } else {
                set({9, 10, 11, 12}, -1);  // idle at run time: no edge at all
            }
            break;
        default:
            break;
        }
        drawEdges(points, colours, -1);
    }
    // Solid when checked and dotted otherwise. drawOutline returns at once without the default
    // look.
    drawOutline(outline, value_, false, points);
    // -1 leaves the choice to drawCaption. Disabled check and option buttons get flat grey,
    // because flatDisabled is mode_ > 0; disabled command buttons get the etched look.
    const OleColor text = (isEnabled() || mode_ == 0) ? -1 : kGrey;
    drawCaption(face, text, value_, mode_ > 0);
}

void XPButton::drawStyle0(QPoint* p, OleColor* c, int& look) { commonSequence(p, c, look, 0); }
void XPButton::drawStyle1(QPoint* p, OleColor* c, int& look) { commonSequence(p, c, look, 1); }
void XPButton::drawStyle4(QPoint* p, OleColor* c, int& look) { commonSequence(p, c, look, 4); }
void XPButton::drawStyle5(QPoint* p, OleColor* c, int& look) { commonSequence(p, c, look, 5); }
void XPButton::drawStyle6(QPoint* p, OleColor* c, int& look) { commonSequence(p, c, look, 6); }

void XPButton::drawStyle3(QPoint* points, OleColor* colours, int& lookIndex)
{
    // The face is the checked face for a checked check or option button, and the pressed face for
    // a pressed command button.
    OleColor face = faceColor_;
    if (mode_ > 0 && value_)
        face = checkedFaceColor_;
    else if (mode_ == 0 && isPressed())
        face = pressedFaceColor_;
    OleColor gradient = TranslateColor(gradientColor_);
    OleColor hover = hoverFaceColor_;
    fillBackground(face, lookIndex, gradient, hover);
    OleColor text = kGrey;
    if (buttonShape_ <= 3) {
        const OleColor shade = Shift(kGrey, -26);
        // Enabled buttons and all check or option buttons skip the inner ring. The middle ring is
        // white on left and top (the face colour in look 2), and dark grey on right and bottom.
        // The outer ring is dark grey on left and top and white on right and bottom. Check and
        // option buttons take look 2 when checked or held, else look 3.
        if (isEnabled() || mode_ > 0) {
            for (int e = 1; e <= 4; ++e)
                colours[e] = -1;
            if (mode_ > 0)
                lookIndex = (value_ || drawPressed_) ? 2 : 3;
            if (lookIndex == 0)
                lookIndex = 1;
            colours[5] = colours[6] = (lookIndex == 2) ? face : kWhite;
            colours[7] = colours[8] = shade;
            colours[9] = colours[10] = shade;
            colours[11] = colours[12] = kWhite;
            // The text colour only reaches the caption while disabled; enabled captions take
            // ForeColor or the hover colour.
            if (!isEnabled() && mode_ > 0)
                text = Shift(kGrey, -16);
        } else {
            // A disabled command button paints the inner and middle rings in the face colour and
            // the outer ring dark grey.
            for (int e = 1; e <= 8; ++e)
                colours[e] = face;
            for (int e = 9; e <= 12; ++e)
                colours[e] = shade;
        }
        drawEdges(points, colours, -1);
    }
    // A solid rectangle in a fixed colour, 3 pixels around the caption, and only with the default
    // look.
    drawOutline(0xCC9999, true, true, points);
    drawCaption(face, text, false, true);
}

void XPButton::drawStyle2(QPoint* points, OleColor* colours, int& lookIndex)
{
    const int W = width(), H = height();
    OleColor s = faceColor_, face = faceColor_;
    // A command button uses the pressed face when pressed without a gradient, and a darker face
    // when disabled.
    if (mode_ == 0) {
        s = faceColor_;
        if (isPressed() && gradientMode_ == 0)
            face = pressedFaceColor_;
        else
            face = isEnabled() ? s : ShiftDamped(s, -24);
    } else {
        s = face = value_ ? checkedFaceColor_ : faceColor_;
    }
    // Only used while disabled: a darker shade of the face, drawn flat.
    const OleColor text = isEnabled() ? 0 : ShiftDamped(face, -104);
    // +48 matches the shift that refreshDerivedColors gives the style 2 face.
    OleColor gradient = gradientMode_ != 0 ? ShiftDamped(TranslateColor(gradientColor_), 48) : face;
    OleColor hover = hoverFaceColor_;
    fillBackground(face, lookIndex, gradient, hover);

    if (buttonShape_ >= 4) {
        // Elliptic shapes get a dotted outline in one fixed colour for the default look and
        // another while hovered. Both need the default look, which drawOutline checks.
        if (hasDefaultLook() && !hoverTimerOn_)
            drawOutline(0xEF826B, false, false, points);
        else if (hoverTimerOn_)
            drawOutline(0x0096E7, false, false, points);
    } else {
        OleColor border = 0x733C00;
        if (isEnabled()) {
            const bool down = value_ || (mode_ > 0 && drawPressed_);
            // Checked or held buttons take look 1 with the default look and 2 without it. Hovering
            // without holding the button takes look 3. Look 1 drops to 0 when the focus rectangle
            // is off.
            if (down)
                lookIndex = hasDefaultLook() ? 1 : 2;
            if (pointerOver() && !(buttonState_ & ButtonDown))
                lookIndex = 3;
            else if (lookIndex == 1 && !showFocusRect_)
                lookIndex = 0;
            // Fixed colours for the inner and middle lines in look 1 and look 3. Looks 0 and 2
            // shift the face by these amounts, and look 2 keeps the plain face on the inner right
            // line.
            static const OleColor def[8] = {0xF0D1B5, 0xF7D7BD, 0xF0D1B5, 0xE7AE8C, 0xE7AE8C, 0xFFDFBF, 0xE7AE8C, 0xEF826B};
            static const OleColor hot[8] = {0x6BCBFF, 0x8CDBFF, 0x6BCBFF, 0x31B2FF, 0x31B2FF, 0xA6E9FF, 0x31B2FF, 0x0096E7};
            static const int normal[8] = {-10, 10, -24, -32, -5, 16, -36, -48};
            static const int downShift[8] = {-22, -24, 0, 10, -32, -32, 5, 16};
            for (int e = 0; e < 8; ++e) {
                switch (lookIndex) {
                case 0: colours[e + 1] = ShiftDamped(s, normal[e]); break;
                case 1: colours[e + 1] = def[e]; break;
                case 2: colours[e + 1] = e == 2 ? s : ShiftDamped(s, downShift[e]); break;
                default: colours[e + 1] = hot[e]; break;
                }
            }
        } else {
            // Disabled buttons get only the outer ring, in a darker shade of the face.
            for (int e = 1; e <= 8; ++e)
                colours[e] = -1;
            border = ShiftDamped(s, -84);
        }
        for (int e = 9; e <= 12; ++e)
            colours[e] = border;
        drawEdges(points, colours, -1);
        // On each straight edge, the pixel inside each rounded corner that buildRegion cut takes
        // the border colour.
        if (faceLeft_ == 0) {
            setPixel(1, H - 2, border);
            setPixel(1, 1, border);
        }
        if (faceRight_ == W) {
            setPixel(W - 2, H - 2, border);
            setPixel(W - 2, 1, border);
        }
    }
    // Moved when checked; disabled text is always flat.
    drawCaption(face, text, value_, true);
}

void XPButton::drawStyle7(QPoint* points, OleColor* colours, int& lookIndex)
{
    const int W = width(), H = height();
    OleColor face = faceColor_;
    OleColor outline = kBlack;
    const bool pressed = isPressed();
    if (mode_ == 0) {
        // Command buttons take the pressed face when pressed, and on shapes other than the
        // rectangle an outline darker than the face.
        face = pressed ? pressedFaceColor_ : faceColor_;
        if (buttonShape_ > 0)
            outline = Shift(face, -64);
    } else if (value_) {
        face = checkedFaceColor_;
        outline = Shift(kGrey, -32);
    }
    // +31 matches the shift that refreshDerivedColors gives the style 7 face.
    OleColor gradient = gradientMode_ != 0 ? Shift(TranslateColor(gradientColor_), 31) : face;
    OleColor hover = hoverFaceColor_;
    fillBackground(face, lookIndex, gradient, hover);
    if (buttonShape_ <= 3) {
        const bool down = value_ || (mode_ > 0 && drawPressed_);
        // A checked button uses look 2; a held but unchecked check or option button uses look 0.
        if (down)
            lookIndex = value_ ? 2 : 0;
        OleColor highlight = kWhite, light = ShiftDamped(face, 31), dark = ShiftDamped(face, -64);
        // Look 2 recolours the rings from grey, or from the unshifted faceColor_ with a gradient.
        // face itself changes too, so the caption below uses it.
        if (lookIndex == 2) {
            const OleColor c = gradientMode_ != 0 ? faceColor_ : kGrey;
            face = c;
            highlight = Shift(c, -32);
            light = Shift(c, -64);
            dark = Shift(c, -16);
        }
        // Inner left and top take the highlight, inner right and bottom the face, middle left and
        // top the light shade, middle right and bottom the dark shade, and the outer ring is
        // black.
        colours[1] = colours[2] = highlight;
        colours[3] = colours[4] = face;
        colours[5] = colours[6] = light;
        colours[7] = colours[8] = dark;
        for (int e = 9; e <= 12; ++e)
            colours[e] = kBlack;
        drawEdges(points, colours, -1);
        // On straight edges, single pixels shape the rounded corners that buildRegion cut.
        if (faceLeft_ == 0) {
            setPixel(3, 3, highlight);
            setPixel(1, H - 3, face);
            setPixel(2, 2, light);
            setPixel(1, H - 2, kBlack);
            setPixel(1, 1, kBlack);
        }
        if (faceRight_ == W) {
            setPixel(W - 4, H - 4, face);
            setPixel(W - 3, 1, face);
            setPixel(W - 3, H - 3, dark);
            setPixel(W - 2, H - 2, kBlack);
            setPixel(W - 2, 1, kBlack);
        }
    }
    drawOutline(outline, value_, true, points);
    OleColor text = -1;
    // A pressed command button or a checked button shows its caption in faceColor_, darkened for a
    // disabled checked button. Disabled check and option buttons use grey, and enabled ones
    // ForeColor. A disabled command button keeps -1, which gives the etched look.
    if ((mode_ == 0 && pressed) || (mode_ > 0 && value_)) {
        text = faceColor_;
        if (mode_ > 0 && value_ && !isEnabled())
            text = ShiftDamped(face, -32);
    } else if (mode_ > 0 && !isEnabled()) {
        text = kGrey;
    } else if (isEnabled()) {
        text = TranslateColor(foreColor_);
    }
    const OleColor savedHover = hoverForeColor_;
    // When the hover fore colour equals ForeColor on a checked button, it is swapped for the text
    // colour so hovering keeps the checked text. It is restored after drawCaption, which reads the
    // member.
    if (kopr::SameColor(foreColor_, hoverForeColor_) && value_)
        hoverForeColor_ = text;
    drawCaption(face, text, value_, mode_ > 0);
    hoverForeColor_ = savedHover;
}
