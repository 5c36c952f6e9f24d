#pragma once
// The form design of the two certificate editors: one certificate row of Tavel公告参数B (issued)
// or 作废证 (voided) in the 160 boxes of the shared field map, with the shared side panel and
// the action row: XPButton1 "增加证书" (adds the shown values to Tavel公告参数B), XPButton2
// "修改证书" (writes the shown values back into the row of box 0), XPButton3 "删除证书",
// XPButton6/4/7 "打印第一部分"/"打印第二部分"/"打印全部参数" (previews of the stored row),
// XPButton9 "作废证" (copies the shown values into 作废证), XPButton5 "批量打印" over
// txtBeginID..txtEndID, and the hidden offset controls Text1, Text2, XPButton8 "调整打印尺寸".
// Which of them are shown, which table the row comes from and the add question's wording make
// the difference between the two editors (Configuration).
#include "EditorFormBase.h"

class QLabel;
class QLineEdit;
class XPButton;

namespace kopr::editors {

// The issued and the voided certificate tables, and the table of print offsets.
extern const char* const kIssuedTable;  // Tavel公告参数B
extern const char* const kVoidedTable;  // 作废证
extern const char* const kOffsetTable;  // 尺寸

class CertificateEditor : public EditorFormBase {
public:
    struct Configuration {
        QString objectName;
        QString caption;
        QString table;       // the table the shown row belongs to (modify, delete)
        QString addPrompt;   // second line of the add question
        bool issued = true;  // shows add, print, batch and void; false: modify and delete only
    };

    const Configuration& configuration() const { return config_; }

    // Binds the row `id` of the editor's table as the list does before it shows the editor:
    // the boxes, the combos and the grid (presets of the row's 车型系列名称代号). Does not show
    // the form. False with a description when the row is missing or the database fails.
    bool BindRecord(qint64 id, QString* error);

    QLineEdit* txtBeginID() const { return beginId_; }
    QLineEdit* txtEndID() const { return endId_; }
    QLineEdit* Text1() const { return text1_; }  // vertical print offset (hidden)
    QLineEdit* Text2() const { return text2_; }  // horizontal print offset (hidden)

    // Button handlers (run by their buttons; public so callers can run them like clicks).
    void AddCertificate();       // XPButton1: a new Tavel公告参数B row from the shown values
    void UpdateCertificate();    // XPButton2: the shown values into the row of box 0
    void DeleteCertificate();    // XPButton3: removes the row of box 0 from the editor's table
    void PrintPartOne();         // XPButton6
    void PrintPartTwo();         // XPButton4
    void PrintAllParameters();   // XPButton7
    void PrintBatch();           // XPButton5
    void SavePrintOffsets();     // XPButton8: Text1/Text2 into every row of 尺寸
    void VoidCertificate();      // XPButton9 (issued editor only): a new 作废证 row

    // The side recordset's notifications; they do nothing.
    void adoPrimaryRS_MoveComplete() {}
    void adoPrimaryRS_WillChangeRecord() {}

protected:
    explicit CertificateEditor(const Configuration& config, QWidget* parent = nullptr);

private:
    // Confirms with `prompt`, adds the 144 columns to `table`, reports the outcome.
    void addShownValues(const QString& table, const QString& prompt, const QString& success);

    Configuration config_;
    QLineEdit* beginId_ = nullptr;
    QLineEdit* endId_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
};

}  // namespace kopr::editors
