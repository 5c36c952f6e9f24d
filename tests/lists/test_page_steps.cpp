// Page steps follow the rows: after rows are added, voided or deleted, by this program (on any of
// its connections) or by another program on the same file, the next page choice or paging button
// shows exactly the page a fresh query gives, with the status count and the page combo of the
// rows as they stand, in every list that reads its pages through the page reader.
//
// "Another program" is this test program started again (--other-program file statement...): a
// process of its own that commits its statements on the file and ends.
#include "ChassisCertificateForm.h"
#include "FormRegistry.h"
#include "ImportedCertificateList.h"
#include "ListForms.h"
#include "ListTestHelpers.h"
#include "OutsideCertificateList.h"
#include "OutsideServer.h"
#include "VoidedChassisList.h"
#include "frmTavel公告参数AB.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSet>

#include <cstring>

using namespace kopr::test;
using kopr::MsgResult;

namespace {

const char* const kOtherProgram = "--other-program";

// The other program: runs each statement on the file in turn; 0 when all were committed.
int runAsOtherProgram(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // Opened by its path as it is: open() would take a KOPR.mdb for this program folder's one.
    const QString file = QString::fromLocal8Bit(argv[2]);
    kopr::db::Connection connection;
    if (!QFileInfo(file).isFile() || !connection.openOrCreate(file))
        return 2;
    for (int i = 3; i < argc; ++i) {
        if (!connection.exec(QString::fromUtf8(argv[i]))) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(connection.lastError()));
            return 1;
        }
    }
    return 0;
}

bool inOtherProgram(const QString& file, const QStringList& statements)
{
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromUtf8(kOtherProgram), file} + statements);
    return other.waitForFinished(60000) && other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
}

// VC_VEHICLE081 of the outside catalog with the columns its list reads.
const char* const kOutsideTable =
    "CREATE TABLE \"VC_VEHICLE081\" (\"ID\" INTEGER PRIMARY KEY, \"ZCHGZBH\" TEXT, \"WZHGZBH\" TEXT, "
    "\"DPHGZBH\" TEXT, \"FZRQ\" TEXT, \"CLZZQYMC\" TEXT, \"CLLX\" TEXT, \"CLXH\" TEXT, \"FDJXH\" TEXT, "
    "\"CLSBDH\" TEXT, \"FDJH\" TEXT)";

// A list on the page reader: its form, the table it shows and its rows a page.
struct ListKind {
    const char* form;
    const char* table;
    int perPage;
    bool outside;          // the table is the outside catalog's (its SQLite stand-in)
    const char* voidColumn;  // a list of voided rows: the void step adds a row naming this column
};

const ListKind kLists[] = {
    {"frmMerch整车输入", "Tavel公告参数", 100, false, nullptr},
    {"frmMerch", "Tavel公告参数B", 50, false, nullptr},
    {"frmMerch作废", "作废证", 50, false, "车辆识别号"},
    {"frmMerchCCC", "作废一致性证书特商", 50, false, "车辆型号名称代号"},
    {"frmMerch导入数据管理", "imputedAAA", 50, false, nullptr},
    {"修改打印证A", "VC_VEHICLE081", 50, true, nullptr},
};

const ListKind* listKind(const QString& form)
{
    for (const ListKind& kind : kLists)
        if (QString::fromUtf8(kind.form) == form)
            return &kind;
    return nullptr;
}

enum class Change { Insert, Delete, Void };
enum class Writer { ProgramConnection, ListConnection, OtherProgram };
enum class Step { Next, Last };

// The program folder with the list's table filled with rows 1..rows, and the file that holds it.
class Rows {
public:
    Rows(const ListKind& kind, int rows) : kind_(kind)
    {
        if (kind.outside) {
            file_ = env_.path(QStringLiteral("kopr-outside.db"));
            outside_.openOrCreate(file_);
            outside_.exec(QString::fromUtf8(kOutsideTable));
            kopr::outside::SetCatalogFileForTests(QStringLiteral("KOPR"), file_);
        } else {
            file_ = kopr::db::KoprPath();
        }
        ok_ = fileDb().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                           "INSERT INTO %1 (\"ID\") SELECT i FROM n")
                                .arg(table()),
                            {rows});
    }
    ~Rows() { kopr::outside::ClearCatalogFilesForTests(); }
    bool ok() const { return ok_; }
    TestEnvironment& env() { return env_; }
    QString file() const { return file_; }
    QString table() const { return kopr::db::QuoteIdent(QString::fromUtf8(kind_.table)); }
    kopr::db::Connection& fileDb() { return kind_.outside ? outside_ : env_.db(); }
    // The fresh queries take only the rows where the (quoted) column holds this value.
    void onlyWhere(const QString& column, const QString& value)
    {
        where_ = QStringLiteral(" WHERE ") + column + QStringLiteral(" = ") + kopr::db::QuoteLiteral(value);
    }

    // The IDs of page `page` (from 1) as a fresh query on a connection of its own gives them.
    QStringList freshPage(qint64 page)
    {
        kopr::db::Connection fresh;
        QStringList ids;
        if (!fresh.open(file_))
            return {QStringLiteral("cannot open")};
        bool ok = false;
        QSqlQuery query = fresh.query(QStringLiteral("SELECT \"ID\" FROM %1%2 ORDER BY \"ID\" DESC LIMIT ? OFFSET ?").arg(table(), where_),
                                      {kind_.perPage, (page - 1) * kind_.perPage}, &ok);
        while (ok && query.next())
            ids << query.value(0).toString();
        return ids;
    }
    qint64 freshCount()
    {
        kopr::db::Connection fresh;
        return fresh.open(file_) ? fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table(), where_)).toLongLong() : -1;
    }
    qint64 freshPages()
    {
        const qint64 count = freshCount();
        return (count + kind_.perPage - 1) / kind_.perPage;
    }

private:
    const ListKind& kind_;
    TestEnvironment env_;
    kopr::db::Connection outside_;
    QString file_;
    QString where_;
    bool ok_ = false;
};

// Runs the statements as the writer: on a connection of this program's own (as its editors and
// record dialogs write), on the connection the list reads through, or in another program.
bool write(Rows& rows, const ListKind& kind, Writer writer, const QStringList& statements)
{
    if (writer == Writer::OtherProgram)
        return inOtherProgram(rows.file(), statements);
    kopr::db::Connection own;
    kopr::db::Connection* connection = &own;
    if (writer == Writer::ListConnection) {
        QString error;
        connection = QString::fromUtf8(kind.form) == QStringLiteral("frmMerch导入数据管理")
                         ? &GlobalConnection()
                         : ListReadingConnection(&error);
    } else if (!own.open(rows.file())) {
        return false;
    }
    for (const QString& statement : statements)
        if (!connection || !connection->exec(statement))
            return false;
    return true;
}

frmMerchList* showList(const QString& form)
{
    return qobject_cast<frmMerchList*>(kopr::ShowForm(form));
}

void unloadAll()
{
    frmMerch导入数据管理::Unload();
    导入数据管理::Unload();
    frmMerchCCC::Unload();
    作废一至性证书::Unload();
    修改打印证A::Unload();
    kopr::chassis::ChassisCertificateForm::Unload();
    frmTavel公告参数AB::Unload();
    unloadAllLists();
}

QStringList pageEntries(qint64 pages)
{
    QStringList entries{QStringLiteral("[全部]")};
    for (qint64 p = 1; p <= pages; ++p)
        entries << QString::number(p);
    return entries;
}

QString status(qint64 total, qint64 shown)
{
    return QStringLiteral("共 %1 条商品记录, 当前页 %2 条.").arg(total).arg(shown);
}

// The page shown, the status text and the page combo are those of a fresh query.
bool showsFreshPage(frmMerchList* list, Rows& rows, qint64 page, QString* why)
{
    const QStringList ids = pageIds(list);
    const QStringList fresh = rows.freshPage(page);
    const qint64 total = rows.freshCount();
    const int entry = child<FCombo>(list, "cboPage")->currentIndex();
    if (ids != fresh)
        *why = QStringLiteral("page %1 shows %2, a fresh query %3").arg(page).arg(ids.join(u','), fresh.join(u','));
    else if (statusText() != status(total, fresh.size()))
        *why = QStringLiteral("status %1 for %2 rows").arg(statusText()).arg(total);
    else if (comboEntries(list) != pageEntries(rows.freshPages()))
        *why = QStringLiteral("combo %1").arg(comboEntries(list).join(u','));
    else if (entry != page)
        *why = QStringLiteral("combo on entry %1, page %2 shown").arg(entry).arg(page);
    else
        return true;
    return false;
}

}  // namespace

class PageStepsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterListForms(); }
    void cleanup() { unloadAll(); }

    void stepsAfterAChange_data();
    void stepsAfterAChange();
    void deletedFirstRowOnTheIssuedList();
    void voidedChassisVoidAndDelete();
    void importedDialogDelete();
    void issuedEditorVoid();
    void manyRowsChangedByAnotherProgram();
    void lastPageGoneOrAdded_data();
    void lastPageGoneOrAdded();
    void searchedListsFollowTheRows_data();
    void searchedListsFollowTheRows();
};

// Each list × insert, delete or void × who writes × the next page (read from the newest row) or
// the last one (read from the oldest): the page reached, then every page in turn, equals a fresh
// query; together the pages hold every row once.
void PageStepsTest::stepsAfterAChange_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("writer");
    QTest::addColumn<int>("step");
    const struct {
        Change change;
        const char* name;
    } changes[] = {{Change::Insert, "insert"}, {Change::Delete, "delete"}, {Change::Void, "void"}};
    const struct {
        Writer writer;
        const char* name;
    } writers[] = {{Writer::ProgramConnection, "this program"},
                   {Writer::ListConnection, "the list's connection"},
                   {Writer::OtherProgram, "another program"}};
    for (const ListKind& kind : kLists) {
        for (const auto& change : changes) {
            if (change.change == Change::Void && !kind.voidColumn)
                continue;  // voiding adds rows to the voided lists only
            for (const auto& writer : writers) {
                // The outside list opens a connection of its own for each page.
                if (writer.writer == Writer::ListConnection && kind.outside)
                    continue;
                for (Step step : {Step::Next, Step::Last})
                    QTest::addRow("%s, %s by %s, %s", kind.form, change.name, writer.name,
                                  step == Step::Next ? "next page" : "last page")
                        << QString::fromUtf8(kind.form) << int(change.change) << int(writer.writer) << int(step);
            }
        }
    }
}

void PageStepsTest::stepsAfterAChange()
{
    QFETCH(QString, form);
    QFETCH(int, change);
    QFETCH(int, writer);
    QFETCH(int, step);
    const ListKind& kind = *listKind(form);
    // Three pages and one row: page 2 is read from the newest row, pages 3 and 4 from the oldest.
    const int count = 3 * kind.perPage + 1;
    Rows rows(kind, count);
    QVERIFY(rows.ok());
    frmMerchList* list = showList(form);
    QVERIFY(list);
    QCOMPARE(statusText(), status(count, kind.perPage));

    QStringList statements;
    switch (Change(change)) {
    case Change::Insert:
        statements << QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(rows.table())
                   << QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(rows.table());
        break;
    case Change::Delete:
        // The oldest row, one of the first page and one of the second.
        statements << QStringLiteral("DELETE FROM %1 WHERE \"ID\" IN (1, %2, %3)")
                          .arg(rows.table())
                          .arg(count - 3)
                          .arg(count - kind.perPage - 5);
        break;
    case Change::Void:
        statements << QStringLiteral("INSERT INTO %1 (%2) VALUES ('作废')")
                          .arg(rows.table(), kopr::db::QuoteIdent(QString::fromUtf8(kind.voidColumn)));
        break;
    }
    QVERIFY(write(rows, kind, Writer(writer), statements));

    click(list, Step(step) == Step::Next ? "cmdNext" : "cmdLast");
    const qint64 pages = rows.freshPages();
    QString why;
    QVERIFY2(showsFreshPage(list, rows, Step(step) == Step::Next ? 2 : pages, &why), qPrintable(why));
    QStringList every;
    for (qint64 page = 1; page <= pages; ++page) {
        list->ChoosePage(int(page));
        QVERIFY2(showsFreshPage(list, rows, page, &why), qPrintable(why));
        every << pageIds(list);
    }
    QCOMPARE(qint64(every.size()), rows.freshCount());
    QCOMPARE(qint64(QSet<QString>(every.begin(), every.end()).size()), rows.freshCount());
}

// 整车修改打印 with 101 rows, another connection deletes ID 1: "下一页" shows 51..2 and the list
// has two pages of 100 rows; "尾页" stays on that last page.
void PageStepsTest::deletedFirstRowOnTheIssuedList()
{
    Rows rows(*listKind(QStringLiteral("frmMerch")), 101);
    QVERIFY(rows.ok());
    frmMerchList* list = showList(QStringLiteral("frmMerch"));
    QVERIFY(list);
    QCOMPARE(comboEntries(list), pageEntries(3));
    KOPR_EXEC(rows.env(), QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" = 1"));
    click(list, "cmdNext");
    QCOMPARE(pageIds(list).first(), QStringLiteral("51"));
    QCOMPARE(pageIds(list).last(), QStringLiteral("2"));
    QCOMPARE(statusText(), status(100, 50));
    QCOMPARE(comboEntries(list), pageEntries(2));
    QCOMPARE(pagingButtons(list), QStringLiteral("1100"));
    QString why;
    QVERIFY2(showsFreshPage(list, rows, 2, &why), qPrintable(why));
    list->ChoosePage(2);
    QVERIFY2(showsFreshPage(list, rows, 2, &why), qPrintable(why));
}

// frmMerchCCC with 101 rows: the chassis form's "转移作废" adds row 102, and every page shows its
// fresh rows (no row left out); 作废一至性证书 then deletes ID 48, and page 2 shows 52..2 without
// it, with ID 1 alone on page 3.
void PageStepsTest::voidedChassisVoidAndDelete()
{
    Rows rows(*listKind(QStringLiteral("frmMerchCCC")), 101);
    QVERIFY(rows.ok());
    QVERIFY(showList(QStringLiteral("frmMerchCCC")));
    frmMerchCCC* list = frmMerchCCC::Existing();
    kopr::chassis::ChassisCertificateForm* chassis = kopr::chassis::ChassisCertificateForm::Instance();
    chassis->setText(QStringLiteral("txtFields(2)"), QStringLiteral("KR-V"));
    rows.env().messages.answer(MsgResult::Ok);
    chassis->XPButton2_Click();
    QCOMPARE(rows.freshCount(), qint64(102));
    QString why;
    for (int page : {2, 1, 2, 3}) {
        list->ChoosePage(page);
        QVERIFY2(showsFreshPage(list, rows, page, &why), qPrintable(why));
    }
    QCOMPARE(pageIds(list), QStringList({"2", "1"}));

    作废一至性证书* editor = list->FillEditor(QStringLiteral("48"));
    QVERIFY(editor);
    rows.env().messages.answer(MsgResult::Yes);
    rows.env().messages.answer(MsgResult::Ok);
    click(editor, "XPButton5");
    QCOMPARE(rows.freshCount(), qint64(101));
    click(list, "cmdPre");
    QVERIFY2(showsFreshPage(list, rows, 2, &why), qPrintable(why));
    QCOMPARE(pageIds(list).first(), QStringLiteral("52"));
    QCOMPARE(pageIds(list).last(), QStringLiteral("2"));
    QVERIFY(!pageIds(list).contains(QStringLiteral("48")));
    click(list, "cmdNext");
    QCOMPARE(pageIds(list), QStringList({"1"}));
    QVERIFY2(showsFreshPage(list, rows, 3, &why), qPrintable(why));
}

// 导入数据管理's record dialog deletes ID 97 from a list of 101 rows: page 2 keeps ID 1, the last
// page is gone.
void PageStepsTest::importedDialogDelete()
{
    Rows rows(*listKind(QStringLiteral("frmMerch导入数据管理")), 101);
    QVERIFY(rows.ok());
    frmMerchList* list = showList(QStringLiteral("frmMerch导入数据管理"));
    QVERIFY(list);
    导入数据管理* dialog = 导入数据管理::Show();
    dialog->Text(9)->setText(QStringLiteral("97"));
    rows.env().messages.answer(MsgResult::Yes);
    rows.env().messages.answer(MsgResult::Ok);
    click(dialog, "Command2");
    QCOMPARE(rows.env().messages.lastText(), QStringLiteral("记录删除成功！"));
    click(list, "cmdNext");
    QString why;
    QVERIFY2(showsFreshPage(list, rows, 2, &why), qPrintable(why));
    QCOMPARE(pageIds(list).last(), QStringLiteral("1"));
    QCOMPARE(comboEntries(list), pageEntries(2));
}

// frmMerch作废 with 101 rows: the issued certificate's editor voids its row ("作废证"), and the
// voided list's next steps show row 102 on page 1 and every row after it one place on.
void PageStepsTest::issuedEditorVoid()
{
    Rows rows(*listKind(QStringLiteral("frmMerch作废")), 101);
    QVERIFY(rows.ok());
    KOPR_EXEC(rows.env(), QStringLiteral("INSERT INTO \"Tavel公告参数B\" (\"ID\", \"车辆识别号\") VALUES (1, 'VIN-V')"));
    frmMerchList* list = showList(QStringLiteral("frmMerch作废"));
    QVERIFY(list);
    QString error;
    QVERIFY2(frmTavel公告参数AB::BindAndShow(1, &error), qPrintable(error));
    click(frmTavel公告参数AB::Existing(), "XPButton9");
    QCOMPARE(rows.freshCount(), qint64(102));
    click(list, "cmdLast");
    QString why;
    QVERIFY2(showsFreshPage(list, rows, 3, &why), qPrintable(why));
    QCOMPARE(pageIds(list), QStringList({"2", "1"}));
    click(list, "cmdFirst");
    QVERIFY2(showsFreshPage(list, rows, 1, &why), qPrintable(why));
    QCOMPARE(pageIds(list).first(), QStringLiteral("102"));
    frmTavel公告参数AB::Unload();
}

// frmMerch整车输入 with 100 000 rows on page 499: another program commits 5 inserts, and page 501
// shows 50005..49906; after it deletes 10 rows of pages 501 and 502 no two pages share a row.
void PageStepsTest::manyRowsChangedByAnotherProgram()
{
    Rows rows(*listKind(QStringLiteral("frmMerch整车输入")), 100000);
    QVERIFY(rows.ok());
    frmMerchList* list = showList(QStringLiteral("frmMerch整车输入"));
    QVERIFY(list);
    list->ChoosePage(499);
    QString why;
    QVERIFY2(showsFreshPage(list, rows, 499, &why), qPrintable(why));
    QStringList inserts;
    for (int i = 0; i < 5; ++i)
        inserts << QStringLiteral("INSERT INTO \"Tavel公告参数\" DEFAULT VALUES");
    QVERIFY(inOtherProgram(rows.file(), inserts));
    list->ChoosePage(501);
    QCOMPARE(pageIds(list).first(), QStringLiteral("50005"));
    QCOMPARE(pageIds(list).last(), QStringLiteral("49906"));
    QVERIFY2(showsFreshPage(list, rows, 501, &why), qPrintable(why));
    QVERIFY(inOtherProgram(rows.file(), {QStringLiteral("DELETE FROM \"Tavel公告参数\" WHERE \"ID\" BETWEEN 49900 AND 49909")}));
    click(list, "cmdNext");
    QVERIFY2(showsFreshPage(list, rows, 502, &why), qPrintable(why));
    const QStringList page502 = pageIds(list);
    click(list, "cmdPre");
    QVERIFY2(showsFreshPage(list, rows, 501, &why), qPrintable(why));
    for (const QString& id : pageIds(list))
        QVERIFY2(!page502.contains(id), qPrintable(id));
}

// A page that the rows no longer fill shows the last page there is; "尾页" shows the last page
// of the rows as they stand, also when rows were added.
void PageStepsTest::lastPageGoneOrAdded_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("page");  // the page then shown
    for (const char* form : {"frmMerch", "修改打印证A"}) {
        QTest::addRow("%s: last page emptied, 下一页", form)
            << QString::fromUtf8(form) << "cmdNext" << "DELETE FROM %1 WHERE \"ID\" <= 3" << 2;
        QTest::addRow("%s: 2 pages added, 尾页", form)
            << QString::fromUtf8(form) << "cmdLast"
            << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
               "INSERT INTO %1 (\"ID\") SELECT 1000 + i FROM n"
            << 5;
        QTest::addRow("%s: every row gone, 下一页", form)
            << QString::fromUtf8(form) << "cmdNext" << "DELETE FROM %1" << 1;
    }
}

void PageStepsTest::lastPageGoneOrAdded()
{
    QFETCH(QString, form);
    QFETCH(QString, button);
    QFETCH(QString, statement);
    QFETCH(int, page);
    const ListKind& kind = *listKind(form);
    Rows rows(kind, 2 * kind.perPage + 2);  // page 3 holds rows 1 and 2
    QVERIFY(rows.ok());
    frmMerchList* list = showList(form);
    QVERIFY(list);
    list->ChoosePage(2);
    QVERIFY(inOtherProgram(rows.file(), {statement.arg(rows.table())}));
    click(list, button.toUtf8().constData());
    QString why;
    if (rows.freshCount() == 0) {
        QVERIFY(pageIds(list).isEmpty());
        QCOMPARE(statusText(), status(0, 0));
        QCOMPARE(pagingButtons(list), QStringLiteral("0000"));
        return;
    }
    QVERIFY2(showsFreshPage(list, rows, page, &why), qPrintable(why));
    QCOMPARE(pagingButtons(list), page == rows.freshPages() ? QStringLiteral("1100") : QStringLiteral("1111"));
}

// A list showing the rows of a search: rows that come to meet it, or no longer do, show at the
// next page step as a fresh query of the search finds them.
void PageStepsTest::searchedListsFollowTheRows_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("box");  // the search box; FTextBox1: the field combo names the column
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("button");
    const char* searches[][3] = {{"frmMerch", "车型系列名称代号", "FTextBox1"},
                                 {"frmMerchCCC", "车辆型号名称代号", "txtCLXH"},
                                 {"frmMerch导入数据管理", "车辆型号", "车辆型号名称代号"},
                                 {"修改打印证A", "CLXH", "txtCLXH"}};
    for (const auto& search : searches) {
        for (Writer writer : {Writer::ProgramConnection, Writer::OtherProgram}) {
            for (const char* button : {"cmdNext", "cmdLast"})
                QTest::addRow("%s, %s by %s", search[0], button,
                              writer == Writer::OtherProgram ? "another program" : "this program")
                    << QString::fromUtf8(search[0]) << QString::fromUtf8(search[1]) << QString::fromUtf8(search[2])
                    << int(writer) << QString::fromUtf8(button);
        }
    }
}

void PageStepsTest::searchedListsFollowTheRows()
{
    QFETCH(QString, form);
    QFETCH(QString, column);
    QFETCH(QString, box);
    QFETCH(int, writer);
    QFETCH(QString, button);
    const ListKind& kind = *listKind(form);
    Rows rows(kind, 4 * kind.perPage + 2);  // the even IDs meet the search: three pages
    QVERIFY(rows.ok());
    const QString quoted = kopr::db::QuoteIdent(column);
    QVERIFY(rows.fileDb().exec(QStringLiteral("UPDATE %1 SET %2 = CASE \"ID\" % 2 WHEN 0 THEN 'XA1' ELSE 'XB1' END")
                                   .arg(rows.table(), quoted)));
    rows.onlyWhere(quoted, QStringLiteral("XA1"));
    frmMerchList* list = showList(form);
    QVERIFY(list);
    if (box == QStringLiteral("FTextBox1"))
        child<QComboBox>(list, "Combo1")->setEditText(column);
    child<QLineEdit>(list, box.toUtf8().constData())->setText(QStringLiteral("XA1"));
    click(list, "cmdFind");
    QString why;
    QVERIFY2(showsFreshPage(list, rows, 1, &why), qPrintable(why));
    // Two rows come to meet the search, the oldest one that met it goes, and a row outside it.
    QVERIFY(write(rows, kind, Writer(writer),
                  {QStringLiteral("INSERT INTO %1 (%2) VALUES ('XA1'), ('XA1')").arg(rows.table(), quoted),
                   QStringLiteral("DELETE FROM %1 WHERE \"ID\" IN (2, 201)").arg(rows.table())}));
    click(list, button.toUtf8().constData());
    const qint64 pages = rows.freshPages();
    QVERIFY2(showsFreshPage(list, rows, button == QStringLiteral("cmdNext") ? 2 : pages, &why), qPrintable(why));
    for (qint64 page = 1; page <= pages; ++page) {
        list->ChoosePage(int(page));
        QVERIFY2(showsFreshPage(list, rows, page, &why), qPrintable(why));
    }
}

// Started as the other program, the test runs its statements and ends; otherwise the tests run.
QTEST_MAIN_WRAPPER(PageStepsTest,
                   if (argc >= 3 && std::strcmp(argv[1], kOtherProgram) == 0) return runAsOtherProgram(argc, argv);
                   QTEST_MAIN_SETUP())
#include "test_page_steps.moc"
