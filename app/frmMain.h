#pragma once
// frmMain: the program's MDI frame. It also carries state other forms share: the hidden fields
// Text1..Text6, the status labels LBSB(1) and LBSB(2) and the hidden items cmdLeft(1,2,6).
#include <QMainWindow>
#include <QPointer>

class QLabel;
class QLineEdit;
class QMdiArea;
class QWidget;
class XButton;
class XPButton;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // The single instance; naming it creates and loads it (not shown) when it does not exist.
    static frmMain* Instance();
    // The instance if it exists, else nullptr.
    static frmMain* Existing();
    // Unloads the window (its unloading steps run) and releases the instance.
    static void Unload();

    // Hidden shared field TextN, n = 1..6; nullptr for a field the edition lacks (Tessane has
    // only Text1 and Text2). Reading a missing field gives the empty text, writing one does nothing.
    QLineEdit* Text(int n) const;
    QString TextValue(int n) const;
    void SetTextValue(int n, const QString& value);
    // Status label LBSB(index), index 1 or 2; it shows its text as plain text.
    QLabel* LBSB(int index) const;
    // Hidden navigation item cmdLeft(index), index 1, 2 or 6.
    XButton* cmdLeft(int index) const;
    // The area that hosts child windows (record lists, user manager).
    QMdiArea* MdiArea() const { return mdi_; }
    // Adds a form as a child window of the frame (once; the child window is deleted when it
    // closes), shows it, restored if it was minimised, and activates it. A child window not
    // maximised takes the form's size at its first show. `flags` are the new child window's
    // flags; without them it has the standard title bar and buttons, or, maximised, a title
    // without a control box.
    void ShowChild(QWidget* form, bool maximized = false, Qt::WindowFlags flags = {});

    // Selects a hidden navigation item (1, 2 or 6).
    void cmdLeft_Click(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmMain(QWidget* parent = nullptr);
    void build();
    void load();
    void saveSize();
    void savePosition();
    void saveNormalSize(const QSize& size);
    void layoutStatusBar();
    void onNavigation(const QString& formName);
    void onUserManager();
    void on2010();
    void onExternalExchange();
    void onBackToLogin();
    void onExit();
    void onHelp();
    void onCloseGuide();

    QMdiArea* mdi_ = nullptr;
    QWidget* picTB_ = nullptr;
    QWidget* picLeft_ = nullptr;
    QWidget* picSB_ = nullptr;
    QWidget* shb2_ = nullptr;
    QWidget* imgLB_ = nullptr;
    QWidget* shLeft_ = nullptr;
    QLineEdit* text_[6] = {};
    QLabel* lbsb_[2] = {};
    XButton* cmdLeft_[3] = {};
    int selectedItem_ = 0;
    bool loaded_ = false;
    bool unloading_ = false;
    bool closedByProgram_ = false;  // a close of Unload or back-to-login, not the clerk's
};
