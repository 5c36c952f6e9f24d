#pragma once
// 修改打印证A "合格证状况", the quality certificates kept by the outside certificate system:
// table VC_VEHICLE081 of the outside catalog KOPR (kopr::outside::OutsideDatabase), one page
// fetched at a time, 50 rows a page, newest first. Its five-box search is kept in the form as
// condition text whose values are quoted literals; it stays in force while paging until the next
// search or until the list is closed. The record step reads the selected row anew on a
// connection of its own and shows it in frmRegister04glAA, modal. Nothing here writes to a
// database.
#include "frmMerchList.h"

class QLineEdit;

namespace kopr::outsidelist {

// The typed search texts, in the order of the panel's boxes.
struct SearchTexts {
    QString number;  // txtZCHGZBH: ZCHGZBH equal
    QString model;   // txtCLXH: CLXH contains
    QString vin;     // txtCLSBDH: CLSBDH contains
    QString engine;  // txtFDJH: FDJH contains
    QString issued;  // txtFZRQ: FZRQ equal to the text typed
};

// One term per non-empty text, in box order, each ending in " and "; empty when no text is set.
// "Contains" finds the text itself: its own %, _ and [ stand for themselves.
QString SearchTerms(const SearchTexts& texts);
// The condition every row meets, which closes the terms.
QString AllRowsTerm();

// What the record step copies: a column of VC_VEHICLE081 (matched without regard to case) and
// the box TextN of frmRegister04glAA that shows it, in copy order.
struct RecordBox {
    const char* column;
    int box;
};
inline constexpr int kRecordBoxCount = 51;
extern const RecordBox kRecordBoxes[kRecordBoxCount];

}  // namespace kopr::outsidelist

// moc cannot name classes spelled with Chinese letters: the list adds no signals or slots.
class 修改打印证A : public frmMerchList, public kopr::ListInstance<修改打印证A> {
    friend class kopr::ListInstance<修改打印证A>;

public:
    // The condition the pages are read with: "Where " + the terms + AllRowsTerm().
    QString Condition() const;
    // The record step for one ID: reads the row, fills the record form's 51 boxes and shows it
    // modal. A failure (no connection, a refused statement, no such row, a missing column) is
    // shown once and leaves the record form untouched; false then.
    bool OpenRecord(const QString& idText);

protected:
    bool fetchPage(qint64 pageIndex, qint64 pageSize, kopr::ListPage* page,
                   QString* error) override;
    // "[全部]" by key: the count, each slice of keys and each read of rows in sight on a
    // connection opened for it (as each page), the sort on one the worker opens.
    bool keyedRows(kopr::KeyedRows* rows, QString* error) override;
    void editRow(QTreeWidgetItem* item, bool fromButton) override;
    void reopen() override;
    void unload() override;
    // "搜索(&S)": the trimmed boxes give the new condition; all empty resets it.
    void panelInputsTrimmed() override;

private:
    修改打印证A();
    // The condition a page or "[全部]" reads with: empty when no search term is kept.
    QString sourceCondition() const;

    QString terms_;  // the condition part after "Where "
};
