#include "VoidedChassisList.h"

#include "AllRowsModel.h"
#include "ControlFactory.h"
#include "Database.h"
#include "Look.h"
#include "PageReader.h"
#include "Services.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTreeWidgetItem>

namespace kopr::voided {
namespace {

// Item text, then sub-items 1..7.
const char* const kShownColumns[] = {"ID",     "车辆型号名称代号", "条形码",   "Brevik编号",
                                     "合格证编号", "车辆制造企业名称", "产品名称", "车辆类别"};

// The list names columns in quoted form, which SQLite would read as text when the column is
// missing: every named column is checked against the table first.
bool hasListColumns(db::Connection& connection, QString* error)
{
    const QStringList present = connection.columns(kTable);
    if (present.isEmpty())
        return true;  // no such table: the statement itself says so
    QStringList needed;
    for (const char* column : kShownColumns)
        needed << QString::fromUtf8(column);
    return db::HasEveryColumn(present, kTable, needed, error);
}

}  // namespace

QString SearchTerms(const QString& number, const QString& model)
{
    QString terms;
    if (!number.isEmpty())
        terms += db::EqualCondition(QStringLiteral("\"合格证编号\""), number) + QStringLiteral(" and ");
    if (!model.isEmpty())
        terms += db::ContainsCondition(QStringLiteral("\"车辆型号名称代号\""), model) +
                 QStringLiteral(" and ");
    return terms;
}

QString AllRowsTerm()
{
    return QStringLiteral("\"作废一致性证书特商\".\"ID\" = \"作废一致性证书特商\".\"ID\"");
}

}  // namespace kopr::voided

namespace {

kopr::ListDesign voidedDesign()
{
    kopr::ListDesign d;
    d.name = QStringLiteral("frmMerchCCC");
    d.caption = QStringLiteral("作废一致性证书管理");
    d.title = QStringLiteral("作废一致性证书管理状况");
    d.rowsPerPage = 50;
    kopr::UsePanelSearchLayout(d);
    // The headers name the values beneath them.
    d.columns = {{QStringLiteral("ID"), 61},          {QStringLiteral("车辆型号名称代号"), 130},
                 {QStringLiteral("条形码"), 110},      {QStringLiteral("Brevik编号"), 110},
                 {QStringLiteral("合格证编号"), 110},  {QStringLiteral("车辆制造企业名称"), 130},
                 {QStringLiteral("产品名称"), 100},    {QStringLiteral("车辆类别"), 80}};
    d.minimise = QRect(2280, 660, 975, 345);
    d.titleClose = QRect(11760, 720, 210, 195);
    d.panelInputs = {kopr::PanelSearchBox("txtZCHGZBH", "合格证编码:", 0),
                     kopr::PanelSearchBox("txtCLXH", "车型:", 1)};
    d.find = QRect(720, 1560, 1095, 345);
    d.emptySearchMessage = QStringLiteral("请指定条件!");
    return d;
}

}  // namespace

frmMerchCCC::frmMerchCCC() : frmMerchList(voidedDesign())
{
    // The model code of the row last opened; the editor's lists are read for it.
    modelBox_ = new QLineEdit(this);
    modelBox_->setObjectName(QStringLiteral("Text1"));
    modelBox_->setGeometry(kopr::TwipRect(7320, 720, 1095, 270));
}

QString frmMerchCCC::Condition() const
{
    return QStringLiteral("Where ") + terms_ + kopr::voided::AllRowsTerm();
}

QString frmMerchCCC::ModelCode() const
{
    return modelBox_->text();
}

void frmMerchCCC::panelInputsTrimmed()
{
    terms_ = kopr::voided::SearchTerms(static_cast<FTextBox*>(panelInputs_.value(0))->Text(),
                                       static_cast<FTextBox*>(panelInputs_.value(1))->Text());
}

bool frmMerchCCC::fetchPage(qint64, qint64 pageSize, kopr::ListPage* page, QString* error)
{
    kopr::db::Connection* connection = listConnection(error);
    if (!connection)
        return false;
    if (!kopr::voided::hasListColumns(*connection, error))
        return false;
    const kopr::PageSource source = listSource();
    const kopr::PageStatement run = kopr::StatementsOn(*connection);
    page->anchors->owner = connection->database().connectionName();
    return kopr::ReadCountedPage(run, source, &page->total, &page->pageIndex, pageSize,
                                 &page->rows, error, page->anchors);
}

bool frmMerchCCC::keyedRows(kopr::KeyedRows* rows, QString* error)
{
    kopr::db::Connection* connection = listConnection(error);
    if (!connection || !kopr::voided::hasListColumns(*connection, error))
        return false;
    const kopr::PageSource source = listSource();
    *rows = kopr::KoprKeyedRows(source, int(source.columns.size()), {});
    return true;
}

kopr::PageSource frmMerchCCC::listSource() const
{
    kopr::PageSource source;
    source.table = kopr::voided::kTable;
    for (const char* column : kopr::voided::kShownColumns)
        source.columns << QString::fromUtf8(column);
    // Without a term the condition is met by every row: left out, the count reads the ID index.
    if (!terms_.isEmpty())
        source.condition = Condition();
    return source;
}

作废一至性证书* frmMerchCCC::FillEditor(const QString& idText, bool report)
{
    auto fail = [report](const QString& text, kopr::MsgIcon icon) -> 作废一至性证书* {
        if (report)
            kopr::MsgBox(text, icon);
        return nullptr;
    };
    bool isNumber = false;
    const qint64 id = idText.toLongLong(&isNumber);
    QString error;
    kopr::db::ConnectionPtr connection = kopr::db::OpenKopr(&error);
    if (!connection)
        return fail(error, kopr::MsgIcon::Critical);
    bool ok = false;
    QSqlQuery query = connection->query(QStringLiteral("SELECT * FROM ") +
                                            kopr::db::QuoteIdent(kopr::voided::kTable) +
                                            QStringLiteral(" WHERE \"ID\" = ?"),
                                        {id}, &ok);
    if (!ok)
        return fail(connection->lastError(), kopr::MsgIcon::Critical);
    if (!isNumber || !query.next())
        return fail(QStringLiteral("ID [%1] 没有找到！").arg(idText), kopr::MsgIcon::Information);
    // The row, values and all; the statement ends before any box or the editor's own reads (left
    // open it would keep the other program from committing).
    const QSqlRecord record = query.record();
    query = QSqlQuery();
    connection.reset();
    // Every column the editor shows and saves must be there, before anything changes.
    const QList<kopr::voided::ColumnMapRow> fill = kopr::voided::FillMap();
    QStringList values;
    for (const kopr::voided::ColumnMapRow& row : fill) {
        const QString column = QString::fromUtf8(row.column);
        const int index = record.indexOf(column);
        if (index < 0)
            return fail(kopr::db::MissingColumnText(kopr::voided::kTable, column),
                        kopr::MsgIcon::Critical);
        values << kopr::db::Text(record.value(index));
    }
    modelBox_->setText(kopr::db::Text(record.value(QStringLiteral("车辆型号名称代号"))));
    // The editor loads now, for the model code just written; one left standing (opened by name,
    // say) reads its lists anew: another model's, or items another program added since.
    const bool standing = 作废一至性证书::Existing();
    作废一至性证书* editor = 作废一至性证书::Instance(&error);
    if (!editor || (standing && !editor->ReadLists(ModelCode(), &error)))
        return fail(error, kopr::MsgIcon::Critical);
    for (int i = 0; i < fill.size(); ++i)
        editor->SetValue(QString::fromUtf8(fill.at(i).control), values.at(i));
    return editor;
}

void frmMerchCCC::editRow(QTreeWidgetItem* item, bool fromButton)
{
    Q_UNUSED(fromButton);
    if (!item) {
        kopr::MsgBox(QStringLiteral("请先选择一条记录！"), kopr::MsgIcon::Information);
        return;
    }
    if (FillEditor(item->text(0)))
        作废一至性证书::ShowModal();
}

void frmMerchCCC::reopen()
{
    Unload();
    Show();
}

void frmMerchCCC::unload()
{
    Unload();
}
