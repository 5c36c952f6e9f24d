#pragma once
// The form design shared by the parameter editor and the certificate editors: the 160 boxes
// txtFields(i) built in one loop from the field map, their captions (lblLabels(n), Label2 for
// box 153), the combos Combo1..Combo3, the optional date picker DTPicker1, the cargo-box grid
// dgProList and the side panel (Command1 数据维护, Command2 刷新, Command7 修改, Command3/Command4
// 维护/删除 beside Combo1, Command9/Command8 维护/删除 beside Combo2), the key handler that moves
// the side recordset and resets the date picker, and the binding of one row.
//
// A concrete editor passes its Design, adds its own buttons and handlers, and may override
// cargoBoxModel() (the model 刷新 loads) and issueDateText() (the text stored as 签发日期).
#include "EditorFieldMap.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kopr::editors {

// Rows of 大箱 with a current position, as the grid and the key handler use them. position is
// -1 before the first row (BOF) and rows.size() past the last (EOF).
struct SideRecordset {
    QStringList columns;
    QList<QVariantList> rows;
    int position = 0;

    int count() const { return int(rows.size()); }
    bool bof() const { return position < 0 || rows.isEmpty(); }
    bool eof() const { return position >= count() || rows.isEmpty(); }
    // The current row's value of a column (by name, case-insensitive); nullopt when the rows
    // lack that column or there is no current row. A NULL value gives an invalid QVariant.
    std::optional<QVariant> value(const QString& column) const;
    std::optional<QVariant> value(int row, const QString& column) const;
};

// The model series code (车型系列名称代号) of the record that the parameter list last opened in
// the parameter editor. "刷新" of the parameter editor loads the presets of this model. The
// parameter editor's BindRecord sets it; the list clears it when it closes.
void SetListSeriesCode(const QString& code);
QString ListSeriesCode();

// Shows a failing step's description in a message box (error icon, the program's title).
void ReportFailure(const QString& description);
// The not-found text of a look-up: item + " [" + value + "] 没有找到！".
QString NotFoundText(const QString& item, const QString& value);

// True when text (blanks around it allowed) is a whole number that can be a row key.
bool ParseRecordKey(const QString& text, qint64* key);

class EditorFormBase : public QWidget {
    Q_OBJECT
public:
    ~EditorFormBase() override;

    QLineEdit* txtFields(int index) const;  // nullptr outside 0..159
    QComboBox* Combo(int number) const;     // Combo1..Combo3; nullptr otherwise
    QDateEdit* DTPicker1() const { return picker_; }  // nullptr when the design has none
    QTableWidget* dgProList() const { return grid_; }
    QLabel* Label2() const { return label2_; }

    // A programmatic fill (a bound row, a copied preset, a read file) leaves the cursor at the
    // start, so a text longer than its box shows its beginning.
    QString BoxText(int index) const;
    void SetBoxText(int index, const QString& text);
    QString ComboText(int number) const;
    void SetComboText(int number, const QString& text);
    // Background colour of a box or combo (for the green marks of copies and look-ups).
    QColor BoxBackColor(int index) const;
    QColor ComboBackColor(int number) const;

    // Binds the row `id` of `table`: every box shows its column (a NULL as ""), the grid shows
    // the 大箱 presets of the row's 车型系列名称代号 (with every column, 轮胎规格 included), the
    // combos show the row's 排量, 发动机制造商, 发动机型号. Nothing is written. False with a
    // description when the row does not exist or the database fails; the form is then unchanged.
    bool BindRow(const QString& table, qint64 id, QString* error);

    // Shows the form modeless (centred on the screen the first time) and brings it forward.
    void ShowEditor();

    // The side recordset (adoPrimaryRS) that "刷新" fills and the keys move; nullptr before the
    // first "刷新".
    const SideRecordset* adoPrimaryRS() const { return side_.get(); }
    // The rows the grid shows (the binding's or adoPrimaryRS).
    const SideRecordset& GridRows() const;

    // Side panel handlers (run by their buttons; public so callers can run them like clicks).
    void AddCargoBoxPreset();        // Command1 "数据维护"
    void ShowCargoBoxPresets();      // Command2 "刷新"
    void OpenCargoBoxForm();         // Command7 "修改"
    void CopyCargoBoxRow();          // a row picked in dgProList
    void AddDisplacementEntry();     // Command3 "维护"
    void DeleteDisplacementEntry();  // Command4 "删除"
    void AddEngineMakerEntry();      // Command9 "维护"
    void DeleteEngineMakerEntry();   // Command8 "删除"

    // Key handler: runs for every key pressed anywhere in the form, before the focused control
    // (which still gets the key). Home, End, Up, Down, PageUp and PageDown move adoPrimaryRS;
    // while it holds no rows (before the first "刷新" too) they do nothing and say nothing.
    // Every key resets the date picker to today. Public so it can be driven directly.
    void HandleKey(int key, Qt::KeyboardModifiers modifiers);

    // What a concrete editor's form design sets.
    struct Design {
        QString objectName;
        QString caption;
        QSize clientTwips{14955, 10935};  // tall enough for the 刷新 button under the grid
        QColor background{254, 243, 222};
        QRect panelTwips{120, 0, 14655, 9135};  // Label1 behind the boxes
        QColor panelColor;                       // invalid: same as the background
        bool datePicker = true;
        QRect gridTwips{240, 9840, 13335, 855};
        QRect command1Twips{13680, 9840, 975, 375};
        QRect command7Twips{13680, 10320, 975, 375};
        QRect command2Twips{14040, 10680, 975, 255};
        QRect label2Twips{10560, 3105, 255, 375};
        // Where the design's boxes differ from the field map: the caption and the place (twips)
        // of box i, or an empty text / an empty rectangle for the field map's. The boxes are
        // built while this base is constructed, before a derived class's overrides can answer.
        std::function<QString(int)> boxCaption;
        std::function<QRect(int)> boxPlace;
    };

protected:
    EditorFormBase(const Design& design, QWidget* parent = nullptr);

    // The designed place (twips) and caption of box i; the defaults come from the field map.
    virtual QRect boxPlaceTwips(int index) const;
    virtual QString boxCaption(int index) const;
    // The model whose presets "刷新" loads. Default: the text of box 5.
    virtual QString cargoBoxModel() const;
    // The text an add step stores as 签发日期. Default: the date picker's date as yyyy-MM-dd, or
    // the text of box 30 when the design has no picker.
    virtual QString issueDateText() const;

    // The text of a source of the column tables (not trimmed).
    QString sourceText(const ValueSource& source) const;
    // Adds one row of the 144 issue columns (each value trimmed) to `table`.
    bool insertIssueRow(const QString& table, QString* error) const;
    // The two delete questions, both always asked. Returns false when the second is not OK;
    // *firstYes tells whether the first was answered Yes.
    static bool AskDeleteTwice(bool* firstYes);
    // The key in box 0 as a whole number; otherwise shows the refusal and returns false.
    bool RecordKeyOrRefuse(qint64* key) const;
    // Asks "你确定此操作吗？" with `prompt`; on OK adds the issue row to `table` and shows
    // `success` (information icon). Failures are reported.
    void addIssueRowAfterAsking(const QString& table, const QString& prompt,
                                const QString& success);
    // Writes the update columns of the shown values into the row of box 0 of `table`, one
    // statement per column inside one transaction (every column is written or none), then shows
    // `success` (information icon). Refuses a key that is no number; reports a missing row.
    void updateRecordColumns(const QString& table, const QString& success);
    // The delete prologue: both questions, then the shared connection is reopened (after any
    // answers). True only when the second question was OK, the reopen worked and the first was
    // answered Yes.
    bool confirmDeleteAndReopen();
    // The whole delete of the row of box 0 of `table` (questions, key check, delete).
    void deleteRecord(const QString& table);
    // Deletes the rows of `table` whose `column` equals `key` through the shared connection and
    // shows the success text, or the not-found text when no row matched.
    void deleteMatchingRows(const QString& table, const QString& column, const QVariant& key);
    // Paints a box or combo in the marking colour.
    void markBox(int index, const QColor& color);
    void markCombo(int number, const QColor& color);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build(const Design& design);
    void showGridRows(const SideRecordset& rows);
    void selectGridRow(int row);
    void addSideEntry(const QString& table, const QStringList& columns,
                      const QStringList& values, const QString& success);
    void deleteSideEntry(const QString& table, const QString& column, const QString& value);
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    std::array<QLineEdit*, kEditorBoxCount> boxes_{};
    std::array<QComboBox*, 3> combos_{};
    QDateEdit* picker_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* label2_ = nullptr;
    SideRecordset boundRows_;                 // the binding's presets
    std::unique_ptr<SideRecordset> side_;     // adoPrimaryRS
    bool gridShowsSide_ = false;
    bool shownOnce_ = false;
    const QEvent* lastKeyEvent_ = nullptr;
    QPointer<QWidget> lastKeyReceiver_;
    int lastKey_ = 0;
    Qt::KeyboardModifiers lastModifiers_;
};

}  // namespace kopr::editors
