#pragma once
// frmMerchEEE, the quality-certificate list over table H_CL of the quality-certificate file (an
// outside Access file whose path the main window keeps in Text1). The file is read anew on
// every load; the filter held in the main window's Text2 is applied here, comparing texts
// without regard to case as Access does, and the rows are paged newest ID first, 100 a page.
// The record button fills frmRegister04gl08 with the selected row.
#include "frmMerchList.h"

#include <QVariantList>

#include <optional>

class FTextBox;
class XPButton;
class QComboBox;

namespace kopr::qc {

// The search fields the list offers, in order.
QStringList SearchFields();
// The columns of H_CL the record fill copies, in order, with the box (TextN of
// frmRegister04gl08) each goes to.
struct RecordColumn {
    const char* column;
    int box;
};
const QList<RecordColumn>& RecordColumns();

// The condition every row meets (the holder's first text).
QString AllCondition();
// " where " + field + "=" + the value as a quoted literal.
QString ExactCondition(const QString& field, const QString& value);
// " where " + field + " like " + the quoted pattern %value%.
QString PatternCondition(const QString& field, const QString& value);

// A condition as the holder keeps it, taken apart.
struct Filter {
    enum Kind { All, Equal, Like } kind = All;
    QString field;
    QString value;  // the compared text (Equal) or the pattern (Like), quotes undone
};
// Understands the conditions written above (and the empty text, meaning every row); false with
// a description for anything else.
bool ParseFilter(const QString& condition, Filter* filter, QString* error);
// Access's LIKE without regard to case: % any run of characters, _ exactly one.
bool LikeMatch(const QString& text, const QString& pattern);

// One page of H_CL rows meeting the condition, newest ID first (pageSize -1: every row).
bool ReadPage(const QString& filePath, const QString& condition, qint64 pageIndex,
              qint64 pageSize, ListPage* page, QString* error);
// The values of RecordColumns() for the row with this ID (NULL and absent columns read "");
// *found false when no row has it.
bool ReadRecord(const QString& filePath, qint64 id, QStringList* values, bool* found,
                QString* error);

}  // namespace kopr::qc

class frmMerchEEE : public frmMerchList, public kopr::ListInstance<frmMerchEEE> {
    Q_OBJECT
    friend class kopr::ListInstance<frmMerchEEE>;

public:
    // "搜索" and "模糊搜索": refuse (a box) an empty or unlisted field, FZRQ, an empty value or
    // one with a control character; otherwise show page 1 of the new condition's rows as a new
    // opening of the list would (ReloadAsOpened), in one reading, and keep the condition in the
    // main window's Text2 once they are shown. A reading that fails is reported; one that fails
    // or is stopped leaves the rows, the search texts and the kept condition as they were.
    void ExactSearch();
    void PatternSearch();

protected:
    bool fetchPage(qint64 pageIndex, qint64 pageSize, kopr::ListPage* page,
                   QString* error) override;
    void editRow(QTreeWidgetItem* item, bool fromButton) override;
    void reloadedAsOpened() override;
    void reopen() override;
    void unload() override;

private:
    frmMerchEEE();
    void search(bool pattern);
    void modelSearch();

    QComboBox* fieldCombo_ = nullptr;  // Combo1
    FTextBox* text3_ = nullptr;
    FTextBox* modelBox_ = nullptr;     // txt车辆型号 (hidden panel)
    std::optional<QString> searched_;  // the condition a search reads before it is kept
};
