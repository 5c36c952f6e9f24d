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
    // The operator whose password Brevik changes (its opener names the logged-in one): txtCZY
    // shows the name with its controls and invisible characters escaped (EscapeControls).
    void SetOperator(const QString& name);

private:
    explicit frmMMXG(QWidget* parent = nullptr);
    void confirm();

    QString operator_;  // as stored, for the look-up
    QLineEdit* txtCZY_ = nullptr;
    QLineEdit* txtJMM_ = nullptr;
    QLineEdit* txtXMM_ = nullptr;
    QLineEdit* txtQDMM_ = nullptr;
    XPButton* cmdQDXG_ = nullptr;
};
