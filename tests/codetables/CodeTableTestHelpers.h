#pragma once
// Helpers for the code-table tests: a member's single instance and its controls, the rows of a
// table read back with SELECT *, a recording list sink standing in for the chassis entry form,
// and SQLite files standing in for the two code-table servers.
#include "CodeTableDesign.h"
#include "CodeTableForm.h"
#include "CodeTableStore.h"
#include "Database.h"
#include "FormRegistry.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QtTest>

namespace codetabletest {

using kopr::codetables::CodeTableForm;

inline CodeTableForm* Form(const QString& name)
{
    return CodeTableForm::Instance(name);
}

inline QLineEdit* Box(const QString& form, int number)
{
    return Form(form)->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(number));
}

// Presses a button of a member by its objectName; fails the test when it is missing.
#define PRESS_ON(form, name)                                                                 \
    do {                                                                                     \
        auto* button_ = codetabletest::Form(form)->findChild<QAbstractButton*>(              \
            QStringLiteral(name));                                                           \
        QVERIFY2(button_, name);                                                             \
        button_->click();                                                                    \
    } while (false)

// Every row of a table as read with SELECT * (physical column order), by ID.
inline QList<QVariantList> TableRows(const QSqlDatabase& db, const QString& table)
{
    QList<QVariantList> rows;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY \"ID\"").arg(kopr::db::QuoteIdent(table))))
        qFatal("cannot read %s: %s", qPrintable(table), qPrintable(q.lastError().text()));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

inline qint64 Insert(const QSqlDatabase& db, const QString& table, const QStringList& values)
{
    QSqlQuery probe(db);
    probe.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(kopr::db::QuoteIdent(table)));
    QStringList columns, marks;
    for (int i = 1; i <= values.size(); ++i) {
        columns << kopr::db::QuoteIdent(probe.record().fieldName(i));
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(kopr::db::QuoteIdent(table), columns.join(QLatin1Char(',')),
                       marks.join(QLatin1Char(','))));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        qFatal("cannot insert into %s: %s", qPrintable(table), qPrintable(q.lastError().text()));
    return q.lastInsertId().toLongLong();
}

// Stands in for the chassis entry form: its lists, with what its loading put there.
struct ListSink {
    explicit ListSink(const QMap<QString, QStringList>& loaded = {}) : lists(loaded)
    {
        kopr::RegisterFormListSink(QStringLiteral("底盘输入"),
                                   [this](const QString& list, const QStringList& items) {
                                       lists[list] << items;
                                       ++calls;
                                   });
    }
    ~ListSink() { kopr::RegisterFormListSink(QStringLiteral("底盘输入"), {}); }
    QMap<QString, QStringList> lists;
    int calls = 0;
};

// SQLite files standing in for code-table servers A and B, each holding its code tables; the
// same statements run on them as on the servers.
struct ServerStandIn {
    explicit ServerStandIn(const QString& folder)
    {
        paths[0] = folder + QStringLiteral("server-a.sqlite");
        paths[1] = folder + QStringLiteral("server-b.sqlite");
        create(0, {QStringLiteral("变速器型式"), QStringLiteral("车轮数")});
        create(1, {QStringLiteral("轮距")});
        kopr::codetables::SetServerOpener([this](const QString& name, kopr::codetables::Store server,
                                                 const kopr::codetables::ServerSettings& settings,
                                                 QString* error) {
            seen << settings.address + QLatin1Char('|') + settings.login;
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(paths[server == kopr::codetables::Store::ServerB ? 1 : 0]);
            if (!db.open()) {
                *error = db.lastError().text();
                return false;
            }
            return true;
        });
    }
    ~ServerStandIn()
    {
        kopr::codetables::SetServerOpener({});
        for (const QString& name : {QStringLiteral("stand-in-0"), QStringLiteral("stand-in-1")}) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                if (db.isValid())
                    db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
    // A connection of the test's own on server A (0) or B (1).
    QSqlDatabase db(int server)
    {
        const QString name = QStringLiteral("stand-in-%1").arg(server);
        if (!QSqlDatabase::contains(name)) {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            d.setDatabaseName(paths[server]);
            d.open();
        }
        return QSqlDatabase::database(name);
    }
    QString paths[2];
    QStringList seen;

private:
    void create(int server, const QStringList& tables)
    {
        for (const QString& table : tables) {
            QSqlQuery q(db(server));
            if (!q.exec(QStringLiteral("CREATE TABLE %1 (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "\"车辆型号\" TEXT, %1 TEXT)")
                            .arg(kopr::db::QuoteIdent(table))))
                qFatal("stand-in: %s", qPrintable(q.lastError().text()));
        }
    }
};

// Closes every member before the environment goes.
struct FormsGuard {
    ~FormsGuard()
    {
        for (const auto& m : kopr::codetables::CodeTableMembers())
            CodeTableForm::Unload(QString::fromUtf8(m.form));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace codetabletest
