#pragma once
// Helpers shared by the shell's tests: operators in 系统用户表 and the login form's controls.
#include "PasswordHash.h"
#include "TestEnvironment.h"
#include "XButton.h"
#include "frmLogin.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace kopr::test {

// Adds an operator; a null pass stores no value.
inline void addOperator(TestEnvironment& env, const QString& name, const QVariant& pass,
                        const QVariant& czyqx = QStringLiteral("0"))
{
    QVERIFY(env.db().exec(
        QStringLiteral("INSERT INTO \"系统用户表\" (\"Czy\", \"pass\", \"czyqx\") VALUES (?, ?, ?)"),
        {name, pass, czyqx}));
}

template <typename T>
T* child(QWidget* form, const char* name)
{
    return form ? form->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

// Chooses a name in the login list (empty: none), types the password and presses "登陆(&O)".
inline void tryLogin(const QString& name, const QString& password)
{
    frmLogin* login = frmLogin::Instance();
    auto* combo = child<QComboBox>(login, "Combo1");
    combo->setCurrentIndex(name.isEmpty() ? -1 : combo->findText(name));
    child<QLineEdit>(login, "txtPass")->setText(password);
    child<QAbstractButton>(login, "XPButton1")->click();
}

}  // namespace kopr::test
