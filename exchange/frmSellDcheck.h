#pragma once
// The period reports frmSellDcheck (issued certificates, Tavel公告参数B) and frmSellDcheck001
// (voided certificates, 作废证): two pickers choose a period of whole days, 搜  索 lists the
// certificates whose 签发日期 lies in it into MSFlexGrid1 with a total row, 导Excel hands the
// grid to the workbook export. Both come from one design table. Each is one top-level window,
// modeless and centred; closed, it is released and opens afresh with today's dates. The forms
// only read.
#include <QPointer>
#include <QWidget>

class QDateEdit;
class QTableView;

namespace kopr::exchange {

class FlexGrid;
struct SellDcheckDesign;

class SellDcheckForm : public QWidget {
public:
    // name is "frmSellDcheck" or "frmSellDcheck001"; other names give nullptr.
    static SellDcheckForm* Show(const QString& name);
    static SellDcheckForm* Existing(const QString& name);
    static void Unload(const QString& name);

    // cmdView: lists the period's certificates into the grid. A refused query shows one box
    // titled "系统" and leaves the grid as it was.
    void Search();
    // cmdPrint: the grid as it stands into a new workbook titled Title().
    void ExportToExcel();

    QString Title() const;
    QString LastStatement() const { return lastStatement_; }
    FlexGrid* Grid() const { return grid_; }
    QDateEdit* DTPicker1() const { return picker1_; }
    QDateEdit* DTPicker2() const { return picker2_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit SellDcheckForm(const SellDcheckDesign& design);

    const SellDcheckDesign& design_;
    FlexGrid* grid_ = nullptr;
    QTableView* view_ = nullptr;
    QDateEdit* picker1_ = nullptr;
    QDateEdit* picker2_ = nullptr;
    QString lastStatement_;
};

// Registers frmSellDcheck and frmSellDcheck001 by name.
void RegisterSellDcheckForms();

}  // namespace kopr::exchange
