#pragma once
// Banded report pages of the date-range dialogs: drPlanStock, DataReport3A, DataReport3B and
// DataReport3C. One layout serves all four, driven by each page's design (title, date caption,
// key field, whether the page header carries Label13/Label14): report header (lbTitle) on the
// first page, page header (Label13, Label14, column captions) and page footer ("第 %p 页 / 共 %P
// 页", "报表生成日期： %d") on every page, detail lines in between, over as many pages as the
// rows need; margins 1440 twips. Each page object exists once per program.
#include "DataEnv1.h"
#include "PrintService.h"

#include <QDate>
#include <QString>

namespace kopr::exchange {

class BandedReport : public kopr::PrintablePage {
public:
    // The one instance of a design by its name ("drPlanStock", "DataReport3A", "DataReport3B",
    // "DataReport3C"); nullptr for any other name. Released when the program ends.
    static BandedReport* Page(const QString& name);

    QString name() const;
    // The rows the detail lines show; fields are found by name without regard to case.
    void setRows(const CommandRows& rows);
    // The caption of a page-header label (Label13, Label14); false when the design has none.
    bool setLabel(const QString& labelName, const QString& caption);
    QString label(const QString& labelName) const;
    // The day printed for %d (today unless a test sets it).
    void setReportDate(const QDate& day);

    // PrintablePage overrides (several pages: see PrintService.h) follow.
};

}  // namespace kopr::exchange
