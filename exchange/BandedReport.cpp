/*
 * Lays out and paints four banded report pages from one table of designs. Page() builds a design's
 * object on its first request and registers one post routine that drops every object. Callers give
 * it rows with setRows and labels with setLabel. rowsPerPage and firstRow split the rows across
 * pages from fixed twip constants. sheetTexts turns one page into placed, width-cut texts, and
 * paintSheet rules the table and draws exactly those texts.
 */
#include "BandedReport.h"

#include "Globals.h"
#include "Look.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLine>
#include <QPainter>
#include <QPen>

namespace kopr::exchange {

// The design of one page: what sets the four apart. A null title means the firm's name followed
// by firmTitle.
struct BandedReport::Design {
    const char* name;
    const char* title;
    const char* firmTitle;
    const char* dateCaption;
    // The field shown under the first caption column; the empty entry of kFields stands for it.
    const char* keyField;
    // Whether the page header has the Label13/Label14 line. It also pushes the captions down by
    // kLabelLineHeight and lets setLabel succeed.
    bool dateLabels;
};

namespace {

// The order here is the index into g_pages, so both arrays must keep the same length.
const BandedReport::Design kDesigns[] = {
    {"drPlanStock", "汽车改装厂一致性证书统计台帐", nullptr, "办证日期", "Modify_num", true},
    {"DataReport3A", "汽车改装厂作废一致性证书统计台帐", nullptr, "作废日期", "id", false},
    // Its command returns Modify_num, not the ID the first column once named.
    {"DataReport3B", nullptr, "作废合格证统计台帐作废合格证统计台帐", "作废日期", "Modify_num", true},
    {"DataReport3C", nullptr, "作废合格证统计台帐作废合格证统计台帐", "作废日期", "id", true},
};
constexpr int kDesignCount = int(sizeof(kDesigns) / sizeof(kDesigns[0]));

// A4 landscape and its margins, in twips.
constexpr int kPaperWidth = 16838;
constexpr int kPaperHeight = 11906;
constexpr int kMargin = 1440;
constexpr int kLeft = kMargin;
constexpr int kTop = kMargin;
// kRight is 15398 and kBottom is 10466, so the printable width between the margins is 13958.
constexpr int kRight = kPaperWidth - kMargin;
constexpr int kBottom = kPaperHeight - kMargin;

// Section heights (twips).
constexpr int kTitleHeight = 840;      // report header
constexpr int kLabelLineHeight = 420;  // Label13 / Label14 line of the page header
constexpr int kCaptionHeight = 420;    // column captions
constexpr int kRowHeight = 340;        // one detail line
constexpr int kFooterHeight = 420;     // page footer
constexpr int kPad = 70;               // text inside a ruled cell

// Point sizes.
constexpr double kTitlePoints = 18;
constexpr double kTitleMinPoints = 10;
constexpr double kLabelPoints = 10.5;
constexpr double kCaptionPoints = 10.5;
constexpr double kDetailPoints = 10;
constexpr double kFooterPoints = 9;

// The caption columns, left to right, with their widths (twips; together the width between the
// margins). An empty caption is the page's date caption.
struct CaptionColumn {
    const char* caption;
    int width;
};
// The widths add up to 13958, so the last column's right edge falls exactly on kRight.
const CaptionColumn kCaptions[] = {
    {"序号", 1300},     {"合格证序号", 2200}, {"车辆型号", 1900}, {"底盘号", 2000},
    {"发动机型号", 1500}, {"发动机号", 1300},   {"车身颜色", 1300}, {"", 2458},
};
constexpr int kCaptionCount = int(sizeof(kCaptions) / sizeof(kCaptions[0]));

// The fields of a detail line and the caption columns each spans; an empty field is the page's
// key field. FDJH lies under both engine captions.
struct DetailField {
    const char* field;
    int firstColumn;
    int lastColumn;
};
const DetailField kFields[] = {
    {"", 0, 0},       {"WZHGZBH", 1, 1}, {"CLXH", 2, 2}, {"CLSBDH", 3, 3},
    {"FDJH", 4, 5},   {"CSYS", 6, 6},    {"CZRQ", 7, 7},
};

// Adds the widths of the columns before it; for example, column 3 starts at 1440+1300+2200+1900 =
// 6840. Column kCaptionCount gives kRight.
int ColumnLeft(int column)
{
    int left = kLeft;
    for (int i = 0; i < column; ++i)
        left += kCaptions[i].width;
    return left;
}

// The box runs from the left of `first` to the left of `last`+1. FDJH over columns 4..5 is
// 11640-8840 = 2800 wide.
QRect ColumnSpan(int first, int last, int top, int height)
{
    const int left = ColumnLeft(first);
    return QRect(left, top, ColumnLeft(last + 1) - left, height);
}

// The longest start of the text, in whole characters, no wider than width.
QString CutToWidth(const QString& text, const QFont& font, qreal width)
{
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Steps one character at a time, taking a high surrogate together with its partner so a pair
    // is never split. It stops at the first prefix that is too wide.
    int end = 0;
    while (end < text.size()) {
        int next = end + 1;
        if (text.at(end).isHighSurrogate() && next < text.size())
            ++next;
        if (metrics.horizontalAdvance(text.left(next)) > width)
            break;
        end = next;
    }
    return text.left(end);
}

// One lazily made object per design, indexed like kDesigns.
BandedReport* g_pages[kDesignCount] = {};
bool g_releaseRegistered = false;

// Clears the flag so that a Page() call after the release registers the routine again.
void ReleaseAtProgramEnd()
{
    BandedReport::Release();
    g_releaseRegistered = false;
}

}  // namespace

struct BandedReport::Private {
    const Design* design = nullptr;
    CommandRows rows;
    // These defaults are what the labels show until setLabel replaces them.
    QString label13 = QStringLiteral("Label13");
    QString label14 = QStringLiteral("Label14");
    // Left invalid means reportDate() falls back to today.
    QDate reportDate;

    // Linear and case-insensitive over the row columns; -1 when the field is absent, which callers
    // treat as an empty value.
    int fieldColumn(const QString& field) const
    {
        for (int i = 0; i < rows.columns.size(); ++i)
            if (rows.columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Top of the page header on page index.
    int headerTop(int index) const { return kTop + (index == 0 ? kTitleHeight : 0); }
    // With date labels, page 0 captions sit at 1440+840+420 = 2700 and later pages at 1860.
    int captionTop(int index) const
    {
        return headerTop(index) + (design->dateLabels ? kLabelLineHeight : 0);
    }
    int detailTop(int index) const { return captionTop(index) + kCaptionHeight; }
    // First row shown on page index.
    int firstRow(int index, int first, int others) const
    {
        return index == 0 ? 0 : first + (index - 1) * others;
    }
};

// Matching is exact and case-sensitive on the design name. The post routine is added only once,
// whichever page is asked for first.
BandedReport* BandedReport::Page(const QString& name)
{
    for (int i = 0; i < kDesignCount; ++i) {
        if (name != QString::fromUtf8(kDesigns[i].name))
            continue;
        if (!g_pages[i]) {
            g_pages[i] = new BandedReport(kDesigns[i]);
            if (!g_releaseRegistered) {
                g_releaseRegistered = true;
                qAddPostRoutine(ReleaseAtProgramEnd);
            }
        }
        return g_pages[i];
    }
    return nullptr;
}

QStringList BandedReport::Names()
{
    QStringList names;
    for (const Design& design : kDesigns)
        names << QString::fromUtf8(design.name);
    return names;
}

// Deletes and nulls every page, so Page() afterwards builds new objects with default labels and no
// rows.
void BandedReport::Release()
{
    for (BandedReport*& page : g_pages) {
        delete page;
        page = nullptr;
    }
}

// The design points into the static kDesigns table, so it outlives the object. Font substitutions
// are installed before any text is measured.
BandedReport::BandedReport(const Design& design) : d_(std::make_unique<Private>())
{
    d_->design = &design;
    kopr::InstallFontSubstitutions();
}

BandedReport::~BandedReport() = default;

QString BandedReport::name() const { return QString::fromUtf8(d_->design->name); }

// Designs without a fixed title put the firm's name in front of firmTitle, which is why the title
// can grow long.
QString BandedReport::title() const
{
    if (d_->design->title)
        return QString::fromUtf8(d_->design->title);
    return kopr::FirmName() + QString::fromUtf8(d_->design->firmTitle);
}

QString BandedReport::dateCaption() const { return QString::fromUtf8(d_->design->dateCaption); }
QString BandedReport::keyField() const { return QString::fromUtf8(d_->design->keyField); }
bool BandedReport::hasDateLabels() const { return d_->design->dateLabels; }

void BandedReport::setRows(const CommandRows& rows) { d_->rows = rows; }
const CommandRows& BandedReport::rows() const { return d_->rows; }

// DataReport3A has no label line, so every call on it returns false and stores nothing. An unknown
// label name also returns false.
bool BandedReport::setLabel(const QString& labelName, const QString& caption)
{
    if (!d_->design->dateLabels)
        return false;
    if (labelName.compare(QStringLiteral("Label13"), Qt::CaseInsensitive) == 0)
        d_->label13 = caption;
    else if (labelName.compare(QStringLiteral("Label14"), Qt::CaseInsensitive) == 0)
        d_->label14 = caption;
    else
        return false;
    return true;
}

QString BandedReport::label(const QString& labelName) const
{
    if (!d_->design->dateLabels)
        return QString();
    if (labelName.compare(QStringLiteral("Label13"), Qt::CaseInsensitive) == 0)
        return d_->label13;
    if (labelName.compare(QStringLiteral("Label14"), Qt::CaseInsensitive) == 0)
        return d_->label14;
    return QString();
}

void BandedReport::setReportDate(const QDate& day) { d_->reportDate = day; }

QDate BandedReport::reportDate() const
{
    return d_->reportDate.isValid() ? d_->reportDate : QDate::currentDate();
}

// Stops at the first missing field and names it, with the key field resolved per design
// (Modify_num or id).
bool BandedReport::fieldsBound(QString* error) const
{
    for (const DetailField& field : kFields) {
        const QString name = *field.field ? QString::fromUtf8(field.field) : keyField();
        if (d_->fieldColumn(name) < 0) {
            if (error)
                *error = QStringLiteral("报表 [%1] 找不到字段 [%2]！").arg(this->name(), name);
            return false;
        }
    }
    return true;
}

// Counts whole rows between the detail top and the footer. With labels, page 0 gives
// (10046-3120)/340 = 20 and later pages (10046-2280)/340 = 22; without labels it is 21 and 24.
int BandedReport::rowsPerPage(int index) const
{
    return (kBottom - kFooterHeight - d_->detailTop(index)) / kRowHeight;
}

// Ceiling division of the rows after the first page. For 50 rows at 20/22 this is 1+(30+21)/22 = 3
// pages. Zero rows still make one page.
int BandedReport::pageCount() const
{
    const int rows = int(d_->rows.rows.size());
    const int first = rowsPerPage(0);
    if (rows <= first)
        return 1;
    const int others = rowsPerPage(1);
    return 1 + (rows - first + others - 1) / others;
}

QList<BandedReport::DrawnText> BandedReport::sheetTexts(int index) const
{
    QList<DrawnText> texts;
    // The inset narrows the box on both sides before the text is cut, so the cut matches the space
    // actually drawn in.
    auto add = [&texts](const QString& name, int row, const QRect& box, const QString& text,
                        const QFont& font, int flags, int inset) {
        DrawnText drawn;
        drawn.name = name;
        drawn.row = row;
        drawn.box = box.adjusted(inset, 0, -inset, 0);
        drawn.text = CutToWidth(text, font, drawn.box.width());
        drawn.font = font;
        drawn.flags = flags;
        texts << drawn;
    };
    const int width = kRight - kLeft;

    // Report header: the title, on the first page only, made smaller rather than cut when the
    // firm's name makes it long.
    if (index == 0) {
        const QString text = title();
        QFont font = kopr::SongTiTwips(kTitlePoints, true);
        // Shrinks one point at a time while the title is too wide, stopping at 10 points. Any
        // overflow left after that is cut by add().
        for (double points = kTitlePoints;
             points > kTitleMinPoints && QFontMetricsF(font).horizontalAdvance(text) > width;
             points -= 1)
            font = kopr::SongTiTwips(points - 1, true);
        add(QStringLiteral("lbTitle"), -1, QRect(kLeft, kTop, width, kTitleHeight), text, font,
            Qt::AlignCenter, 0);
    }

    // Page header.
    const int headerTop = d_->headerTop(index);
    if (d_->design->dateLabels) {
        const QFont font = kopr::SongTiTwips(kLabelPoints);
        // The line is split into halves of 6979 twips, Label13 aligned left and Label14 aligned
        // right.
        add(QStringLiteral("Label13"), -1, QRect(kLeft, headerTop, width / 2, kLabelLineHeight),
            d_->label13, font, Qt::AlignLeft | Qt::AlignVCenter, 0);
        add(QStringLiteral("Label14"), -1,
            QRect(kLeft + width / 2, headerTop, width - width / 2, kLabelLineHeight), d_->label14,
            font, Qt::AlignRight | Qt::AlignVCenter, 0);
    }
    const int captionTop = d_->captionTop(index);
    const QFont captionFont = kopr::SongTiTwips(kCaptionPoints, true);
    // The empty last caption becomes the design's date caption; each caption's text also serves as
    // its name.
    for (int column = 0; column < kCaptionCount; ++column) {
        const QString caption = *kCaptions[column].caption ? QString::fromUtf8(kCaptions[column].caption)
                                                           : dateCaption();
        add(caption, -1, ColumnSpan(column, column, captionTop, kCaptionHeight), caption,
            captionFont, Qt::AlignCenter, kPad);
    }

    // Detail lines.
    const int first = rowsPerPage(0);
    const int others = rowsPerPage(1);
    const int from = d_->firstRow(index, first, others);
    // The last page holds fewer rows than rowsPerPage when the rows run out.
    const int to = qMin(int(d_->rows.rows.size()), from + rowsPerPage(index));
    const QFont detailFont = kopr::SongTiTwips(kDetailPoints);
    int top = d_->detailTop(index);
    for (int row = from; row < to; ++row, top += kRowHeight) {
        const QStringList& values = d_->rows.rows.at(row);
        for (const DetailField& field : kFields) {
            const QString name = *field.field ? QString::fromUtf8(field.field) : keyField();
            const int column = d_->fieldColumn(name);
            // A missing field or a short row shows as an empty cell instead of failing.
            const QString value = column >= 0 && column < values.size() ? values.at(column) : QString();
            add(name, row, ColumnSpan(field.firstColumn, field.lastColumn, top, kRowHeight), value,
                detailFont, Qt::AlignLeft | Qt::AlignVCenter, kPad);
        }
    }

    // Page footer.
    const QFont footerFont = kopr::SongTiTwips(kFooterPoints);
    const int footerTop = kBottom - kFooterHeight;
    // The footer is split into thirds of 4652 twips: the left third stays empty, the page number
    // sits in the middle and the date on the right.
    const int third = width / 3;
    add(QStringLiteral("Label2"), -1, QRect(kLeft + third, footerTop, third, kFooterHeight),
        QStringLiteral("第 %1 页 / 共 %2 页").arg(index + 1).arg(pageCount()), footerFont,
        Qt::AlignCenter, 0);
    add(QStringLiteral("lbDate"), -1,
        QRect(kLeft + 2 * third, footerTop, width - 2 * third, kFooterHeight),
        QStringLiteral("报表生成日期： %1").arg(reportDate().toString(QStringLiteral("yyyy-MM-dd"))),
        footerFont, Qt::AlignRight | Qt::AlignVCenter, 0);
    return texts;
}

QString BandedReport::documentName() const { return name(); }

QSize BandedReport::pageSizeTwips() const { return QSize(kPaperWidth, kPaperHeight); }

QSize BandedReport::previewClientTwips() const { return QSize(17400, 11400); }

void BandedReport::paintPage(QPainter& painter) const { paintSheet(painter, 0); }

// An index outside the page count draws nothing. Painter state is saved and restored around the
// pen and fonts.
void BandedReport::paintSheet(QPainter& painter, int index) const
{
    if (index < 0 || index >= pageCount())
        return;
    painter.save();
    painter.setPen(QPen(Qt::black, 15));  // one pixel at screen scale

    // The ruled table: a frame round the captions and the lines of this page, the caption
    // columns divided, and the detail lines divided between their fields.
    const int captionTop = d_->captionTop(index);
    const int detailTop = captionTop + kCaptionHeight;
    const int first = rowsPerPage(0);
    const int from = d_->firstRow(index, first, rowsPerPage(1));
    // Clamped at zero, so a page with no rows draws only the caption box, with its bottom rule on
    // the detail top.
    const int shown = qMax(0, qMin(int(d_->rows.rows.size()) - from, rowsPerPage(index)));
    const int tableBottom = detailTop + shown * kRowHeight;
    QList<QLine> lines;
    lines << QLine(kLeft, captionTop, kRight, captionTop) << QLine(kLeft, detailTop, kRight, detailTop)
          << QLine(kLeft, tableBottom, kRight, tableBottom)
          << QLine(kLeft, captionTop, kLeft, tableBottom) << QLine(kRight, captionTop, kRight, tableBottom);
    for (int column = 1; column < kCaptionCount; ++column) {
        const int x = ColumnLeft(column);
        lines << QLine(x, captionTop, x, detailTop);
    }
    // Detail dividers come from the fields, not the captions. FDJH spans columns 4..5, so the
    // caption line between them stops at the detail top. Column 0 is skipped because the frame
    // already draws that edge.
    if (shown > 0) {
        for (const DetailField& field : kFields) {
            if (field.firstColumn == 0)
                continue;
            const int x = ColumnLeft(field.firstColumn);
            lines << QLine(x, detailTop, x, tableBottom);
        }
    }
    painter.drawLines(lines);

    // The texts come from the same sheetTexts, so the painted page and the listed texts cannot
    // differ.
    for (const DrawnText& text : sheetTexts(index)) {
        painter.setFont(text.font);
        kopr::DrawPageText(painter, text.box, text.flags, text.text);
    }
    painter.restore();
}

}  // namespace kopr::exchange
