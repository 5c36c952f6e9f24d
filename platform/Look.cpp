#include "Look.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace kopr {

const char* const kSongFace = "AR PL UMing CN";
const char* const kSongLatinSource = "Liberation Mono";
const char* const kSongLatinFace = "KOPR Song Latin";
const char* const kSongLatinPageFace = "KOPR Song Latin Page";

namespace {

// ---- The Latin face of 宋体 ----------------------------------------------------------------
// The Song face draws a lower-case l almost as the digit 1. 宋体's Latin letters and digits are
// drawn with the glyphs of an installed monospaced serif face instead (l, 1 and I of clearly
// different shapes), made over in memory so that they take the Song face's place: every glyph
// is half an em wide, as the Song face's half-width Latin letters are, so a certificate number
// takes the width it always took; and the line above and below the baseline is the Song
// face's, so every designed caption and page label keeps its room. The made-over faces have
// family names of their own: one for the screen, one for pages.

// The line above and below the baseline and the gap between lines, in ems.
struct Line {
    double ascent, descent, gap;
};
// On screen the Song face draws its sizes of 11 to 16 pixels from bitmaps with a line of their
// own (a 9 pt line is 12 pixels: 11 above the baseline, 1 below). This line is no higher than
// those, whether its ascent and descent are rounded to the nearest pixel (smoothed text) or up
// (plain text, as the owner-drawn buttons draw), and as high at 12 and 13 pixels.
constexpr Line kScreenLine = {0.886, 0.06, 0};
// Pages are drawn at large pixel sizes from the Song face's outlines: its own line.
constexpr Line kPageLine = {917.0 / 1024, 155.0 / 1024, 6.0 / 1024};

quint16 readU16(const QByteArray& data, qsizetype at)
{
    return quint16((uchar(data[at]) << 8) | uchar(data[at + 1]));
}
quint32 readU32(const QByteArray& data, qsizetype at)
{
    return (quint32(readU16(data, at)) << 16) | readU16(data, at + 2);
}
void writeU16(QByteArray& data, qsizetype at, int value)
{
    data[at] = char((value >> 8) & 0xFF);
    data[at + 1] = char(value & 0xFF);
}
void writeU32(QByteArray& data, qsizetype at, quint32 value)
{
    writeU16(data, at, int(value >> 16));
    writeU16(data, at + 2, int(value & 0xFFFF));
}

// The offset of the table `tag` in a TrueType font, and its directory entry; -1 when missing.
qsizetype findTable(const QByteArray& font, const char* tag, qsizetype* entry = nullptr)
{
    if (font.size() < 12)
        return -1;
    const int tables = readU16(font, 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype at = 12 + 16 * i;
        if (at + 16 > font.size())
            return -1;
        if (font.mid(at, 4) == tag) {
            const qsizetype offset = readU32(font, at + 8);
            if (offset + qsizetype(readU32(font, at + 12)) > font.size())
                return -1;
            if (entry)
                *entry = at;
            return offset;
        }
    }
    return -1;
}

// A naming table that names the face `family` with the style `style` (Windows, Unicode).
QByteArray namingTable(const QString& family, const QString& style)
{
    const QString postScript = QString(family).remove(QLatin1Char(' ')) + QLatin1Char('-') + style;
    const QList<std::pair<int, QString>> names = {
        {1, family}, {2, style}, {4, family + QLatin1Char(' ') + style}, {6, postScript}};
    QByteArray strings;
    QByteArray table(6 + 12 * names.size(), '\0');
    writeU16(table, 2, int(names.size()));
    writeU16(table, 4, int(table.size()));
    qsizetype record = 6;
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (const QChar c : text) {
            utf16.append(char(c.unicode() >> 8));
            utf16.append(char(c.unicode() & 0xFF));
        }
        writeU16(table, record, 3);           // Windows
        writeU16(table, record + 2, 1);       // Unicode BMP
        writeU16(table, record + 4, 0x409);   // English (United States)
        writeU16(table, record + 6, id);
        writeU16(table, record + 8, int(utf16.size()));
        writeU16(table, record + 10, int(strings.size()));
        strings += utf16;
        record += 12;
    }
    return table + strings;
}

// The monospaced face's font file made over as the Latin face `family` of 宋体 with the line
// `line`; empty when it cannot be read.
QByteArray latinFace(const QString& path, const QString& family, const QString& style, Line line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray font = file.readAll();
    qsizetype nameEntry = -1;
    const qsizetype head = findTable(font, "head");
    const qsizetype hhea = findTable(font, "hhea");
    const qsizetype os2 = findTable(font, "OS/2");
    if (head < 0 || hhea < 0 || os2 < 0 || findTable(font, "name", &nameEntry) < 0
        || readU32(font, 0) != 0x00010000)
        return QByteArray();
    // A larger em draws every glyph, advance and metric of the face smaller by the same factor:
    // twice the face's advance, every glyph's, makes the glyphs half an em wide.
    const int em = 2 * readU16(font, hhea + 10);
    if (em < 16 || em > 16384)
        return QByteArray();
    writeU16(font, head + 18, em);
    // Rounded down, so the line is never taller than the Song face's.
    const int ascent = int(line.ascent * em), descent = int(line.descent * em),
              gap = int(line.gap * em);
    writeU16(font, hhea + 4, ascent);
    writeU16(font, hhea + 6, -descent);
    writeU16(font, hhea + 8, gap);
    writeU16(font, os2 + 68, ascent);   // typographic ascender, descender, line gap
    writeU16(font, os2 + 70, -descent);
    writeU16(font, os2 + 72, gap);
    writeU16(font, os2 + 74, ascent);   // Windows ascent and descent
    writeU16(font, os2 + 76, descent);
    // The new naming table goes at the end; the directory entry points to it.
    while (font.size() % 4)
        font.append('\0');
    const QByteArray names = namingTable(family, style);
    writeU32(font, nameEntry + 8, quint32(font.size()));
    writeU32(font, nameEntry + 12, quint32(names.size()));
    font += names;
    return font;
}

// Registers the Latin faces of 宋体 with the application's fonts. Where the monospaced face is
// not installed, 宋体 draws its Latin letters with the Song face. A process without a GUI
// application (the console tests and tools) has no font database and draws nothing.
void installLatinFaces()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const std::pair<const char*, Line> faces[] = {{kSongLatinFace, kScreenLine},
                                                  {kSongLatinPageFace, kPageLine}};
    for (const char* style : {"Regular", "Bold"}) {
        const QString path = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("fonts/truetype/liberation2/LiberationMono-%1.ttf").arg(QLatin1String(style)));
        if (path.isEmpty())
            continue;
        for (const auto& [family, line] : faces) {
            const QByteArray face =
                latinFace(path, QString::fromLatin1(family), QLatin1String(style), line);
            if (!face.isEmpty())
                QFontDatabase::addApplicationFontFromData(face);
        }
    }
}

// The family name pages ask for 宋体 with; it stands for the page faces.
QString pageSongTi()
{
    return QStringLiteral("宋体 (page)");
}

}  // namespace

QStringList SongFaces()
{
    return {QString::fromLatin1(kSongLatinFace), QString::fromLatin1(kSongFace),
            QStringLiteral("Noto Serif CJK SC")};
}

QStringList SongPageFaces()
{
    return {QString::fromLatin1(kSongLatinPageFace), QString::fromLatin1(kSongFace),
            QStringLiteral("Noto Serif CJK SC")};
}

void InstallFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // 宋体 draws its Latin letters and digits with the Latin face made from the serif face, in
    // which l, 1 and I differ clearly, and its Chinese with the Song (Ming) face, the characters
    // the Latin face lacks; the CJK face with its taller line only stands in when the Song face
    // is missing.
    installLatinFaces();
    const QStringList song = SongFaces();
    QFont::insertSubstitutions(pageSongTi(), SongPageFaces());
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
    font.setFamily(pageSongTi());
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
