#pragma once
// frmMerch导入数据管理 "导入数据管理", the list of imported quality certificates (table
// imputedAAA of KOPR.mdb, read through GlobalConnection), 50 rows a page, newest first. Its
// six-box search is kept in the form as condition text whose values are quoted literals; it
// stays in force while paging until the next search or until the list is closed. The record
// button (and a double-click) fills the record dialog 导入数据管理, whose "删除" deletes the row.
#include "frmMerchList.h"

class FTextBox;
class QLineEdit;

namespace kopr::imported {

// The typed search texts, in the order of the panel's boxes.
struct SearchTexts {
    QString number;  // txtZCHGZBH: 合格证编号
    QString model;   // 车辆型号名称代号: 车辆型号
    QString vin;     // 车辆识别号: VN码
    QString engine;  // 发动机编号: 发动机号
    QString from;    // 发证时间: 发证日期 as yyyymmdd, on or after
    QString to;      // 发证时间1: 发证日期 as yyyymmdd, on or before
};

// The day of 发证日期 as the eight digits yyyymmdd, for every text the import stores: yyyy-MM-dd
// or yyyy-M-d (zeros left out), with "/" or "-" between the parts, with or without a time of day
// after a blank ("2010-05-13 08:30:00", "2010/5/2 8:30"), blanks around it ignored; NULL for any
// other text, so such a row falls outside every date range. An SQLite expression that the schema
// indexes as it stands (index "imputedAAA_发证日").
QString IssueDateKey();
// One term per non-empty text, in box order, each ending in " and "; empty when no text is set.
QString SearchTerms(const SearchTexts& texts);
// The condition every row meets, which closes the terms.
QString AllRowsTerm();

}  // namespace kopr::imported

// moc cannot name classes spelled with Chinese letters: neither form adds signals or slots.
class frmMerch导入数据管理 : public frmMerchList, public kopr::ListInstance<frmMerch导入数据管理> {
    friend class kopr::ListInstance<frmMerch导入数据管理>;

public:
    // The condition the pages are read with: "Where " + the terms + AllRowsTerm().
    QString Condition() const;

protected:
    bool fetchPage(qint64 pageIndex, qint64 pageSize, kopr::ListPage* page,
                   QString* error) override;
    bool keyedRows(kopr::KeyedRows* rows, QString* error) override;
    void editRow(QTreeWidgetItem* item, bool fromButton) override;
    void reopen() override;

    void unload() override;
    // "搜索(&S)": the six trimmed boxes give the new condition (page 1 is then shown); all
    // empty resets it and leaves the rows as they are, without a message.
    void panelInputsTrimmed() override;

private:
    frmMerch导入数据管理();

    // The shown columns of the table under the kept terms, read by pages and by key alike.
    kopr::PageSource listSource() const;

    QString terms_;  // the condition part after "Where "
};

// The record dialog "导入数据管理": the nine columns of one imputedAAA row in plain text boxes
// (bound to nothing). One instance; it lives apart from the list and is refilled by each
// record step, or loaded anew when the user has closed it.
class 导入数据管理 : public QWidget {
public:
    static 导入数据管理* Instance();
    static 导入数据管理* Existing();
    static 导入数据管理* Show();
    static void Unload();

    // Box TextN, n = 1..17 (10..17 hidden and unused).
    QLineEdit* Text(int n) const;
    // "删除": deletes the row whose ID Text9 holds, after the rights check and two questions.
    void Delete();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    导入数据管理();
    static QPointer<导入数据管理> instance_;
    QLineEdit* text_[18] = {};
};
