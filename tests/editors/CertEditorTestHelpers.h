#pragma once
// Helpers for the certificate editor tests: the two editors by kind, their controls by
// objectName, and whole certificate rows to arrange.
#include "CertificateEditor.h"
#include "EditorTestHelpers.h"
#include "frmTavel公告参数AB.h"
#include "frmTavel公告参数作废证AB.h"

namespace certtest {

using editortest::AddRow;
using editortest::Cell;
using editortest::Count;

inline const QString kIssued = QStringLiteral("Tavel公告参数B");
inline const QString kVoided = QStringLiteral("作废证");

// Declared after the TestEnvironment: closes both editors before the environment goes.
struct CertGuard {
    ~CertGuard()
    {
        frmTavel公告参数AB::Unload();
        frmTavel公告参数作废证AB::Unload();
    }
};

// 0: the issued editor, 1: the voided editor.
inline kopr::editors::CertificateEditor* Form(int kind)
{
    if (kind == 0)
        return frmTavel公告参数AB::Instance();
    return frmTavel公告参数作废证AB::Instance();
}

inline QLineEdit* Box(kopr::editors::CertificateEditor* form, int i)
{
    return form->findChild<QLineEdit*>(QStringLiteral("txtFields(%1)").arg(i));
}

inline QComboBox* ComboBox(kopr::editors::CertificateEditor* form, int n)
{
    return form->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(n));
}

inline QAbstractButton* Button(QWidget* form, const QString& name)
{
    return form->findChild<QAbstractButton*>(name);
}

// Clicks a button of the form; fails the test when it is missing.
#define CLICK(form, name)                                                          \
    do {                                                                           \
        QAbstractButton* button_ = certtest::Button((form), QStringLiteral(name)); \
        QVERIFY2(button_, name);                                                   \
        button_->click();                                                          \
    } while (false)

// Every box i holds " v<i> x" (blanks around it and one inside), the combos " c<n> ".
inline void FillEveryControl(kopr::editors::CertificateEditor* form)
{
    for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i)
        Box(form, i)->setText(QStringLiteral(" v%1 x ").arg(i));
    for (int n = 1; n <= 3; ++n)
        ComboBox(form, n)->setEditText(QStringLiteral(" c%1 ").arg(n));
}

// A certificate row in which every column (ID aside) holds "<tag>:<column>"; returns its ID.
inline qint64 AddCertificateRow(kopr::db::Connection& db, const QString& table, const QString& tag)
{
    QList<QPair<QString, QVariant>> values;
    for (const QString& column : db.columns(table))
        if (column != QStringLiteral("ID"))
            values.append({column, tag + QLatin1Char(':') + column});
    return AddRow(db, table, values);
}

inline qint64 LastId(kopr::db::Connection& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM %1").arg(kopr::db::QuoteIdent(table)))
        .toLongLong();
}

// Every column of a row as text ("<NULL>" for a null), keyed by column.
inline QHash<QString, QString> RowValues(kopr::db::Connection& db, const QString& table, qint64 id)
{
    QHash<QString, QString> values;
    for (const QString& column : db.columns(table))
        values.insert(column, Cell(db, table, id, column));
    return values;
}

}  // namespace certtest
