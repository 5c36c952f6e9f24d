#pragma once
// CodeTableForm: the one form of the code-table family. A member row of CodeTableMembers() gives
// its caption, table, boxes and store; the form lists the table in dgProList (刷新, Command1),
// lists one vehicle model (车辆型号查找, Command2), adds a row from its boxes by column position
// (增加, Command3), deletes the row whose ID is in Text3 behind the rights gate and two questions
// (删除, Command4), and copies a clicked grid row into its boxes by column number. After an
// addition a chassis member appends its refill source's value column to its list of the chassis
// entry form through the form registry's list sink.
//
// Messages: the questions carry the exclamation (增加, second 删除 question) and information
// (first 删除 question) icons, the success messages none; every box that reports something that
// went wrong (a failing listing, addition, refill or delete, an ID that is no number or that no
// row has) carries the critical icon, as the rights gate's refusal does.
//
// Each member exists once: Instance(name) creates it (empty, not shown; there is no load step),
// closing the window releases it.
#include "CodeTableDesign.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kopr::codetables {

class CodeTableForm : public QDialog {
    Q_OBJECT
public:
    // The single instance of the member `name`; nullptr when there is no such member.
    static CodeTableForm* Instance(const QString& name);
    static CodeTableForm* Existing(const QString& name);
    static void Unload(const QString& name);
    // Shows the member modeless (centred the first time) and brings it forward.
    static CodeTableForm* ShowModeless(const QString& name);
    // Shows the member modally with no owner form; returns when it is closed.
    static void ShowModal(const QString& name);

    const CodeTableMember& Member() const { return member_; }
    QTableWidget* dgProList() const { return grid_; }
    // Text1..Text14 where the layout has them; nullptr otherwise.
    QLineEdit* Text(int number) const { return boxes_.value(number, nullptr); }

    // The five procedures (run by their controls; public so callers can run them like clicks).
    void Refresh();             // Command1 "刷新"
    void FindModel();           // Command2 "车辆型号查找"
    void AddRow();              // Command3 "增加"
    void DeleteRow();           // Command4 "删除"
    void CopyGridRow(int row);  // a click on a row of dgProList

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit CodeTableForm(const CodeTableMember& member);
    void build();
    void showRows(const QStringList& columns, const QList<QVariantList>& rows);
    bool list(const QString& sql, const QVariantList& values, QString* error);
    // Appends the refill source's value column to the member's list of the chassis entry form.
    bool refill(QString* error);

    const CodeTableMember& member_;
    QTableWidget* grid_ = nullptr;
    QMap<int, QLineEdit*> boxes_;
    bool shownOnce_ = false;
};

}  // namespace kopr::codetables
