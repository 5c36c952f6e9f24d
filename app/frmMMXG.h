#pragma once
// frmMMXG: changes the logged-in operator's password.
#include <QWidget>

class QLineEdit;
class XPButton;

class frmMMXG : public QWidget {
    Q_OBJECT
public:
    static frmMMXG* Instance();
    static frmMMXG* Existing();

    QLineEdit* txtCZY() const { return txtCZY_; }

private:
    explicit frmMMXG(QWidget* parent = nullptr);
    void confirm();

    QLineEdit* txtCZY_ = nullptr;
    QLineEdit* txtJMM_ = nullptr;
    QLineEdit* txtXMM_ = nullptr;
    QLineEdit* txtQDMM_ = nullptr;
    XPButton* cmdQDXG_ = nullptr;
};
