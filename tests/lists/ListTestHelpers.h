#pragma once
// Helpers shared by the lists' tests: filling the certificate tables, reaching a list's controls,
// reading its page and unloading every list between tests.
#include "CertificateLists.h"
#include "FCombo.h"
#include "QualityCertificateList.h"
#include "TestEnvironment.h"
#include "frmMain.h"
#include "frmRegister04gl08.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace kopr::test {

template <typename T>
T* child(QWidget* form, const char* name)
{
    return form ? form->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

// Adds rows 1..count to table: 车型系列名称代号 "M" + i % 3, 车辆识别号 "VIN" + i,
// 发动机编号 "E" + i, Brevik编号 "B" + i, SD "0" (Tavel公告参数 has no SD).
inline bool fillRows(TestEnvironment& env, const QString& table, int count)
{
    if (count == 0)
        return true;
    const bool hasSd = table != QStringLiteral("Tavel公告参数");
    const bool ok = env.db().exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO \"%1\" (\"ID\", \"车型系列名称代号\", \"车辆识别号\", \"发动机编号\", "
                       "\"Brevik编号\"%2) SELECT i, 'M' || (i % 3), 'VIN' || i, 'E' || i, 'B' || i%3 FROM n")
            .arg(table, hasSd ? QStringLiteral(", \"SD\"") : QString(),
                 hasSd ? QStringLiteral(", '0'") : QString()),
        {count});
    if (!ok)
        qWarning("fillRows: %s", qPrintable(env.db().lastError()));
    return ok;
}

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void unloadAllLists()
{
    frmMerch整车输入::Unload();
    frmMerch::Unload();
    frmMerch作废::Unload();
    frmMerchEEE::Unload();
    frmRegister04gl08::Unload();
    flushDeletes();
}

inline QTreeWidget* list1(QWidget* form)
{
    return child<QTreeWidget>(form, "List1");
}

// The view named List1 in either mode: the page's list view, or the keyed view of "[全部]".
inline QAbstractItemView* shownList(QWidget* form)
{
    return child<QAbstractItemView>(form, "List1");
}

// The item texts (IDs) of the page, top to bottom (under "[全部]" every row's).
inline QStringList pageIds(QWidget* form)
{
    QStringList ids;
    const QAbstractItemModel* model = shownList(form)->model();
    for (int i = 0; i < model->rowCount(); ++i)
        ids << model->index(i, 0).data().toString();
    return ids;
}

inline QStringList comboEntries(QWidget* form)
{
    QStringList entries;
    auto* combo = child<FCombo>(form, "cboPage");
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// Enabled states of cmdFirst, cmdPre, cmdNext, cmdLast as "1" / "0".
inline QString pagingButtons(QWidget* form)
{
    QString states;
    for (const char* name : {"cmdFirst", "cmdPre", "cmdNext", "cmdLast"})
        states += child<QAbstractButton>(form, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return states;
}

inline QString statusText()
{
    return frmMain::Instance()->LBSB(2)->text();
}

inline void click(QWidget* form, const char* name)
{
    auto* button = child<QAbstractButton>(form, name);
    QVERIFY2(button, name);
    button->click();
}

// Selects the row with this ID (as a user's click does).
inline void selectRow(QWidget* form, const QString& id)
{
    QTreeWidget* list = list1(form);
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == id) {
            list->setCurrentItem(list->topLevelItem(i));
            list->topLevelItem(i)->setSelected(true);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row ") + id));
}

// The rows as the list view orders them after a click on header `click`: a second click on the
// same column turns the order, and the sort is stable, by the texts' QString order, over the
// order shown. `column` and `order` carry the view's sort from click to click.
inline void sortAsTheViewDoes(QList<QStringList>& rows, int click, int& column, Qt::SortOrder& order)
{
    order = click == column && order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    column = click;
    std::stable_sort(rows.begin(), rows.end(), [column, order](const QStringList& a, const QStringList& b) {
        return order == Qt::AscendingOrder ? a.at(column) < b.at(column) : b.at(column) < a.at(column);
    });
}

}  // namespace kopr::test
