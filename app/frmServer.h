#pragma once
// frmServer: asks for a SQL Server's address, user, password and database, tries a connection
// with them and, when it succeeds, keeps them in Files/sql.inf. It opens with empty boxes.
#include <QWidget>

class FTextBox;
class QLabel;
class XPButton;

class frmServer : public QWidget {
    Q_OBJECT
public:
    // The single instance, created (not shown) when first named.
    static frmServer* Instance();
    // The instance if it exists, else nullptr.
    static frmServer* Existing();
    // Closes and releases the instance.
    static void Unload();

    // 确定: checks the boxes, tries the connection, saves and closes on success.
    void cmdOK_Click();
    // 取消: closes and changes nothing.
    void cmdExit_Click();

private:
    explicit frmServer(QWidget* parent = nullptr);

    FTextBox* txtServer_ = nullptr;
    FTextBox* txtUser_ = nullptr;
    FTextBox* txtPW_ = nullptr;
    FTextBox* txtDB_ = nullptr;
    QLabel* lbPW_ = nullptr;
    QLabel* lbCT_ = nullptr;
    XPButton* cmdOK_ = nullptr;
    XPButton* cmdExit_ = nullptr;
};
