#pragma once
// frmLogin: the login window. Lists the operators of 系统用户表, checks the typed password and
// on success shows the main window with the operator's name in its Text3.
#include <QElapsedTimer>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class XPButton;

class frmLogin : public QWidget {
    Q_OBJECT
public:
    // The single instance, created and loaded when first named.
    static frmLogin* Instance();
    static frmLogin* Existing();
    static void Unload();

    // Current fade-in opacity, 0 to 255.
    int Opacity() const { return opacity_; }
    // The window's bottom line (Label3(1)), where it shows that it waits for another program.
    QLabel* StatusLine() const { return statusLine_; }

private:
    explicit frmLogin(QWidget* parent = nullptr);
    void build();
    void load();
    void tick();
    void login();
    // Fills the operator list; see load().
    void readOperators();

    QComboBox* combo1_ = nullptr;
    QLineEdit* txtPass_ = nullptr;
    XPButton* xpButton1_ = nullptr;
    XPButton* xpButton2_ = nullptr;
    QFrame* shape1_ = nullptr;
    QTimer* timer1_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QString statusLineText_;      // its own text, shown again once the list is read or told
    QTimer* operatorRetry_ = nullptr;  // reads the operators again while a lock keeps them out
    QElapsedTimer lockedFor_;     // since their first reading met the lock
    bool lockTold_ = false;
    int opacity_ = 0;
};
