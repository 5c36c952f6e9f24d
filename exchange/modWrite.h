#pragma once
// The report grid's fill from a query and its export to a new workbook.
#include <QDate>
#include <QString>
#include <QVariantList>

#include <functional>

namespace kopr::exchange {
class FlexGrid;
}

// Runs the query through OpenQuery and lays its result into the grid: row 0 the column names,
// one row per record (NULL reads as the empty text), and a last row whose first cell is "合计："
// followed by the record count; the grid takes the query's column count. When OpenQuery yields
// no result (it has shown its "系统" box) the grid keeps what it held and false is returned.
bool FillGridFromQuery(const QString& statement, kopr::exchange::FlexGrid& grid,
                       const QVariantList& values = {});

// Writes the grid into a new .xlsx under a name of its own in ExportFolder() and opens it with
// the desktop's handler: the title in row 1 and the date line in row 2 (both merged over A:I),
// the grid from row 3 with every cell a text exactly as the grid shows it, "提交人：" under it,
// A4 landscape with the page number in the right-hand header. Returns the workbook's path; when
// it cannot be written the operator sees "导出Excel失败！", a line break and the cause, and the
// result is empty. A workbook written that no program of the machine opens stays where it was
// written: the operator is told that place and why it did not open, and its path is returned.
QString ExportGridToExcel(const kopr::exchange::FlexGrid& grid, const QString& title);

namespace kopr::exchange {

// The folder exports go to: the user's documents folder's "导出" subfolder (created when
// missing), unless SetExportFolder named another one; an empty text restores the default.
QString ExportFolder();
void SetExportFolder(const QString& folder);
// The day the export's date line shows: today unless a test set its own clock; nullptr restores
// today.
void SetExportToday(std::function<QDate()> today);

}  // namespace kopr::exchange
