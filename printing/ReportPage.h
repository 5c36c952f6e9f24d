#pragma once
// The certificate pages: a header section of named controls (labels, images, lines) at their
// designed places, with three columns of line labels into which the operators lay certificate
// text blocks. Each page exists once; one paint function serves preview, print and PDF.
#include "Barcode.h"
#include "PrintService.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <deque>
#include <vector>

namespace kopr::printing {

struct PageControl {
    enum Kind { Label, Image, Line };
    QString name;
    Kind kind = Label;
    QRect rect;  // twips: Left, Top, Width, Height (a line runs from top-left to bottom-right)
    QString caption;
    QString fontName = QStringLiteral("宋体");
    double fontSize = 9;
    QColor color = Qt::black;
    bool visible = true;
    BoxImage picture;  // images only
};

class ReportPage : public kopr::PrintablePage {
public:
    enum Column { Part1 = 0, Part2Left = 1, Part2Right = 2 };

    // Controls of the header section, found by name without regard to letter case.
    PageControl* control(const QString& name);
    const PageControl* control(const QString& name) const;
    const std::deque<PageControl>& controls() const { return controls_; }
    // The labels of one column, in line order.
    const std::vector<PageControl*>& column(Column which) const { return columns_[which]; }
    int columnCapacity(Column which) const { return capacity_[which]; }
    int sectionHeight() const { return sectionHeight_; }
    int intGap = 0;

    // Lay a certificate text block into a column: line i (ended by CR LF) into label i.
    void setPart1Info(const QString& vData) { LayLines(Part1, vData); }
    void setPart2LeftInfo(const QString& vData) { LayLines(Part2Left, vData); }
    void setPart2RightInfo(const QString& vData) { LayLines(Part2Right, vData); }
    void setBarcodeImage(const BoxImage& vData);
    // The designed height of imgBarcode (twips).
    int barcodeDesignHeight() const { return barcodeDesignHeight_; }

    // The labels that show a line at the moment, top to bottom per column.
    int visibleLineCount(Column which) const;

    // The font a label is drawn with (sizes in twips: one point is 20 of them).
    static QFont labelFont(const PageControl& label);
    // Lays a label's text out in its box (twips) as it is drawn: wrapped at word boundaries (and
    // inside a word wider than the box), one line under the other from the box's top. Only whole lines are kept: a line the box's bottom
    // would cut is neither drawn nor written to a PDF, so an overlong line label shows the part
    // of its text that fits its width. The first line is always kept. The lines are valid while
    // the layout lives.
    static std::vector<QTextLine> LayOutWholeLines(QTextLayout& layout, const QRectF& box);

    // PrintablePage
    QString documentName() const override { return name_; }
    QSize pageSizeTwips() const override;
    void paintPage(QPainter& painter) const override;
    QString previewCaption() const override { return QStringLiteral("一致性证书"); }
    QSize previewClientTwips() const override { return previewClient_; }

protected:
    struct ColumnSetup {
        int capacity, left, top;
    };
    ReportPage(const QString& name, int sectionHeight, QSize previewClient);
    void addLabel(const QString& name, QRect rect, const QString& caption,
                  const QString& fontName = QStringLiteral("宋体"), double fontSize = 9,
                  QColor color = Qt::black);
    void addImage(const QString& name, QRect rect);
    // Adds the line labels Label1..Label176 (without the skipped numbers) in design order.
    void addLineLabels(std::initializer_list<int> skipped, int from = 1, int to = 176);
    // Assigns the line labels to the columns in design order and sets the laying constants.
    void initialise(ColumnSetup part1, ColumnSetup left, ColumnSetup right, int lineHeight,
                    int labelWidth, double fontSize);

private:
    void LayLines(Column which, const QString& text);

    QString name_;
    int sectionHeight_;
    QSize previewClient_;
    std::deque<PageControl> controls_;  // stable addresses
    std::vector<PageControl*> columns_[3];
    int capacity_[3] = {};
    QPoint origin_[3];
    int lineHeight_ = 0;
    int labelWidth_ = 0;
    double lineFontSize_ = 9;
    int barcodeDesignHeight_ = 0;
};

// Part one of the certificate.
class drReport : public ReportPage {
public:
    static drReport& Instance();

private:
    drReport();
};

// Part two in two columns.
class drReport99 : public ReportPage {
public:
    static drReport99& Instance();

private:
    drReport99();
};

// Parts one and two on one sheet.
class drReport8899 : public ReportPage {
public:
    static drReport8899& Instance();

private:
    drReport8899();
};

}  // namespace kopr::printing
