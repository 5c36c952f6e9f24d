/*
 * Lays out and paints the certificate pages. Each page is a list of controls built once in its
 * constructor. addLineLabels adds numbered placeholder labels, and initialise deals them out in
 * list order to the part-one, left and right columns up to each column's capacity, hiding the rest
 * for good. LayLines then moves a column's labels onto the lines of a built text, and paintPage
 * draws every visible control in list order. The three page classes are singletons that differ
 * only in their controls and column setup.
 */
#include "ReportPage.h"

#include "CertificateRecord.h"
#include "Globals.h"
#include "Look.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace kopr::printing {
namespace {

// A4 portrait in twips.
constexpr int kPaperWidth = 11906;
// pageSizeTwips never returns less than A4; a taller section makes the page longer.
constexpr int kPaperHeight = 16838;

const QString kEnglishMaker = QStringLiteral("Plenwick Special Purpose Vehicle Co., Ltd.");

QString Shown(QString caption)
{
    // A label shows one line: the line feed that opens part one's second line is not drawn.
    caption.remove(QLatin1Char('\r'));
    // A caption "\r\nABC" shows as "ABC". A caption made only of line breaks becomes empty, and
    // paintPage skips it.
    caption.replace(QLatin1Char('\n'), QString());
    return caption;
}

}  // namespace

QFont ReportPage::labelFont(const PageControl& label)
{
    // 宋体 is drawn unshaped, so the certificate number and other digits read back from a PDF;
    // Arial labels keep their kerning.
    if (label.fontName == QStringLiteral("宋体"))
        return kopr::SongTiTwips(label.fontSize);
    return kopr::TwipFont(QFont(label.fontName), label.fontSize);
}

std::vector<QTextLine> ReportPage::LayOutWholeLines(QTextLayout& layout, const QRectF& box)
{
    QTextOption option(Qt::AlignLeft);
    // Breaks between words, and inside a word longer than the box, so no line runs past the
    // box's right edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<QTextLine> lines;
    qreal y = 0;
    layout.beginLayout();
    // Each line is as wide as the box, and lines are created until the text runs out or the next
    // line would not fit.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        // A line that would be cut by the box's bottom is not drawn; the first line always is
        // (a one-line label is never cut below its font's line height).
        if (!lines.empty() && y + line.height() > box.height())
            break;
        line.setPosition(QPointF(0, y));
        // Negative leading counts as zero, so a line never moves up onto the one above it.
        y += line.height() + qMax<qreal>(0, line.leading());
        lines.push_back(line);
    }
    layout.endLayout();
    return lines;
}

ReportPage::ReportPage(const QString& name, int sectionHeight, QSize previewClient)
    : name_(name), sectionHeight_(sectionHeight), previewClient_(previewClient)
{
    kopr::InstallFontSubstitutions();
}

PageControl* ReportPage::control(const QString& name)
{
    // Names compare without regard to case and the first match wins, so "lblPart2info" finds the
    // label added as "lblPart2Info".
    for (PageControl& c : controls_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const PageControl* ReportPage::control(const QString& name) const
{
    // The const overload reuses the search and changes nothing.
    return const_cast<ReportPage*>(this)->control(name);
}

void ReportPage::addLabel(const QString& name, QRect rect, const QString& caption,
                          const QString& fontName, double fontSize, QColor color)
{
    PageControl c;
    c.name = name;
    c.kind = PageControl::Label;
    c.rect = rect;
    c.caption = caption;
    c.fontName = fontName;
    c.fontSize = fontSize;
    c.color = color;
    controls_.push_back(c);
}

void ReportPage::addImage(const QString& name, QRect rect)
{
    PageControl c;
    c.name = name;
    c.kind = PageControl::Image;
    c.rect = rect;
    c.picture.sizeTwips = rect.size();
    controls_.push_back(c);
    // Only imgBarcode records its designed height, the height FillReport restores for kinds other
    // than 2.
    if (name == QStringLiteral("imgBarcode"))
        barcodeDesignHeight_ = rect.height();
}

void ReportPage::addLineLabels(std::initializer_list<int> skipped, int from, int to)
{
    // The range includes both ends and skips the listed numbers: 1 to 87 adds Label1 to Label87.
    for (int i = from; i <= to; ++i) {
        if (std::find(skipped.begin(), skipped.end(), i) != skipped.end())
            continue;
        // Designed stacked near the middle of the section with placeholder captions; the laying
        // gives every shown label its place.
        addLabel(QStringLiteral("Label%1").arg(i), QRect(3000, 7000, 4410, 285),
                 QStringLiteral("Label%1").arg(i));
    }
}

void ReportPage::initialise(ColumnSetup part1, ColumnSetup left, ColumnSetup right, int lineHeight,
                            int labelWidth, double fontSize)
{
    const ColumnSetup setup[3] = {part1, left, right};
    for (int k = 0; k < 3; ++k) {
        capacity_[k] = setup[k].capacity;
        origin_[k] = QPoint(setup[k].left, setup[k].top);
        columns_[k].clear();
    }
    for (PageControl& c : controls_) {
        // Only names of the form "Label" plus at least one more character take part; headings and
        // "Label" itself keep their own place.
        if (c.kind != PageControl::Label || c.name.size() <= 5 || !c.name.startsWith(QStringLiteral("Label")))
            continue;
        bool placed = false;
        // Labels fill part one first, then the left column, then the right. On drReport99, with
        // capacities 36, 42 and 41, Label1–36 go to part one and Label37–78 to the left column.
        // Label79–87 and then Label90–121 fill the right column, and Label122–176 are hidden.
        for (int k = 0; k < 3 && !placed; ++k) {
            if (int(columns_[k].size()) < capacity_[k]) {
                columns_[k].push_back(&c);
                placed = true;
            }
        }
        if (!placed)
            c.visible = false;  // for good
    }
    lineHeight_ = lineHeight;
    labelWidth_ = labelWidth;
    lineFontSize_ = fontSize;
    // The gap starts at 0, so each line starts one line height below the one above it.
    intGap = 0;
}

void ReportPage::LayLines(Column which, const QString& text)
{
    // "A\r\nB\r\n" splits into "A", "B" and "", which gives 2 lines. A text without any CR LF
    // gives 0 lines and hides the whole column.
    const QStringList segments = text.split(QStringLiteral("\r\n"));
    const int lines = int(segments.size()) - 1;  // the text after the last CR LF never shows
    const std::vector<PageControl*>& labels = columns_[which];
    for (int i = 0; i < int(labels.size()); ++i) {
        PageControl& label = *labels[size_t(i)];
        if (i < lines) {
            // With a top of 2200, a line height of 300 and a gap of 0, the label with i = 2 sits
            // at 2800.
            const int top = origin_[which].y() + (intGap + lineHeight_) * i;
            // A top beyond 32767 throws error 6 and leaves the rest of the column as it was.
            if (top > 32767)
                throw OperatorError{6, QStringLiteral("溢出")};
            label.rect = QRect(origin_[which].x(), top, labelWidth_, lineHeight_);
            label.caption = segments.at(i);
            label.fontName = QStringLiteral("宋体");
            label.fontSize = lineFontSize_;
            label.visible = true;
        } else {
            label.visible = false;
        }
    }
}

void ReportPage::setBarcodeImage(const BoxImage& vData)
{
    if (PageControl* image = control(QStringLiteral("imgBarcode")))
        image->picture = vData;
}

int ReportPage::visibleLineCount(Column which) const
{
    int count = 0;
    for (const PageControl* label : columns_[which])
        if (label->visible)
            ++count;
    return count;
}

QSize ReportPage::pageSizeTwips() const
{
    return QSize(kPaperWidth, qMax(kPaperHeight, sectionHeight_));
}

void ReportPage::paintPage(QPainter& painter) const
{
    painter.save();
    // Controls paint in the order they were added, so a later control is drawn over an earlier one
    // where they overlap.
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PageControl& c : controls_) {
        if (!c.visible)
            continue;
        switch (c.kind) {
        case PageControl::Label: {
            const QString shown = Shown(c.caption);
            if (shown.isEmpty())
                continue;
            const QFont font = labelFont(c);
            painter.save();
            painter.setFont(font);
            painter.setPen(c.color);
            QTextLayout layout(shown, font);
            const QRectF box(c.rect);
            // Each line is drawn at the box's top-left corner plus the position LayOutWholeLines
            // gave it.
            for (const QTextLine& line : LayOutWholeLines(layout, box))
                line.draw(&painter, box.topLeft());
            painter.restore();
            break;
        }
        case PageControl::Image:
            c.picture.paintFitted(painter, QRectF(c.rect));
            break;
        case PageControl::Line:
            painter.setPen(QPen(c.color, 15));
            painter.drawLine(c.rect.topLeft(), c.rect.bottomRight());
            break;
        }
    }
    painter.restore();
}

// Part one: every line label belongs to the part-one column.
drReport::drReport() : ReportPage(QStringLiteral("drReport"), 15900, QSize(15240, 11010))
{
    // Caption boxes are as high as their font's line (ascent and descent), never less.
    addLabel(QStringLiteral("lblPart1"), QRect(3402, 1134, 4410, 315),
             QStringLiteral("第一部分（车辆总体信息）"), QStringLiteral("宋体"), 15);
    addImage(QStringLiteral("imgBarcode"), QRect(2665, 12189, 5220, 1125));
    addLabel(QStringLiteral("lblTitle"), QRect(3118, 13776, 5160, 285), kEnglishMaker,
             QStringLiteral("Arial"), 10.5);
    addLabel(QStringLiteral("lblCompany"), QRect(3855, 13436, 3450, 345), kopr::ProgramTitle(),
             QStringLiteral("Arial"), 12);
    addLabel(QStringLiteral("lblEngName"), QRect(4025, 737, 3345, 380), QStringLiteral("Brevik"),
             QStringLiteral("宋体"), 18);
    addLineLabels({89});
    initialise({606, 2360, 1500}, {601, 2260, 1500}, {601, 2260, 3500}, 350, 9500, 12);
    PageControl* part1 = control(QStringLiteral("lblPart1"));
    // The heading is moved after initialise; initialise only places Label controls, so it never
    // touches the heading.
    part1->rect.moveTo(2360, 1120);
}

drReport& drReport::Instance()
{
    // The page is built on first use and kept for the rest of the run, so its laid texts remain
    // from one operator call to the next.
    static drReport page;
    return page;
}

namespace {
const QString kPart2Info = QStringLiteral(
    "（以下所示数值和单位是相应CCC认证文件中给出的。对于生产一致性（COP）试验，这些值必须按照"
    "相应标准中所描述的方法进行核对，并考虑这些标准中COP试验的允差。）");
}  // namespace

// Part two. The left column holds 42 labels, so the 42nd line of the vehicle text prints.
drReport99::drReport99() : ReportPage(QStringLiteral("drReport99"), 15900, QSize(15240, 11010))
{
    // The part-two labels come before the headings in the list. Their order in the list, not their
    // numbers, decides which column each label lands in.
    addLineLabels({88, 89}, 1, 87);
    addLabel(QStringLiteral("lblPart2"), QRect(2834, 1135, 6015, 285),
             QStringLiteral("第二部分（车辆一致性参数）--用于多阶段制成车辆"), QStringLiteral("宋体"), 12);
    addLabel(QStringLiteral("lblPart2Info"), QRect(737, 1645, 9810, 510), kPart2Info);
    addLineLabels({88, 89}, 90, 176);
    // The grey title takes two lines: the box holds both whole.
    addLabel(QStringLiteral("lblEngName"), QRect(3288, 9071, 5895, 1110),
             kopr::ProgramTitle() + QStringLiteral("车辆一致性证书"), QStringLiteral("宋体"), 26.25,
             kopr::VbColor(0x808080));
    addImage(QStringLiteral("imgBarcode"), QRect(3572, 12416, 4425, 1125));
    initialise({36, 5000, 2900}, {42, 500, 2200}, {41, 5000, 2200}, 300, 5500, 10);
    control(QStringLiteral("lblPart2"))->rect.moveTop(1200);
    control(QStringLiteral("lblPart2info"))->rect.moveTop(2200 - 700);
}

drReport99& drReport99::Instance()
{
    static drReport99 page;
    return page;
}

// Both parts on one sheet. The left part-two column holds 42 labels; the header grows by the
// 80 twips its 42nd line needs below 15900.
drReport8899::drReport8899() : ReportPage(QStringLiteral("drReport8899"), 15980, QSize(15240, 10290))
{
    addLabel(QStringLiteral("lblPart1"), QRect(5669, 700, 4410, 285),
             QStringLiteral("第一部分（车辆总体信息）"), QStringLiteral("宋体"), 10.5);
    addLineLabels({88, 89}, 1, 87);
    addLabel(QStringLiteral("lblPart2"), QRect(1984, 8108, 3742, 285),
             QStringLiteral("第二部分（车辆一致性参数）"), QStringLiteral("宋体"), 10.5);
    addLabel(QStringLiteral("lblPart2Info"), QRect(510, 8675, 9808, 510), kPart2Info);
    addLineLabels({88, 89}, 90, 176);
    addImage(QStringLiteral("imgBarcode"), QRect(454, 5102, 4425, 1125));
    addLabel(QStringLiteral("lblTitle"), QRect(1020, 4422, 3345, 285),
             QStringLiteral("Plenwick Special Purpose"), QStringLiteral("Arial"), 7.5);
    addLabel(QStringLiteral("lblCompany"), QRect(737, 4025, 4082, 340), kopr::ProgramTitle(),
             QStringLiteral("Arial"), 12);
    addLabel(QStringLiteral("lblEngName"), QRect(1531, 4649, 2550, 190),
             QStringLiteral("Vehicle Co., Ltd."), QStringLiteral("宋体"), 9);
    addLabel(QStringLiteral("lblCompany89"), QRect(1587, 964, 2385, 345), QStringLiteral("Brevik"),
             QStringLiteral("宋体"), 15.75);
    addImage(QStringLiteral("Image2"), QRect(1871, 2041, 1650, 1305));
    // These are the same capacities as on drReport99, so the labels are dealt out to the same
    // three columns.
    initialise({36, 6000, 1500}, {42, 800, 8000}, {41, 6000, 8000}, 190, 5500, 7);
    control(QStringLiteral("lblPart1"))->rect.moveTo(6000, 1100);
    control(QStringLiteral("lblPart2"))->rect.moveTop(8000 - 600);
    control(QStringLiteral("lblPart2info"))->rect.moveTop(8000 - 300);
}

drReport8899& drReport8899::Instance()
{
    static drReport8899 page;
    return page;
}

}  // namespace kopr::printing
