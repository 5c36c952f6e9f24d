#pragma once
// frmMerchCCC "作废一致性证书管理", the list of voided chassis certificates (table
// 作废一致性证书特商), 50 rows a page, newest first, and 作废一至性证书, the editor that its edit
// step fills from one row and shows modally. The list's search (exact 合格证编号, model code
// containing a text) is kept in the form as condition text whose values are quoted literals; it
// stays in force while paging until the next search or until the list is closed.
#include "FormBuilder.h"
#include "frmMerchList.h"

#include <QDialog>
#include <QHash>
#include <QVariant>

#include <cstddef>

class FTextBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kopr::voided {

inline const QString kTable = QStringLiteral("作废一致性证书特商");

// One control of the editor and the column it shows and saves. trimmed: the save stores the
// text trimmed of blanks (no column of the editor is; it stores what was typed).
struct ColumnMapRow {
    const char* control;  // objectName, UTF-8: "txtFields(2)", "Combo1", "Text3"
    const char* column;   // column of 作废一致性证书特商, UTF-8
    bool trimmed;
};

// The 124 columns the save writes, in statement order.
inline constexpr std::size_t kSaveColumnCount = 124;
extern const ColumnMapRow kSaveMap[kSaveColumnCount];
// What the list's edit step copies into the editor: the key (txtFields(0)), 合格证编号
// (txtFields(1)) and then every column of the save, so an unchanged row saves back as it was.
QList<ColumnMapRow> FillMap();

// One term per non-empty text, each ending in " and ": 合格证编号 equal to `number`, the model
// code containing `model` (case as Access compares). Empty when both are empty.
QString SearchTerms(const QString& number, const QString& model);
// The condition every row meets, which closes the terms.
QString AllRowsTerm();

}  // namespace kopr::voided

// moc cannot name classes spelled with Chinese letters: neither form adds signals or slots.
class 作废一至性证书;

class frmMerchCCC : public frmMerchList, public kopr::ListInstance<frmMerchCCC> {
    friend class kopr::ListInstance<frmMerchCCC>;

public:
    // The condition the pages are read with: "Where " + the terms + AllRowsTerm().
    QString Condition() const;
    // The first half of the edit step: reads the row, writes its model code into Text1, loads
    // the editor, or has a standing one read its lists anew for the row's model (ReadLists), and
    // copies the row into it. On failure the description is shown (when `report`) and nullptr
    // returned; the editor is then not loaded, or a standing one not filled.
    作废一至性证书* FillEditor(const QString& idText, bool report = true);
    // The model code the editor's lists are read for.
    QString ModelCode() const;

protected:
    bool fetchPage(qint64 pageIndex, qint64 pageSize, kopr::ListPage* page,
                   QString* error) override;
    bool keyedRows(kopr::KeyedRows* rows, QString* error) override;
    // Fills the editor and shows it modally; the list is not reloaded afterwards.
    void editRow(QTreeWidgetItem* item, bool fromButton) override;
    void reopen() override;

    void unload() override;
    // "搜索(&S)": both trimmed boxes give the new condition (page 1 is then shown); both empty
    // reset it, say "请指定条件!" and leave the rows as they are.
    void panelInputsTrimmed() override;

private:
    frmMerchCCC();

    // The shown columns of the table under the kept terms, read by pages and by key alike.
    kopr::PageSource listSource() const;

    QString terms_;  // the condition part after "Where "
    QLineEdit* modelBox_ = nullptr;  // Text1 of the tool row
};

// The editor of one voided chassis certificate. One instance, created when the list's edit step
// (or a caller by name) first needs it and released whichever way it ends (关闭, the close box,
// Esc). Its load reads the code-table lists for the list's model code (frmMerchCCC's Text1); every
// fill by the edit step reads them again, so they hold what another program added meanwhile.
class 作废一至性证书 : public QDialog {
public:
    // The instance, created and loaded if needed; nullptr with *error when the load failed.
    static 作废一至性证书* Instance(QString* error = nullptr);
    static 作废一至性证书* Existing();
    // Shows the instance modally; returns when it is closed.
    static void ShowModal();
    static void Unload();

    // The control named as in the column maps; nullptr for an unknown name.
    QWidget* Control(const QString& name) const;
    // The text a step reads of a control (a combo's edit text, a picker's yyyy-MM-dd).
    QString Value(const QString& name) const;
    // Writes a text as a programmatic fill does; combos take it as their edit text.
    void SetValue(const QString& name, const QString& value);
    // Reads the code-table lists in place of those shown: the engine makers (Combo1 to Combo3,
    // an empty item last, the first chosen), the signatures (Combo4) and the model's lists
    // (Combo11 气缸数和排列, Combo8 制造装置说明, Combo9 驱动轴), nothing chosen. False with the
    // description in *error, the lists left as they were, when one cannot be read.
    bool ReadLists(const QString& model, QString* error);

    // "修改一致性证书": writes the 124 columns of the row whose ID txtFields(0) holds.
    void Save();
    // "删除": after the rights gate and two questions, deletes that row.
    void Delete();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    作废一至性证书();
    void release();
    bool load(QString* error);
    // The values of a column of a query, in the order the rows come.
    bool readList(const QString& sql, const QVariantList& values, const QString& table,
                  const QString& column, QStringList* items, QString* error);
    // txtFields(0) as a record number, or a message and false.
    bool key(qint64* id);

    static QPointer<作废一至性证书> instance_;
    kopr::forms::FormControls controls_;
};
