#include "Look.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRawFont>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <QtMath>

#include <algorithm>
#include <climits>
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

// ---- Reshaping the glyphs ------------------------------------------------------------------
// The serif face's glyphs are low for the Song face's line (its capitals fill little more than
// half of it, where the Song face's Latin letters fill two thirds) and its descenders reach
// below the Song face's line. Every glyph is drawn taller above the baseline, with shorter
// descenders, and raised a little within the line as the Song face's Latin letters are: so
// capitals and digits have the rows they need to read apart at 12 to 14 pixels, and g, p, y, j
// and q end inside the line. The glyphs lose their hinting instructions, which no longer fit
// the reshaped outlines; the renderer's own hinting places them on the pixels.
struct Heights {
    double above, below;  // factors for the parts above and below the baseline
    int raise;            // in font units
    int operator()(int y) const { return qRound(y * (y >= 0 ? above : below)) + raise; }
    // An offset between two parts of a glyph (a component's place).
    int offset(int dy) const { return qRound(dy * (dy >= 0 ? above : below)); }
};
// How much taller the parts above the baseline are drawn: capitals and digits then take as
// many pixel rows as the Song face's at 9, 10.5 and 12 pt (7, 9 and 10).
constexpr double kTaller = 1.12;
// How much shorter the serif face's descenders (0.175 em) are drawn, and how far every glyph
// is raised, in ems of the made-over face: a descender then ends 0.06 em below the baseline,
// within the screen line's descent.
constexpr double kShorterDescenders = 0.8;
constexpr double kRaise = 0.08;
// How wide the 8 is drawn at its foot, and how much narrower at its top, in its own widths.
constexpr double kEightWidth = 0.86;
constexpr double kEightTop = 0.05;

// The outline of a simple glyph: the last point of each contour, the points in font units,
// and which of them lie on the curve.
struct Outline {
    QList<int> ends;
    QList<QPoint> points;
    QList<bool> onCurve;
    // The box around the points of one contour.
    QRect contourBox(int contour) const
    {
        const int first = contour == 0 ? 0 : ends[contour - 1] + 1;
        int left = points[first].x(), right = left, bottom = points[first].y(), top = bottom;
        for (int i = first; i <= ends[contour]; ++i) {
            left = qMin(left, points[i].x());
            right = qMax(right, points[i].x());
            bottom = qMin(bottom, points[i].y());
            top = qMax(top, points[i].y());
        }
        return QRect(QPoint(left, bottom), QPoint(right, top));  // bottom up: top() is the lowest
    }
};

qint16 readS16(const QByteArray& data, qsizetype at) { return qint16(readU16(data, at)); }

// Reads a simple glyph (one with contours); false when it is not one or is damaged.
bool readOutline(const QByteArray& glyph, Outline* outline)
{
    if (glyph.size() < 12 || readS16(glyph, 0) <= 0)
        return false;
    const int contours = readS16(glyph, 0);
    qsizetype at = 10;
    if (at + 2 * contours + 2 > glyph.size())
        return false;
    for (int i = 0; i < contours; ++i, at += 2)
        outline->ends << readU16(glyph, at);
    const int count = outline->ends.last() + 1;
    at += 2 + readU16(glyph, at);  // the instructions
    QList<uchar> flags;
    while (flags.size() < count) {
        if (at >= glyph.size())
            return false;
        const uchar flag = uchar(glyph[at++]);
        int repeat = 1;
        if (flag & 0x08) {
            if (at >= glyph.size())
                return false;
            repeat += uchar(glyph[at++]);
        }
        for (int i = 0; i < repeat; ++i)
            flags << flag;
    }
    if (flags.size() != count)
        return false;
    // x with the flag bits 0x02 (one byte) and 0x10 (positive byte, or unchanged), then y with
    // 0x04 and 0x20.
    QList<int> coordinates[2];
    for (int axis = 0; axis < 2; ++axis) {
        const uchar shortBit = axis ? 0x04 : 0x02, sameBit = axis ? 0x20 : 0x10;
        int value = 0;
        for (const uchar flag : flags) {
            if (flag & shortBit) {
                if (at >= glyph.size())
                    return false;
                const int delta = uchar(glyph[at++]);
                value += (flag & sameBit) ? delta : -delta;
            } else if (!(flag & sameBit)) {
                if (at + 2 > glyph.size())
                    return false;
                value += readS16(glyph, at);
                at += 2;
            }
            coordinates[axis] << value;
        }
    }
    for (int i = 0; i < count; ++i) {
        outline->points << QPoint(coordinates[0][i], coordinates[1][i]);
        outline->onCurve << bool(flags[i] & 0x01);
    }
    for (int i = 1; i < contours; ++i)
        if (outline->ends[i] <= outline->ends[i - 1])
            return false;
    return true;
}

// A simple glyph drawing `outline`, without instructions.
QByteArray writeOutline(const Outline& outline)
{
    int left = 0, right = 0, bottom = 0, top = 0;
    for (int i = 0; i < outline.points.size(); ++i) {
        const QPoint& point = outline.points[i];
        left = i ? qMin(left, point.x()) : point.x();
        right = i ? qMax(right, point.x()) : point.x();
        bottom = i ? qMin(bottom, point.y()) : point.y();
        top = i ? qMax(top, point.y()) : point.y();
    }
    QByteArray glyph(10 + 2 * outline.ends.size() + 2, '\0');
    writeU16(glyph, 0, int(outline.ends.size()));
    writeU16(glyph, 2, left);
    writeU16(glyph, 4, bottom);
    writeU16(glyph, 6, right);
    writeU16(glyph, 8, top);
    for (int i = 0; i < outline.ends.size(); ++i)
        writeU16(glyph, 10 + 2 * i, outline.ends[i]);
    QByteArray flags, xs, ys;
    QPoint last(0, 0);
    for (int i = 0; i < outline.points.size(); ++i) {
        uchar flag = outline.onCurve[i] ? 0x01 : 0x00;
        const int delta[2] = {outline.points[i].x() - last.x(), outline.points[i].y() - last.y()};
        last = outline.points[i];
        for (int axis = 0; axis < 2; ++axis) {
            QByteArray& bytes = axis ? ys : xs;
            const uchar shortBit = axis ? 0x04 : 0x02, sameBit = axis ? 0x20 : 0x10;
            if (delta[axis] == 0) {
                flag |= sameBit;
            } else if (qAbs(delta[axis]) < 256) {
                flag |= shortBit | (delta[axis] > 0 ? sameBit : 0);
                bytes.append(char(qAbs(delta[axis])));
            } else {
                bytes.append(char((delta[axis] >> 8) & 0xFF));
                bytes.append(char(delta[axis] & 0xFF));
            }
        }
        flags.append(char(flag));
    }
    glyph += flags + xs + ys;
    while (glyph.size() % 4)
        glyph.append('\0');
    return glyph;
}

// A composite glyph with every component's vertical offset made over by `heights` and without
// instructions; the components themselves are reshaped where they are stored, so the whole
// glyph is. Empty when the glyph is damaged.
QByteArray reshapedComposite(const QByteArray& glyph, const Heights& heights)
{
    QByteArray result = glyph.left(10);
    writeU16(result, 4, heights(readS16(glyph, 4)) - 1);
    writeU16(result, 8, heights(readS16(glyph, 8)) + 1);
    qsizetype at = 10;
    for (;;) {
        if (at + 4 > glyph.size())
            return QByteArray();
        int flags = readU16(glyph, at);
        const int index = readU16(glyph, at + 2);
        at += 4;
        const int argumentSize = (flags & 0x0001) ? 4 : 2;
        if (at + argumentSize > glyph.size())
            return QByteArray();
        QByteArray arguments(4, '\0');
        if (flags & 0x0002) {  // x and y offsets: the vertical one is scaled, both kept as words
            const int dx = (flags & 0x0001) ? readS16(glyph, at) : qint8(glyph[at]);
            const int dy = (flags & 0x0001) ? readS16(glyph, at + 2) : qint8(glyph[at + 1]);
            writeU16(arguments, 0, dx);
            writeU16(arguments, 2, heights.offset(dy));
            flags |= 0x0001;
        } else {  // points matched: kept as they are
            arguments = glyph.mid(at, argumentSize);
        }
        at += argumentSize;
        const int transformSize = (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
        if (at + transformSize > glyph.size())
            return QByteArray();
        QByteArray head(4, '\0');
        writeU16(head, 0, flags & ~0x0100);
        writeU16(head, 2, index);
        result += head + arguments + glyph.mid(at, transformSize);
        at += transformSize;
        if (!(flags & 0x0020))
            break;
    }
    while (result.size() % 4)
        result.append('\0');
    return result;
}

// The zero with a slash across its counter in place of the dot in the middle, which at 12 to
// 14 pixels fills the counter as the waist of an 8 does. The slash joins the ring where it is
// thickest; it is about as thick as the ring's sides. False when the zero is not an outer ring,
// a counter and a four-point dot.
bool slashTheZero(Outline* zero)
{
    if (zero->ends.size() != 3 || zero->ends[2] - zero->ends[1] != 4)
        return false;
    const QRect outer = zero->contourBox(0), counter = zero->contourBox(1), dot = zero->contourBox(2);
    if (!outer.contains(counter) || !counter.contains(dot))
        return false;
    // (Boxes are bottom up: top() is the lowest y.)
    const double centreX = (counter.left() + counter.right()) / 2.0;
    const double low = counter.top() - 0.25 * (counter.top() - outer.top());
    const double high = counter.bottom() + 0.25 * (outer.bottom() - counter.bottom());
    const double lowX = centreX - 0.25 * counter.width(), highX = centreX + 0.25 * counter.width();
    const double half = 0.3 * dot.width();
    // The dot's contour goes up its left side: so does the slash's.
    const int first = zero->ends[1] + 1;
    zero->points[first] = QPoint(qRound(lowX - half), qRound(low));
    zero->points[first + 1] = QPoint(qRound(highX - half), qRound(high));
    zero->points[first + 2] = QPoint(qRound(highX + half), qRound(high));
    zero->points[first + 3] = QPoint(qRound(lowX + half), qRound(low));
    for (int i = first; i < first + 4; ++i)
        zero->onCurve[i] = true;
    return true;
}

// The 8 drawn narrower, its upper bowl more so: at 12 to 14 pixels the serif face's 8 fills
// the letter's box as a B does, and only its curved sides tell it from the B's straight stem.
bool narrowTheEight(Outline* eight)
{
    if (eight->points.isEmpty())
        return false;
    int left = eight->points[0].x(), right = left, bottom = eight->points[0].y(), top = bottom;
    for (const QPoint& point : std::as_const(eight->points)) {
        left = qMin(left, point.x());
        right = qMax(right, point.x());
        bottom = qMin(bottom, point.y());
        top = qMax(top, point.y());
    }
    const double centre = (left + right) / 2.0, height = qMax(1, top - bottom);
    for (QPoint& point : eight->points) {
        const double up = (point.y() - bottom) / height;  // 0 at the foot, 1 at the top
        const double factor = kEightWidth - kEightTop * up;
        point.setX(qRound(centre + (point.x() - centre) * factor));
    }
    return true;
}

// The m with its three stems on every other pixel column at 12 pixels (9 pt, the size of most
// lists and captions), where its letter box is 6 pixels wide: drawn where the serif face puts
// them, each stem falls across two columns and the m is a grey smudge. The glyph is narrowed a
// little and moved so that the middles of its outer stems (found at its foot) fall on the
// middles of the first and fifth column; the middle stem follows.
bool sharpenTheM(Outline* m, int advance)
{
    int foot = INT_MAX;
    for (const QPoint& point : std::as_const(m->points))
        foot = qMin(foot, point.y());
    QList<int> feet;
    for (int i = 0; i < m->points.size(); ++i)
        if (m->points[i].y() == foot && m->onCurve[i])
            feet << m->points[i].x();
    std::sort(feet.begin(), feet.end());
    feet.erase(std::unique(feet.begin(), feet.end()), feet.end());
    if (feet.size() < 4)
        return false;
    const double left = (feet[0] + feet[1]) / 2.0, right = (feet[feet.size() - 2] + feet.last()) / 2.0;
    const double column = advance / 6.0;
    if (right - left < column)
        return false;
    const double scale = 4 * column / (right - left);
    for (QPoint& point : m->points)
        point.setX(qRound(column / 2 + (point.x() - left) * scale));
    return true;
}

// Reshapes every glyph of the font (see Heights), slashes the glyph `zeroGlyph`, narrows
// `eightGlyph` and sharpens `mGlyph` (the face's glyphs being `advance` wide): the glyph table
// and its index are written anew at the end of the font. False where the tables cannot be read
// (the font is then not to be used).
bool reshapeGlyphs(QByteArray& font, const Heights& heights, quint32 zeroGlyph, quint32 eightGlyph,
                   quint32 mGlyph, int advance)
{
    qsizetype locaEntry = -1, glyfEntry = -1;
    const qsizetype head = findTable(font, "head");
    const qsizetype maxp = findTable(font, "maxp");
    const qsizetype loca = findTable(font, "loca", &locaEntry);
    const qsizetype glyf = findTable(font, "glyf", &glyfEntry);
    if (head < 0 || maxp < 0 || loca < 0 || glyf < 0)
        return false;
    const bool longOffsets = readS16(font, head + 50) == 1;
    const int glyphs = readU16(font, maxp + 4);
    const qsizetype glyfSize = readU32(font, glyfEntry + 12);
    if (qsizetype(readU32(font, locaEntry + 12)) < (glyphs + 1) * (longOffsets ? 4 : 2))
        return false;
    auto offset = [&](int glyph) -> qsizetype {
        return longOffsets ? qsizetype(readU32(font, loca + 4 * glyph))
                           : 2 * qsizetype(readU16(font, loca + 2 * glyph));
    };
    // The font engines place a glyph by its left side bearing: a glyph moved sideways gets its
    // new one.
    const qsizetype hhea = findTable(font, "hhea");
    qsizetype hmtxEntry = -1;
    const qsizetype hmtx = findTable(font, "hmtx", &hmtxEntry);
    if (hhea < 0 || hmtx < 0)
        return false;
    const int metrics = readU16(font, hhea + 34);
    auto bearingAt = [&](int glyph) -> qsizetype {
        const qsizetype at = glyph < metrics ? hmtx + 4 * glyph + 2 : hmtx + 4 * metrics + 2 * (glyph - metrics);
        return at + 2 <= hmtx + qsizetype(readU32(font, hmtxEntry + 12)) ? at : -1;
    };
    QByteArray newGlyf, newLoca;
    int lowest = 0, highest = 0;
    for (int glyph = 0; glyph < glyphs; ++glyph) {
        QByteArray entry(4, '\0');
        writeU32(entry, 0, quint32(newGlyf.size()));
        newLoca += entry;
        const qsizetype from = offset(glyph), to = offset(glyph + 1);
        if (to < from || to > glyfSize)
            return false;
        if (to == from)
            continue;  // no outline (a space)
        const QByteArray data = font.mid(glyf + from, to - from);
        QByteArray reshaped;
        if (readS16(data, 0) < 0) {
            reshaped = reshapedComposite(data, heights);
        } else {
            Outline outline;
            if (readOutline(data, &outline)) {
                if (quint32(glyph) == zeroGlyph)
                    slashTheZero(&outline);
                else if (quint32(glyph) == eightGlyph)
                    narrowTheEight(&outline);
                else if (quint32(glyph) == mGlyph)
                    sharpenTheM(&outline, advance);
                for (QPoint& point : outline.points)
                    point.setY(heights(point.y()));
                reshaped = writeOutline(outline);
                if (const qsizetype bearing = bearingAt(glyph); bearing >= 0)
                    writeU16(font, bearing, readS16(reshaped, 2));
            }
        }
        if (reshaped.isEmpty())
            return false;
        lowest = qMin<int>(lowest, readS16(reshaped, 4));
        highest = qMax<int>(highest, readS16(reshaped, 8));
        newGlyf += reshaped;
    }
    QByteArray entry(4, '\0');
    writeU32(entry, 0, quint32(newGlyf.size()));
    newLoca += entry;

    writeU16(font, head + 38, lowest);
    writeU16(font, head + 42, highest);
    writeU16(font, head + 50, 1);  // long offsets
    for (const auto& [table, tableEntry] : {std::pair(&newGlyf, glyfEntry), std::pair(&newLoca, locaEntry)}) {
        while (font.size() % 4)
            font.append('\0');
        writeU32(font, tableEntry + 8, quint32(font.size()));
        writeU32(font, tableEntry + 12, quint32(table->size()));
        font += *table;
    }
    return true;
}

// The monospaced face's font file with half-width glyphs, reshaped (see Heights); empty when it
// cannot be read.
QByteArray halfWidthFace(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray font = file.readAll();
    const qsizetype head = findTable(font, "head");
    const qsizetype hhea = findTable(font, "hhea");
    if (head < 0 || hhea < 0 || readU32(font, 0) != 0x00010000)
        return QByteArray();
    // A larger em draws every glyph, advance and metric of the face smaller by the same factor:
    // twice the face's advance, every glyph's, makes the glyphs half an em wide.
    const int em = 2 * readU16(font, hhea + 10);
    if (em < 16 || em > 16384)
        return QByteArray();
    writeU16(font, head + 18, em);
    const QList<quint32> glyphs = QRawFont(font, 12).glyphIndexesForString(QStringLiteral("08m"));
    if (glyphs.size() != 3
        || !reshapeGlyphs(font, Heights{kTaller, kShorterDescenders, qRound(kRaise * em)},
                          glyphs[0], glyphs[1], glyphs[2], em / 2))
        return QByteArray();
    return font;
}

// The half-width face `font` (halfWidthFace) made over as the Latin face `family` of 宋体 with
// the line `line`; empty when it cannot be read.
QByteArray latinFace(QByteArray font, const QString& family, const QString& style, Line line)
{
    qsizetype nameEntry = -1;
    const qsizetype head = findTable(font, "head");
    const qsizetype hhea = findTable(font, "hhea");
    const qsizetype os2 = findTable(font, "OS/2");
    if (head < 0 || hhea < 0 || os2 < 0 || findTable(font, "name", &nameEntry) < 0)
        return QByteArray();
    const int em = readU16(font, head + 18);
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
        const QByteArray halfWidth = halfWidthFace(path);
        if (halfWidth.isEmpty())
            continue;
        for (const auto& [family, line] : faces) {
            const QByteArray face =
                latinFace(halfWidth, QString::fromLatin1(family), QLatin1String(style), line);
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

void DrawPageText(QPainter& painter, const QRect& box, int flags, const QString& text)
{
    QRectF drawn;
    painter.drawText(QRectF(box), flags, text, &drawn);
    const QFont font = painter.font();
    if (!font.bold() || text.isEmpty())
        return;
    QTextLayout layout(text, font, painter.device());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    QPainterPath outlines;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont face = run.rawFont();
        if (QFontDatabase::styles(face.familyName()).contains(QStringLiteral("Bold"), Qt::CaseInsensitive))
            continue;  // a face with a bold of its own draws it
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (int i = 0; i < glyphs.size() && i < positions.size(); ++i)
            outlines.addPath(face.pathForGlyph(glyphs[i]).translated(drawn.topLeft() + positions[i]));
    }
    if (outlines.isEmpty())
        return;
    // As strong as the font engines' synthesised bold: a 24th of the em in all.
    const double em = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    QPen pen(painter.pen().brush(), em / 24, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(outlines, pen);
    painter.restore();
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
