#pragma once
// The date-range query and print dialogs over DataEnv1: frmPrintzz2, frmPrintzz and frmPrint (tab
// dialogs, MDI children of the main window; frmPrint is skinned and borderless) and Form9, Form8
// (button dialogs, top-level windows centred on the screen). One form class; each form's design
// (its command, page, captions and print step) is a row of a table in DateRangeDialogs.cpp.
//
// A query stores the pickers' days as its command's parameters, runs the command and shows its
// rows. A print shows the preview of the form's page with the rows of the form's command:
// Form9, Form8 and frmPrint query with the pickers first; frmPrintzz2 and frmPrintzz run their
// command again on the days of its last query (before any query: "请先查询！", nothing printed).
// The page's Label13/Label14 show the printed rows' days. Failures show their description.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDateEdit;
class QLabel;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace kopr::exchange {

struct DialogDesign;

class DateRangeDialog : public QWidget {
public:
    // The form of that name, created and loaded when missing, shown and brought forward; nullptr
    // for a name that is not one of the five.
    static DateRangeDialog* Show(const QString& formName);
    static DateRangeDialog* Existing(const QString& formName);
    // Closes and releases the form (deferred), if it is loaded.
    static void Unload(const QString& formName);
    static QStringList FormNames();

    // The side button Command1 of the tab dialogs: brings "出库" (the query and print buttons)
    // forward.
    void SideButtonClick();
    // The query control's and the print control's Click.
    void QueryClick();
    void PrintClick();
    // imgTitleClose and imgTitleMinimize.
    void CloseClick();
    void MinimizeClick();

    int command() const;          // 1..6, DataEnv1's command of the form
    QString pageName() const;     // the banded page its print shows
    QTableView* grid() const { return grid_; }
    QDateEdit* startPicker() const { return picker1_; }
    QDateEdit* endPicker() const { return picker2_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit DateRangeDialog(const DialogDesign& design);
    void buildTabDialog();
    void buildButtonDialog();
    void load();
    bool runQuery();
    bool runCommand();
    void showRows();

    const DialogDesign& design_;
    QDateEdit* picker1_ = nullptr;
    QDateEdit* picker2_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* sideButton_ = nullptr;
    QTableView* grid_ = nullptr;
    QStandardItemModel* model_ = nullptr;
};

// Registers the five dialogs by name in the form registry.
void RegisterDateRangeDialogs();

}  // namespace kopr::exchange
