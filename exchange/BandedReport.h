#pragma once
// Banded report pages of the date-range dialogs: drPlanStock, DataReport3A, DataReport3B and
// DataReport3C. One layout serves all four, driven by each page's design (title, date caption,
// key field, whether the page header carries Label13/Label14): report header (lbTitle) on the
// first page, page header (Label13, Label14, column captions) and page footer ("第 %p 页 / 共 %P
// 页", "报表生成日期： %d") on every page, detail lines in between, over as many pages as the
// rows need; margins 1440 twips on A4 landscape (the seven columns need its width). Each page
// object exists once per program and is released when the application object goes.
// A value wider than its column is cut to the whole characters that fit; no text runs into its
// neighbour.
#include "DataEnv1.h"
#include "PrintService.h"

#include <QDate>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace kopr::exchange {

class BandedReport : public kopr::PrintablePage {
public:
    // The one instance of a design by its name ("drPlanStock", "DataReport3A", "DataReport3B",
    // "DataReport3C"); nullptr for any other name. Released when the program ends.
    static BandedReport* Page(const QString& name);
    // The four design names.
    static QStringList Names();
    // Drops every instance (program end; tests). A later Page() makes a fresh one.
    static void Release();

    ~BandedReport() override;

    QString name() const;
    // The design: title (lbTitle), date caption, key field under "序号", whether the page header
    // has Label13 and Label14.
    QString title() const;
    QString dateCaption() const;
    QString keyField() const;
    bool hasDateLabels() const;

    // The rows the detail lines show; fields are found by name without regard to case.
    void setRows(const CommandRows& rows);
    const CommandRows& rows() const;
    // The caption of a page-header label (Label13, Label14); false when the design has none.
    bool setLabel(const QString& labelName, const QString& caption);
    QString label(const QString& labelName) const;
    // The day printed for %d (today unless a test sets it).
    void setReportDate(const QDate& day);
    QDate reportDate() const;

    // False with a description when the rows lack a field the detail line shows (the line then
    // shows that field empty).
    bool fieldsBound(QString* error) const;

    // Detail lines page index holds at most (the first page also carries the title).
    int rowsPerPage(int index) const;

    // One text of a page as it is drawn: the control or field it shows (lbTitle, Label13,
    // Label14, a column caption, a field name, Label2, lbDate), the detail row (-1 outside the
    // details), its box in twips, the text after cutting to the box, and its font (pixel size in
    // twips). Painting draws exactly these.
    struct DrawnText {
        QString name;
        int row = -1;
        QRect box;
        QString text;
        QFont font;
        int flags = 0;  // Qt::Alignment
    };
    QList<DrawnText> sheetTexts(int index) const;

    // PrintablePage: every page is A4 landscape in twips; pageCount() follows the rows.
    QString documentName() const override;
    QSize pageSizeTwips() const override;
    void paintPage(QPainter& painter) const override;
    int pageCount() const override;
    void paintSheet(QPainter& painter, int index) const override;
    QSize previewClientTwips() const override;

    // A row of the design table (BandedReport.cpp).
    struct Design;

private:
    struct Private;
    explicit BandedReport(const Design& design);
    std::unique_ptr<Private> d_;
};

}  // namespace kopr::exchange
