#include "CertificateLists.h"

#include "AllRowsModel.h"
#include "Database.h"
#include "EditorFormBase.h"
#include "FTextBox.h"
#include "ListVariants.h"
#include "Look.h"
#include "PageReader.h"
#include "RecordBinder.h"
#include "Services.h"
#include "frmMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidgetItem>

namespace kopr {

QString EqualCondition(const QString& field, const QString& value)
{
    return QStringLiteral(" where ") + field + QLatin1Char('=') + db::QuoteLiteral(value);
}

}  // namespace kopr

namespace {

using kopr::ListColumn;

// Columns of the issued- and voided-certificate lists.
QList<ListColumn> certificateColumns()
{
    return {{QStringLiteral("ID"), 61},        {QStringLiteral("车型代号"), 151},
            {QStringLiteral("Brevik编号"), 150}, {QStringLiteral("车辆识别号"), 120},
            {QStringLiteral("发动机编号"), 91},  {QStringLiteral("车身颜色"), 100},
            {QStringLiteral("车辆制造企业名称"), 190}, {QStringLiteral("状态"), 90}};
}

const QStringList kCertificateSources = {
    QStringLiteral("车型系列名称代号"), QStringLiteral("Brevik编号"), QStringLiteral("车辆识别号"),
    QStringLiteral("发动机编号"),       QStringLiteral("车身颜色"),
    QStringLiteral("车辆制造企业名称")};

const QStringList kCertificateSearch = {QStringLiteral("车型系列名称代号"),
                                        QStringLiteral("车辆识别号"), QStringLiteral("发动机编号")};

// The template's layout, as designed on the issued-certificate list.
kopr::ListDesign templateDesign()
{
    kopr::ListDesign d;
    d.add = QRect(120, 660, 975, 345);
    d.edit = QRect(1200, 660, 975, 345);
    d.search = QRect(2400, 660, 975, 345);
    d.first = QRect(3480, 690, 300, 300);
    d.pre = QRect(3840, 690, 300, 300);
    d.page = QRect(4200, 690, 1215, 300);
    d.next = QRect(5520, 690, 300, 300);
    d.last = QRect(5880, 690, 300, 300);
    d.text1 = QRect(6360, 720, 1095, 270);
    d.text2 = QRect(7560, 720, 1095, 270);
    d.minimise = QRect(9600, 660, 975, 345);
    d.close = QRect(10680, 660, 855, 375);
    d.list = QRect(0, 1080, 0, 0);
    d.panel = QRect(5280, 1080, 2700, 6705);
    d.combo = QRect(480, 1080, 1875, 300);
    d.value = QRect(480, 2160, 1815, 300);
    d.find = QRect(720, 3480, 1095, 345);
    d.all = QRect(720, 4200, 1095, 375);
    return d;
}

kopr::ListDesign parameterDesign()
{
    kopr::ListDesign d = templateDesign();
    d.name = QStringLiteral("frmMerch整车输入");
    d.caption = QStringLiteral("一致性证书样整车输入");
    d.title = QStringLiteral("一致性证书整车输入");
    d.rowsPerPage = 100;
    d.size = QSize(12630, 8850);
    d.columns = {{QStringLiteral("ID"), 51},          {QStringLiteral("Brevik编号"), 160},
                 {QStringLiteral("车型系列名称代号"), 100}, {QStringLiteral("车辆型号名称代号"), 200},
                 {QStringLiteral("产品名称"), 100},     {QStringLiteral("车辆类别"), 100},
                 {QStringLiteral("车辆识别号"), 120},   {QStringLiteral("发动机编号"), 110}};
    d.add = QRect();
    d.edit = QRect(120, 480, 1215, 345);
    d.editCaption = QStringLiteral("添加(&A)");
    d.search = QRect(3480, 480, 975, 345);
    d.first = QRect(4560, 450, 300, 300);
    d.pre = QRect(4920, 450, 300, 300);
    d.page = QRect(5280, 450, 1215, 300);
    d.next = QRect(6600, 450, 300, 300);
    d.last = QRect(6960, 450, 300, 300);
    d.text1 = QRect(7440, 480, 975, 270);
    d.text2 = QRect(8520, 480, 975, 270);
    d.minimise = QRect(9600, 480, 1215, 375);
    d.minimiseName = QStringLiteral("XPButton1");
    d.close = QRect(10920, 480, 735, 375);
    d.closeName = QStringLiteral("XPButton2");
    d.list = QRect(0, 960, 0, 0);
    d.listBack = kopr::VbColor(0xFFF9F7);
    d.listFontSize = 11.25;
    d.panel = QRect(5760, 840, 2700, 6705);
    d.panelTitle = QStringLiteral("车辆型号名称代号配置搜索");
    d.fieldLabel = QStringLiteral("车辆型号名称代号");
    d.fieldLabelAt = QRect(720, 720, 0, 0);
    d.combo = QRect(480, 1200, 1875, 300);
    d.value = QRect(480, 2280, 1815, 300);
    d.find = QRect(840, 3600, 1095, 345);
    d.all = QRect(840, 4200, 1095, 375);
    d.allName = QStringLiteral("XPButton3");
    d.searchFields = {QStringLiteral("车型系列名称代号"), QStringLiteral("车辆型号名称代号"),
                      QStringLiteral("车辆识别号")};
    return d;
}

kopr::ListDesign issuedDesign()
{
    kopr::ListDesign d = templateDesign();
    d.name = QStringLiteral("frmMerch");
    d.caption = QStringLiteral("整车修改打印一致性证书管理");
    d.title = QStringLiteral("整车修改打印一致性证书管理状况");
    d.rowsPerPage = 50;
    d.columns = certificateColumns();
    d.useState = true;
    d.searchFields = kCertificateSearch;
    return d;
}

kopr::ListDesign voidedDesign()
{
    kopr::ListDesign d = templateDesign();
    d.name = QStringLiteral("frmMerch作废");
    d.caption = QStringLiteral("作废一致性证书管理");
    d.title = QStringLiteral("作废一致性证书管理状况");
    d.rowsPerPage = 50;
    d.columns = certificateColumns();
    d.useState = true;
    d.searchFields = kCertificateSearch;
    d.add = QRect(240, 660, 975, 345);
    d.edit = QRect(1320, 660, 975, 345);
    d.search = QRect(2520, 660, 975, 345);
    d.first = QRect(3600, 690, 300, 300);
    d.pre = QRect(3960, 690, 300, 300);
    d.page = QRect(4320, 690, 1215, 300);
    d.next = QRect(5640, 690, 300, 300);
    d.last = QRect(6000, 690, 300, 300);
    d.text1 = QRect(6480, 720, 1095, 270);
    d.text2 = QRect(7680, 720, 1095, 270);
    d.minimise = QRect(9240, 660, 975, 345);
    d.close = QRect(10320, 660, 855, 375);
    d.combo = QRect(480, 1080, 1875, 300);
    d.value = QRect(480, 2400, 1695, 300);
    d.find = QRect(720, 3600, 1095, 345);
    return d;
}

// The field as the list names it, when the typed text is one of its search fields (compared
// without regard to case, as the database compares names); empty otherwise.
QString listedField(const QStringList& fields, const QString& typed)
{
    for (const QString& field : fields)
        if (field.compare(typed, Qt::CaseInsensitive) == 0)
            return field;
    return QString();
}

// True for the conditions this list writes itself: none, or "where" + one of its search fields
// + "=" + a quoted literal (every inner quote doubled, no control character), blanks allowed
// around the parts. Anything else in the holder is never sent to the database. Read by hand,
// not by a pattern, so a condition as long as the holder keeps is read in full.
bool isListCondition(const QString& condition, const QStringList& fields)
{
    const QString text = condition.trimmed();
    if (text.isEmpty())
        return true;
    if (kopr::db::HasControlCharacter(text))
        return false;
    const QLatin1String where("where");
    if (!text.startsWith(where, Qt::CaseInsensitive) || text.size() <= where.size() ||
        !text.at(where.size()).isSpace())
        return false;
    const qsizetype equal = text.indexOf(QLatin1Char('='), where.size());
    if (equal < 0 || !fields.contains(text.mid(where.size(), equal - where.size()).trimmed()))
        return false;
    const QString literal = text.mid(equal + 1).trimmed();
    const QChar quote = QLatin1Char('\'');
    if (literal.size() < 2 || literal.front() != quote || literal.back() != quote)
        return false;
    for (qsizetype i = 1; i < literal.size() - 1; ++i) {
        if (literal.at(i) != quote)
            continue;
        if (literal.at(i + 1) != quote || i + 1 == literal.size() - 1)
            return false;  // a quote that ends the literal early
        ++i;
    }
    return true;
}

}  // namespace

frmMerchRecords::frmMerchRecords(const kopr::ListDesign& design, const kopr::RecordTable& table)
    : frmMerchList(design), table_(table)
{
}

QString frmMerchRecords::Holder() const
{
    return frmMain::Instance()->TextValue(table_.holder);
}

bool frmMerchRecords::listSource(kopr::PageSource* source, QString* error) const
{
    // The condition "全部" writes holds for every row; it is left out so the count and the page
    // can use the table's indexes. A whole-table list has no holder to read.
    QString condition = design_.wholeTable ? QString() : Holder();
    if (condition.trimmed().compare(table_.allCondition, Qt::CaseInsensitive) == 0)
        condition.clear();
    if (!isListCondition(condition, design_.searchFields)) {
        *error = QStringLiteral("无法识别的搜索条件：") + condition;
        return false;
    }
    source->table = table_.table;
    source->columns = QStringList{QStringLiteral("ID")} + table_.sources;
    if (design_.useState)
        source->columns << QStringLiteral("SD");
    source->condition = condition;
    return true;
}

bool frmMerchRecords::keyedRows(kopr::KeyedRows* rows, QString* error)
{
    kopr::PageSource source;
    if (!listSource(&source, error))
        return false;
    const bool useState = design_.useState;
    // The shown columns are the source's in order; SD, after them, is no column of the view.
    const int sortable = int(table_.sources.size()) + 1;
    *rows = kopr::KoprKeyedRows(source, sortable, [useState](kopr::ListPage* page) {
        if (useState)
            for (QStringList& row : page->rows)
                page->states << row.takeLast().trimmed().toInt();
    });
    return true;
}

bool frmMerchRecords::fetchPage(qint64, qint64 pageSize, kopr::ListPage* page, QString* error)
{
    kopr::db::Connection* connection = listConnection(error);
    if (!connection)
        return false;
    kopr::PageSource source;
    if (!listSource(&source, error))
        return false;
    const kopr::PageStatement run = kopr::StatementsOn(*connection);
    page->anchors->owner = connection->database().connectionName();
    if (!kopr::ReadCountedPage(run, source, &page->total, &page->pageIndex, pageSize, &page->rows,
                               error, page->anchors))
        return false;
    if (design_.useState) {
        for (QStringList& row : page->rows)
            page->states << row.takeLast().trimmed().toInt();
    }
    return true;
}

void frmMerchRecords::editRow(QTreeWidgetItem* item, bool fromButton)
{
    if (!item) {
        if (fromButton)
            kopr::MsgBox(QStringLiteral("请先选择一条记录！"), kopr::MsgIcon::Information);
        return;
    }
    bool isNumber = false;
    const qint64 id = item->text(0).toLongLong(&isNumber);
    QString error;
    kopr::db::ConnectionPtr connection = kopr::db::OpenKopr(&error);
    if (!connection) {
        kopr::MsgBox(error, kopr::MsgIcon::Critical);
        return;
    }
    bool ok = false;
    QSqlQuery query = connection->query(
        QStringLiteral("SELECT \"ID\", \"车型系列名称代号\" FROM %1 WHERE \"ID\" = ?")
            .arg(kopr::db::QuoteIdent(table_.table)),
        {id}, &ok);
    if (!ok) {
        kopr::MsgBox(connection->lastError(), kopr::MsgIcon::Critical);
        return;
    }
    if (!isNumber || !query.next()) {
        kopr::MsgBox(QStringLiteral("ID [%1] 没有找到！").arg(item->text(0)),
                     kopr::MsgIcon::Information);
        return;
    }
    text1_->setText(kopr::db::Text(query.value(0)));
    text2_->setText(kopr::db::Text(query.value(1)));
    query = QSqlQuery();
    connection.reset();

    const kopr::RecordBinder binder = kopr::FindRecordBinder(table_.editor);
    if (!binder)
        return;
    if (!binder(id, &error))
        kopr::MsgBox(error, kopr::MsgIcon::Critical);
}

void frmMerchRecords::searchStep()
{
    const QString typed = combo1_->currentText();
    const QString value = ftextBox1_->Text();
    if (typed.isEmpty() || value.isEmpty()) {
        kopr::MsgBox(QStringLiteral("搜索项不能为空！"));
        return;
    }
    const QString field = listedField(design_.searchFields, typed);
    if (field.isEmpty()) {
        kopr::MsgBox(QStringLiteral("搜索项 [%1] 没有找到！").arg(typed), kopr::MsgIcon::Information);
        return;
    }
    // A NUL would end the statement early, a line break or tab would hide in the one-line
    // holder.
    if (kopr::db::HasControlCharacter(value)) {
        kopr::MsgBox(kopr::ControlCharacterRefusal(), kopr::MsgIcon::Information);
        return;
    }
    const QString condition = kopr::EqualCondition(field, value);
    // The holder keeps the whole condition or none of it: a cut one would find nothing. (An
    // edition whose main window keeps no holders never searches through this step.)
    const QLineEdit* holder = frmMain::Instance()->Text(table_.holder);
    if (!holder)
        return;
    if (condition.size() > holder->maxLength()) {
        kopr::MsgBox(QStringLiteral("搜索内容太长！"), kopr::MsgIcon::Information);
        return;
    }
    // The list shows the new condition's rows as a new opening would; a condition that fails
    // is reported and not kept, so it never locks the list.
    const QString kept = Holder();
    frmMain::Instance()->SetTextValue(table_.holder, condition);
    if (!ReloadAsOpened())
        frmMain::Instance()->SetTextValue(table_.holder, kept);
}

void frmMerchRecords::allStep()
{
    frmMain::Instance()->SetTextValue(table_.holder, table_.allCondition);
    ReloadAsOpened();
}

frmMerch整车输入::frmMerch整车输入()
    : frmMerchRecords(kopr::VariantOf(QStringLiteral("frmMerch整车输入"), parameterDesign()),
                      {QStringLiteral("Tavel公告参数"), 4,
                       QStringLiteral("Where Tavel公告参数.Id = Tavel公告参数.Id"),
                       {QStringLiteral("Brevik编号"), QStringLiteral("车型系列名称代号"),
                        QStringLiteral("车辆型号名称代号"), QStringLiteral("产品名称"),
                        QStringLiteral("车辆类别"), QStringLiteral("车辆识别号"),
                        QStringLiteral("发动机编号")},
                       QStringLiteral("frmTavel公告参数")})
{
}

frmMerch整车输入::~frmMerch整车输入()
{
    // The editors' "刷新" reads the model of the row this list last opened; a closed list has none.
    kopr::editors::SetListSeriesCode(QString());
}

void frmMerch整车输入::reloadedAsOpened()
{
    // Shown anew, the list has opened no row yet.
    kopr::editors::SetListSeriesCode(QString());
}

void frmMerch整车输入::reopen()
{
    Unload();
    Show();
}

void frmMerch整车输入::unload()
{
    Unload();
}

frmMerch::frmMerch()
    : frmMerchRecords(kopr::VariantOf(QStringLiteral("frmMerch"), issuedDesign()),
                      {QStringLiteral("Tavel公告参数B"), 5,
                       QStringLiteral("Where Tavel公告参数B.Id = Tavel公告参数B.Id"),
                       kCertificateSources, QStringLiteral("frmTavel公告参数AB")})
{
}

void frmMerch::reopen()
{
    Unload();
    Show();
}

void frmMerch::unload()
{
    Unload();
}

frmMerch作废::frmMerch作废()
    : frmMerchRecords(kopr::VariantOf(QStringLiteral("frmMerch作废"), voidedDesign()),
                      {QStringLiteral("作废证"), 6, QStringLiteral("Where 作废证.Id = 作废证.Id"),
                       kCertificateSources, QStringLiteral("frmTavel公告参数作废证AB")})
{
}

void frmMerch作废::reopen()
{
    Unload();
    Show();
}

void frmMerch作废::unload()
{
    Unload();
}
