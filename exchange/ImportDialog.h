#pragma once
// The sheet-import dialogs 导EXCALL表, 导EXCALL表AA, 导EXCALL表BBB and 导EXCALL表Quorin底号: one form
// class, configured by a design per form (ImportDesign in ImportDialog.cpp). Each copies the rows
// of one sheet of a workbook into its staging table of KOPR.mdb by position; 导EXCALL表AA also
// saves the quality-certificate file's path, 导EXCALL表BBB submits imputed into imputedAAA and
// the Quorin form submits Quorin底号KR into Quorin底号 on the outside catalog VUMA.
// One top-level modeless window per form; closed, it is released and opens afresh.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QRadioButton;
class QTextEdit;

namespace kopr::exchange {

struct ImportDesign;

// The 85 columns of imputed, imputedAAA, 合格证数据表A and 合格证数据表7, in sheet order (the
// schema's tables hold exactly these; the imputed submit names them in this order).
QStringList ImputedColumns();

// Stages rows firstRow..lastRow of the sheet named like `table` of the workbook `file` into
// `table` of KOPR.mdb: the whole sheet is read first, then one transaction empties the table and
// inserts every row whose first cell holds a value, cell i into the table's i-th column (missing
// cells NULL, cells beyond the table's width unread). *added receives the rows stored. On failure
// nothing changes and *error holds the description.
bool StageSheet(const QString& file, const QString& table, int firstRow, int lastRow, int* added,
                QString* error);

class ImportDialog : public QWidget {
public:
    // The form of that name (one of the four), created when missing, shown modeless, forward.
    static ImportDialog* Show(const QString& formName);
    static ImportDialog* Existing(const QString& formName);
    static void Unload(const QString& formName);
    static QStringList FormNames();

    // The button actions, as their Click runs them.
    void ImportSheetToTable();  // Command2 "导EXCAL表"
    void ChooseImportFile();    // Command1 "浏览..."
    void ShowImportTemplate();  // Label3
    void SavePath();            // XPButton1 "保存数据" (导EXCALL表AA)
    void Submit();              // Command5 (导EXCALL表BBB, 导EXCALL表Quorin底号)

    QLineEdit* Text1() const { return text1_; }
    QTextEdit* Text2() const { return text2_; }
    QString TemplatePath() const;

private:
    explicit ImportDialog(const ImportDesign& design);
    QString stagingTable() const;

    const ImportDesign& design_;
    QLineEdit* text1_ = nullptr;
    QTextEdit* text2_ = nullptr;
    QRadioButton* option1_ = nullptr;
    QRadioButton* option2_ = nullptr;
    bool filterSet_ = false;  // the chooser lists every file at its first showing
};

// "保存数据": stores the path in 路径 (every row), then offers the restart. A program variant may
// install its own step; an empty function restores SavePathStep.
void SavePathStep(const QString& path);
// The store and the success text without the restart question (the earlier edition's step);
// a failure shows its description and no success text. True when the path was stored.
bool SavePathWithoutRestart(const QString& path);
void SetPathSaveStep(std::function<void(const QString&)> step);
// "向合格证数据表提交数据": copies imputed into imputedAAA and empties imputed, in one transaction.
void SubmitImputedRows();
// "向Quorin底号提交数据": copies Quorin底号KR into Quorin底号 on catalog VUMA, 时间 the server's now.
void SubmitQuorinRows();

// Registers the four dialogs by name.
void RegisterImportForms();

}  // namespace kopr::exchange
