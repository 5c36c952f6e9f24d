/*
 * Draws the skin pictures of borderless forms, places them, shapes the form with rounded corners
 * and lets the title strip drag the window. AddSkinImages adds one QLabel per picture name unless
 * a child of that name exists; SkinBorderlessForm then colours the background, moves those labels
 * and the title controls to offsets taken from the form's size and applies the rounded mask, so
 * the positions fit the size at that call. InstallTitleDrag puts a TitlePress filter on the title
 * controls; a press calls DragFormByTitle, which asks the window system to move the window and
 * otherwise falls back to a ManualMove that follows the mouse.
 */
#include "Skin.h"

#include "Look.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <cmath>

namespace kopr::exchange {

// Each of the three bytes is 207, so the byte order VbColor expects does not matter: a light grey.
const unsigned int kSkinBackColor = 207u + 256u * 207u + 65536u * 207u;

namespace {

constexpr int kPartWidth = 19;   // corner and edge images: 285 x 450 twips
constexpr int kPartHeight = 30;
constexpr int kButtonSize = 13;  // title button images: 195 x 195 twips
// A diameter; ApplyRoundedRegion works with half of it, a radius of 12.
constexpr int kCornerEllipse = 24;

const QColor kTitleLight(104, 148, 222);
const QColor kTitleDark(18, 56, 132);
const QColor kFrameLight(150, 176, 222);

enum class Part { TitleEnd, TitleMiddle, SideEdge, BottomEdge, Corner, Close };

struct SkinImage {
    const char* name;
    Part part;
    bool stretch;
};

// These names are also looked up by SkinBorderlessForm and InstallTitleDrag; stretch marks the
// pictures scaled when their label is resized.
const SkinImage kImages[] = {
    {"imgTitleLeft", Part::TitleEnd, false},
    {"imgTitleMain", Part::TitleMiddle, true},
    {"imgTitleRight", Part::TitleEnd, false},
    {"imgWindowLeft", Part::SideEdge, true},
    {"imgWindowRight", Part::SideEdge, true},
    {"imgWindowBottomLeft", Part::Corner, false},
    {"imgWindowBottom", Part::BottomEdge, true},
    {"imgWindowBottomRight", Part::Corner, false},
    {"imgTitleClose", Part::Close, false},
};

// Every part except Close is drawn at 19 x 30 pixels; Close is the 13 x 13 title button picture.
QPixmap skinPicture(Part part)
{
    if (part == Part::Close)
        return TitleButtonPicture(TitleButton::Close);
    const QSize size(kPartWidth, kPartHeight);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const QRect all(QPoint(0, 0), size);
    switch (part) {
    case Part::TitleEnd:
    case Part::TitleMiddle: {
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, kTitleLight);
        g.setColorAt(0.45, kTitleDark.lighter(140));
        g.setColorAt(1, kTitleDark);
        p.fillRect(all, g);
        p.setPen(kTitleLight.lighter(120));
        p.drawLine(0, 0, size.width() - 1, 0);
        break;
    }
    case Part::SideEdge: {
        // Stretched across: dark at the window's edge, lighter towards the inside, both sides
        // alike so the left and right edges share the picture.
        QLinearGradient g(0, 0, size.width(), 0);
        g.setColorAt(0, kTitleDark);
        g.setColorAt(0.5, kFrameLight);
        g.setColorAt(1, kTitleDark);
        p.fillRect(all, g);
        break;
    }
    case Part::BottomEdge:
    case Part::Corner: {
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, kFrameLight);
        g.setColorAt(1, kTitleDark);
        p.fillRect(all, g);
        break;
    }
    case Part::Close:
        break;
    }
    return picture;
}

// Follows the mouse until its button is released, moving `target` by the mouse's travel. Lives
// as a child of the application object, watching every event while the button is down.
class ManualMove : public QObject {
public:
    static QString name() { return QStringLiteral("kopr-title-move"); }
    // Parented to the application object and named, so DragFormByTitle can find and remove an
    // earlier one; start_ is the target's position at the press.
    ManualMove(QWidget* target, const QPoint& globalPress)
        : QObject(qApp), target_(target), press_(globalPress), start_(target->pos())
    {
        setObjectName(name());
        qApp->installEventFilter(this);
    }

protected:
    // Moves by the mouse's travel from the press: pressed at (500,300) with the target at
    // (100,50), a move to (520,310) puts it at (120,60). The base result is returned, so the
    // events still reach their receivers.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (target_)
                target_->move(start_ + (mouse->globalPosition().toPoint() - press_));
            else
                finish();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            finish();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Called from inside the filter, so the object is deleted later rather than at once.
    void finish()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }
    QPointer<QWidget> target_;
    QPoint press_;
    QPoint start_;
};

// Calls DragFormByTitle on any mouse-button press of the title control it watches.
class TitlePress : public QObject {
public:
    // Parented to the watched control, so the filter goes when the control does.
    TitlePress(QWidget* form, QObject* parent) : QObject(parent), form_(form) {}

protected:
    // Returning true keeps the press from the control itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && form_) {
            DragFormByTitle(form_, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> form_;
};

}  // namespace

// The cross runs from 3.5 to 9.5 in both directions inside a 13-pixel square; Close is red, the
// other buttons blue.
QPixmap TitleButtonPicture(TitleButton button)
{
    QPixmap picture(kButtonSize, kButtonSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(button == TitleButton::Close ? QColor(200, 64, 48) : QColor(60, 100, 180));
    p.setPen(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, kButtonSize - 1, kButtonSize - 1), 2, 2);
    p.setPen(QPen(Qt::white, 1.6));
    const double far = kButtonSize - 3.5;
    switch (button) {
    case TitleButton::Close:
        p.drawLine(QPointF(3.5, 3.5), QPointF(far, far));
        p.drawLine(QPointF(far, 3.5), QPointF(3.5, far));
        break;
    case TitleButton::Minimize:
        p.drawLine(QPointF(3.5, 9), QPointF(far, 9));
        break;
    case TitleButton::Help: {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, kButtonSize, kButtonSize), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    return picture;
}

// Skipping names already present means a second call adds nothing; lower puts each picture under
// the form's other children, and each keeps its picture's size until SkinBorderlessForm places it.
void AddSkinImages(QWidget* form)
{
    for (const SkinImage& image : kImages) {
        if (form->findChild<QWidget*>(QString::fromLatin1(image.name)))
            continue;
        auto* label = new QLabel(form);
        label->setObjectName(QString::fromLatin1(image.name));
        const QPixmap picture = skinPicture(image.part);
        label->setPixmap(picture);
        label->setScaledContents(image.stretch);
        label->resize(picture.size());
        label->lower();
    }
}

void SkinBorderlessForm(QWidget* form)
{
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, kopr::VbColor(long(kSkinBackColor)));
    form->setPalette(palette);
    form->setAutoFillBackground(true);

    auto* title = form->findChild<QLabel*>(QStringLiteral("lblTitle"));
    if (title)
        form->setWindowTitle(title->text());

    // W and H: the form's size in pixels.
    const int w = form->width();
    const int h = form->height();
    struct Place {
        const char* name;
        int top;
        int left;
        int width;   // -1: keep
        int height;  // -1: keep
    };
    // With w 400 and h 300: imgTitleRight at x 381, imgTitleMain from x 19 with width 381, the
    // side edges from y 30 with height 240, the bottom row at y 270.
    const Place places[] = {
        {"lblTitle", 7, 35, -1, -1},
        {"Imageicon", 3, 10, -1, -1},
        {"imgTitleLeft", 0, 0, -1, -1},
        {"imgTitleRight", 0, w - kPartWidth, -1, -1},
        // It reaches the right edge, under the right end image.
        {"imgTitleMain", 0, kPartWidth, w - kPartWidth, -1},
        {"imgWindowLeft", kPartHeight, 0, -1, h - 2 * kPartHeight},
        {"imgWindowBottomLeft", h - kPartHeight, 0, -1, -1},
        {"imgWindowBottom", h - kPartHeight, kPartWidth, w - 2 * kPartWidth, -1},
        {"imgWindowBottomRight", h - kPartHeight, w - kPartWidth, -1, -1},
        {"imgWindowRight", kPartHeight, w - kPartWidth, -1, h - 2 * kPartHeight},
        {"imgTitleClose", 8, w - 22, -1, -1},
    };
    for (const Place& place : places) {
        QWidget* control = form->findChild<QWidget*>(QString::fromLatin1(place.name));
        if (!control)
            continue;
        // -1 keeps the control's size; a negative computed size on a very small form becomes 0.
        const int width = place.width < 0 ? control->width() : qMax(0, place.width);
        const int height = place.height < 0 ? control->height() : qMax(0, place.height);
        control->setGeometry(place.left, place.top, width, height);
    }
    ApplyRoundedRegion(form);
}

// With h 300 and radius 12, row 0 has d 11.5 and inset round(12 - sqrt(11.75)) = 9, while row 11
// has d 0.5 and inset 0; rows 11 to 288 form one full-width strip.
void ApplyRoundedRegion(QWidget* form)
{
    const int w = form->width();
    const int h = form->height();
    const double r = kCornerEllipse / 2.0;
    // One strip per run of rows with the same inset; the corners follow the ellipse's quarters.
    QRegion region;
    int runTop = 0;
    int runInset = -1;
    auto insetOf = [&](int y) {
        double d = 0;
        if (y < r)
            d = r - (y + 0.5);
        else if (y >= h - r)
            d = (y + 0.5) - (h - r);
        if (d <= 0)
            return 0;
        return int(std::lround(r - std::sqrt(std::max(0.0, r * r - d * d))));
    };
    for (int y = 0; y <= h; ++y) {
        // The -2 past the last row forces the final run to be closed and added.
        const int inset = y < h ? insetOf(y) : -2;
        if (inset != runInset) {
            // Runs whose width would be zero or less are left out of the mask.
            if (runInset >= 0 && y > runTop && w - 2 * runInset > 0)
                region += QRect(runInset, runTop, w - 2 * runInset, y - runTop);
            runTop = y;
            runInset = inset;
        }
    }
    form->setMask(region);
}

// The target is the MDI sub-window when the form sits in one, otherwise its top-level window; the
// system move is tried only for a real window.
void DragFormByTitle(QWidget* form, const QPoint& globalPress)
{
    if (!form)
        return;
    QWidget* target = form->window();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        target = sub;
    if (target->isWindow()) {
        if (QWindow* window = target->windowHandle())
            if (window->startSystemMove())
                return;
    }
    // Removes any earlier follower, so at most one moves a window at a time.
    for (QObject* earlier : qApp->findChildren<QObject*>(ManualMove::name(), Qt::FindDirectChildrenOnly))
        delete earlier;
    new ManualMove(target, globalPress);
}

// Title controls missing from the form are skipped; each present one gets its own filter.
void InstallTitleDrag(QWidget* form)
{
    for (const char* name : {"imgTitleLeft", "imgTitleMain", "imgTitleRight", "lblTitle"})
        if (QWidget* control = form->findChild<QWidget*>(QString::fromLatin1(name)))
            control->installEventFilter(new TitlePress(form, control));
}

}  // namespace kopr::exchange
