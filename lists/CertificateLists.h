#pragma once
// The lists of KOPR.mdb's certificate tables: frmMerch整车输入 (Tavel公告参数), frmMerch
// (Tavel公告参数B) and frmMerch作废 (作废证). Each keeps its filter as condition text in a hidden
// field of the main window (Text4, Text5, Text6), so the filter outlives the list window; pages
// are read newest ID first through the lists' page reader (PageReader.h). An edition whose
// design variant (ListVariants.h) marks them wholeTable reads no holder: the list always shows
// its whole table.
#include "frmMerchList.h"

// moc cannot name classes spelled with Chinese letters, so the three instances carry no
// Q_OBJECT; they add no signals or slots of their own.

namespace kopr {

struct RecordTable {
    QString table;
    int holder = 0;            // the main window's TextN holding the condition
    QString allCondition;      // the condition "全部" writes (every row meets it)
    QStringList sources;       // source columns of sub-items 1.. in order
    QString editor;            // form name of the editor the edit step binds
};

// The condition a search writes: " where " + field + "=" + the value as a quoted literal.
// field must be one of the list's own search fields.
QString EqualCondition(const QString& field, const QString& value);

}  // namespace kopr

class frmMerchRecords : public frmMerchList {
    Q_OBJECT
public:
    const kopr::RecordTable& Table() const { return table_; }
    // The condition text currently held for this list on the main window.
    QString Holder() const;

protected:
    frmMerchRecords(const kopr::ListDesign& design, const kopr::RecordTable& table);
    bool fetchPage(qint64 pageIndex, qint64 pageSize, kopr::ListPage* page,
                   QString* error) override;
    bool keyedRows(kopr::KeyedRows* rows, QString* error) override;
    void editRow(QTreeWidgetItem* item, bool fromButton) override;
    // "搜索": refuses, and leaves the filter and the rows as they are, an empty value, a field the
    // list does not offer, a value with a control character, and a value whose condition the
    // holder could not keep whole (the holder's maxLength); otherwise keeps the condition in the
    // holder and shows its rows as a new opening of the list would (ReloadAsOpened), the form
    // itself kept. A condition whose load fails is reported and the holder keeps the old one.
    void searchStep() override;
    // "全部": the holder takes the condition every row meets; the rows are shown as on opening.
    void allStep() override;

private:
    // The rows the list shows under its held condition; false with *error for a condition it
    // did not write itself.
    bool listSource(kopr::PageSource* source, QString* error) const;

    kopr::RecordTable table_;
};

class frmMerch整车输入 : public frmMerchRecords, public kopr::ListInstance<frmMerch整车输入> {
    friend class kopr::ListInstance<frmMerch整车输入>;

public:
    ~frmMerch整车输入() override;

protected:
    void reloadedAsOpened() override;
    void reopen() override;
    void unload() override;

private:
    frmMerch整车输入();
};

class frmMerch : public frmMerchRecords, public kopr::ListInstance<frmMerch> {
    friend class kopr::ListInstance<frmMerch>;

protected:
    void reopen() override;
    void unload() override;

private:
    frmMerch();
};

class frmMerch作废 : public frmMerchRecords, public kopr::ListInstance<frmMerch作废> {
    friend class kopr::ListInstance<frmMerch作废>;

protected:
    void reopen() override;
    void unload() override;

private:
    frmMerch作废();
};
