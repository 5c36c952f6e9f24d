#pragma once
// Small helpers for the editor tests: find the editor's controls by objectName, press buttons,
// arrange rows of Tavel公告参数 and 大箱.
#include "Database.h"
#include "EditorFieldMap.h"
#include "TestEnvironment.h"
#include "frmTavel公告参数.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace editortest {

// Declared after the TestEnvironment: closes the editor before the environment goes, so the
// environment never deletes the combos' popup windows ahead of their combos.
struct EditorGuard {
    EditorGuard() { kopr::editors::SetListSeriesCode(QString()); }
    ~EditorGuard() { frmTavel公告参数::Unload(); }
};

inline frmTavel公告参数* Editor() { return frmTavel公告参数::Instance(); }

inline QLineEdit* Box(int i)
{
    return Editor()->findChild<QLineEdit*>(QStringLiteral("txtFields(%1)").arg(i));
}

inline QComboBox* ComboBox(int n)
{
    return Editor()->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(n));
}

inline QLineEdit* Line(const char* name)
{
    return Editor()->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Presses a button of the editor by its objectName; fails the test when it is missing.
#define PRESS(name)                                                                          \
    do {                                                                                     \
        auto* button_ = editortest::Editor()->findChild<QAbstractButton*>(QStringLiteral(name)); \
        QVERIFY2(button_, name);                                                             \
        button_->click();                                                                    \
    } while (false)

// Adds a row to a table from column → value pairs; returns its ID (or -1).
inline qint64 AddRow(kopr::db::Connection& db, const QString& table,
                     const QList<QPair<QString, QVariant>>& values)
{
    QStringList columns;
    QStringList marks;
    QVariantList bound;
    for (const auto& v : values) {
        columns << kopr::db::QuoteIdent(v.first);
        marks << QStringLiteral("?");
        bound << v.second;
    }
    const QString sql = values.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(kopr::db::QuoteIdent(table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(kopr::db::QuoteIdent(table), columns.join(QStringLiteral(", ")),
                   marks.join(QStringLiteral(", ")));
    if (!db.exec(sql, bound))
        return -1;
    return db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

// One value of a row, or "<NULL>" for a null, "<missing>" when the row does not exist.
inline QString Cell(kopr::db::Connection& db, const QString& table, qint64 id, const QString& column)
{
    bool ok = false;
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" = ?")
                               .arg(kopr::db::QuoteIdent(column), kopr::db::QuoteIdent(table)),
                           {id}, &ok);
    if (!ok || !q.next())
        return QStringLiteral("<missing>");
    return q.value(0).isNull() ? QStringLiteral("<NULL>") : q.value(0).toString();
}

inline qint64 Count(kopr::db::Connection& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kopr::db::QuoteIdent(table)))
        .toLongLong();
}

// A 大箱 preset whose value columns read "<prefix>-<column>".
inline qint64 AddPreset(kopr::db::Connection& db, const QString& model, const QString& prefix)
{
    QList<QPair<QString, QVariant>> values{{QStringLiteral("车辆型号"), model}};
    for (const auto& pair : kopr::editors::CargoBoxPairs()) {
        const QString column = QString::fromUtf8(pair.column);
        values.append({column, prefix + QLatin1Char('-') + column});
    }
    return AddRow(db, QStringLiteral("大箱"), values);
}

inline const QColor kGreen(0, 255, 0);

}  // namespace editortest
