#pragma once
// frmUser: the user manager, a child window of the main window. It lists the table "User" and
// adds, changes, renames and deletes its users; passwords are stored as their Md5Hex digest.
// What an operator may do depends on UserLevel and CurrentUserName.
#include <QWidget>

class FCombo;
class FTextBox;
class QGroupBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class XPButton;

class frmUser : public QWidget {
    Q_OBJECT
public:
    // The single instance, created and loaded (ReadList, not shown) when first named.
    static frmUser* Instance();
    // The instance if it exists, else nullptr.
    static frmUser* Existing();
    // Creates the instance if needed and shows it maximized inside the main window.
    static frmUser* ShowInMain();
    // Closes and releases the instance.
    static void Unload();

    // Fills List1 from "User", newest first, and writes the count to status label 2.
    // False with the failure's description in *error when the table cannot be read.
    bool LoadUserList(QString* error = nullptr);
    // The load of the form's creation: LoadUserList, a list that cannot be read told in a message
    // and the form marked (SetLoadFailed) until a later load of the list succeeds. Opened by
    // name while marked, the form runs it again where it stands; the add or change frame and
    // what was typed in it stay as they are.
    void ReadList();
    // The name of a user type (1 to 4); "" for any other number.
    static QString GetUserStyleString(long lngUserStyle);
    // The type as the list and the type box show it: number, "－" and name ("1－员工").
    static QString UserStyleText(long lngUserStyle);
    // true: hides the list and shows the add/change frame, disabling the list buttons.
    void ShowItemFrame(bool show);

    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdDel_Click();
    void cmdOK_Click();
    void cmdExit_Click();
    void XPButton1_Click();
    void List1_ColumnClick(int column);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmUser(QWidget* parent = nullptr);
    void build();
    void LoadUserStyleList();
    QTreeWidgetItem* selectedRow() const;
    // Whether the operator may change or delete a row of this type.
    static bool mayManage(int rowType);

    QWidget* PicTop_ = nullptr;
    QLabel* imgIcon_ = nullptr;
    QTreeWidget* List1_ = nullptr;
    QGroupBox* freItem_ = nullptr;
    FTextBox* txtUser_ = nullptr;
    FTextBox* txtPW_ = nullptr;
    FTextBox* txtPW2_ = nullptr;
    FCombo* cboStyle_ = nullptr;
    QLabel* lbPW_ = nullptr;
    XPButton* cmdAdd_ = nullptr;
    XPButton* cmdEdit_ = nullptr;
    XPButton* cmdDel_ = nullptr;
    XPButton* cmdOK_ = nullptr;
    XPButton* cmdExit_ = nullptr;
    XPButton* XPButton1_ = nullptr;

    // Change mode: the row being changed, its name when the change began (the key of the
    // statement) and its stored type.
    QTreeWidgetItem* editRow_ = nullptr;
    QString editKey_;
    int editType_ = 0;
    // Header sorting; like the list it models it starts on the first column, ascending, off.
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sorted_ = false;
};
