#include "Look.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace kopr {

const char* const kSongFace = "AR PL UMing CN";

void InstallFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // 宋体 is drawn with a Song (Ming) face of its own metrics (a 9 pt line of 12 pixels), so the
    // designed sizes hold; the CJK faces with a taller line only stand in when it is missing.
    const QStringList song = {QString::fromUtf8(kSongFace), QStringLiteral("Noto Serif CJK SC")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("新宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), song);
    QFont::insertSubstitutions(QStringLiteral("黑体"), {QStringLiteral("Noto Sans CJK SC")});
    // Chinese text in an Arial control falls back to 宋体, as it does on a Chinese desktop; the
    // fallback is named so the simplified-Chinese face is taken, never the Japanese one.
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"),
                                                         QString::fromUtf8(kSongFace),
                                                         QStringLiteral("DejaVu Sans")});
    // Controls that keep the desktop's face (message boxes, menus) take the simplified-Chinese
    // face as well.
    QFont::insertSubstitutions(QStringLiteral("Sans Serif"), {QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("DejaVu Sans"), {QStringLiteral("Noto Sans CJK SC")});
}

QFont SongTi(double pointSize, bool bold)
{
    InstallFontSubstitutions();
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont TwipFont(QFont font, double points)
{
    font.setPixelSize(qMax(1, qRound(points * 20)));
    return font;
}

QFont SongTiTwips(double points, bool bold)
{
    QFont font = TwipFont(SongTi(points, bold), points);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

namespace {

const QString kFitArea = QStringLiteral("kopr:fitArea");
const QString kFitCanvas = QStringLiteral("kopr:fitCanvas");

QRect AvailableArea(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window system's border around the client area: measured once the window has a frame,
// otherwise a title bar and a frame as the style draws them.
QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame != client)
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QMargins(border, border + title, border, border);
}

QScrollArea* FitArea(QWidget* window)
{
    return window->findChild<QScrollArea*>(kFitArea, Qt::FindDirectChildrenOnly);
}

// Moves the window's contents, its layout included, onto a canvas of the designed size in a
// scroll area that fills the window. Positions, visibility and tab order stay as designed.
QScrollArea* ScrollContents(QWidget* window)
{
    if (QScrollArea* area = FitArea(window))
        return area;
    const QSize designed = window->size();
    auto* canvas = new QWidget;
    canvas->setObjectName(kFitCanvas);
    canvas->setBackgroundRole(window->backgroundRole());
    canvas->setAutoFillBackground(true);
    if (QLayout* layout = window->layout())
        canvas->setLayout(layout);  // takes the widgets it manages along
    const QObjectList children = window->children();
    for (QObject* object : children) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || child->parentWidget() != window)
            continue;
        const bool hidden = child->isHidden();
        const QPoint position = child->pos();
        child->setParent(canvas);
        child->move(position);
        child->setVisible(!hidden);
    }
    canvas->setMinimumSize(designed);
    canvas->resize(designed);
    auto* area = new QScrollArea(window);
    area->setObjectName(kFitArea);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(canvas);
    auto* holder = new QVBoxLayout(window);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(area);
    return area;
}

// The client size that shows as much of `designed` as `room` allows, with room for the scroll
// bars of the sides that are cut.
QSize FittedClient(const QSize& designed, const QSize& room, int scrollBar)
{
    bool cutWidth = designed.width() > room.width();
    bool cutHeight = designed.height() > room.height();
    // A scroll bar on one side can leave the other side too small in turn.
    cutHeight = cutHeight || (cutWidth && designed.height() + scrollBar > room.height());
    cutWidth = cutWidth || (cutHeight && designed.width() + scrollBar > room.width());
    return QSize(qMin(designed.width() + (cutHeight ? scrollBar : 0), room.width()),
                 qMin(designed.height() + (cutWidth ? scrollBar : 0), room.height()));
}

class WindowFitting : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
                FitToScreen(widget, false);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QRect PlaceInArea(const QSize& frame, const QRect& available)
{
    const QSize size = frame.boundedTo(available.size());
    return QRect(QPoint(available.left() + (available.width() - size.width()) / 2,
                        available.top() + (available.height() - size.height()) / 2),
                 size);
}

bool FitToScreen(QWidget* window, bool centre)
{
    if (!window || !window->isWindow())
        return false;
    const QRect available = AvailableArea(window);
    if (available.isEmpty())
        return false;
    const QMargins margins = FrameMargins(window);
    const QSize room = available.size().shrunkBy(margins);
    const QSize designed = window->size();
    if (designed.width() <= room.width() && designed.height() <= room.height()) {
        if (centre)
            window->move(window->pos() + available.center() - window->frameGeometry().center());
        // Whatever the window chose, its frame stays on the available area.
        QRect frame = window->frameGeometry();
        if (frame.isEmpty() || available.contains(frame))
            return false;
        frame.moveLeft(qBound(available.left(), frame.left(), available.right() - frame.width() + 1));
        frame.moveTop(qBound(available.top(), frame.top(), available.bottom() - frame.height() + 1));
        window->move(frame.topLeft());
        return false;
    }

    // Contents placed at fixed positions (no layout), or a layout that cannot shrink to the room,
    // scroll; a layout that can, and a main window with its bars, only shrink.
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    const bool scrolls = !qobject_cast<QMainWindow*>(window) &&
                         (fixed || !window->layout() || least.width() > room.width() ||
                          least.height() > room.height());
    if (scrolls) {
        QScrollArea* area = ScrollContents(window);
        const QSize client =
            FittedClient(designed, room, area->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        if (fixed) {
            window->setFixedSize(client);
        } else {
            window->setMinimumSize(window->minimumSize().boundedTo(client));
            window->resize(client);
        }
    } else {
        window->setMinimumSize(window->minimumSize().boundedTo(room));
        window->resize(designed.boundedTo(room));
    }
    window->move(PlaceInArea(window->size().grownBy(margins), available).topLeft());
    return true;
}

void CenterOnScreen(QWidget* window)
{
    FitToScreen(window, true);
}

QWidget* ContentsOf(QWidget* window)
{
    if (QScrollArea* area = window ? FitArea(window) : nullptr)
        return area->widget();
    return window;
}

void InstallWindowFitting()
{
    static QPointer<WindowFitting> installed;
    if (installed || !qApp)
        return;
    installed = new WindowFitting(qApp);
    qApp->installEventFilter(installed);
}

void FitInWorkspace(QWidget* subWindow)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(subWindow);
    QMdiArea* workspace = sub ? sub->mdiArea() : nullptr;
    if (!workspace || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect view = workspace->viewport()->rect();
    if (sub->width() <= view.width() && sub->height() <= view.height())
        return;  // the workspace holds it where it stands
    workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sub->move(view.topLeft());
}

}  // namespace kopr
