#pragma once
// Helpers for the tests of the chassis entry form 底盘输入: its controls by name, presses, and
// rows read back by column name.
#include "ChassisEntryForm.h"
#include "Database.h"
#include "Globals.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace entrytest {

using kopr::chassis::ChassisEntryForm;

inline ChassisEntryForm* Form()
{
    return ChassisEntryForm::Instance();
}

inline void Set(const QString& control, const QString& text)
{
    if (!Form()->controls().setText(control, text))
        qFatal("no control %s", qPrintable(control));
}

inline QString Text(const QString& control)
{
    return Form()->controls().text(control);
}

inline QComboBox* List(const QString& name)
{
    return Form()->controls().combo(name);
}

inline QStringList Items(const QString& list)
{
    QStringList items;
    QComboBox* combo = List(list);
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Presses a button of the form as a clerk does; fails the test when it is missing.
#define PRESS(name)                                                                          \
    do {                                                                                     \
        auto* button_ = qobject_cast<QAbstractButton*>(                                      \
            entrytest::Form()->controls().button(QStringLiteral(name)));                     \
        QVERIFY2(button_, name);                                                             \
        button_->click();                                                                    \
    } while (false)

// Ends a test's form: unloads it and lets the deferred deletion run; the vehicle model goes back
// to none.
struct FormGuard {
    ~FormGuard()
    {
        ChassisEntryForm::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChassisEntryForm::SetVehicleModel(QString());
    }
};

// Empties the tables the form reads and writes, forgets the boxes shown so far and restores
// the operator's level: one program folder then serves a whole test class (building a new
// KOPR.mdb for every case costs more than the cases themselves).
inline void ResetRows(kopr::test::TestEnvironment& env)
{
    // One transaction: one write to the disk instead of one a table.
    env.db().begin();
    const char* const tables[] = {"一致性证书特商", "Korlan特商底盘", "合格证数据表A", "发动机制造商",
                                  "主管签名",       "离合器型式",     "气缸数和排列", "底盘型号",
                                  "制造装置说明",   "驱动轴",         "车辆识别号",   "速比",
                                  "变速器型式"};
    for (const char* table : tables) {
        const QString sql = QStringLiteral("DELETE FROM %1").arg(kopr::db::QuoteIdent(QString::fromUtf8(table)));
        if (env.db().exec(sql))
            continue;
        // A case that dropped a table and failed before restoring it.
        QString error;
        if (!kopr::db::ApplySchema(env.db(), &error) || !env.db().exec(sql))
            qFatal("cannot empty %s: %s", table, qPrintable(error));
    }
    env.db().commit();
    env.messages.clear();
    UserLevel = 0;
}

// Every row of a table, each by column name, in key (or row) order.
inline QList<QMap<QString, QVariant>> Rows(kopr::test::TestEnvironment& env, const QString& table)
{
    QList<QMap<QString, QVariant>> rows;
    QSqlQuery q(env.db().database());
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(kopr::db::QuoteIdent(table))))
        qFatal("cannot read %s", qPrintable(table));
    while (q.next()) {
        QMap<QString, QVariant> row;
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i), q.value(i));
        rows << row;
    }
    return rows;
}

}  // namespace entrytest
