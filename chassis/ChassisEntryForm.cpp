/*
 * Implements the single chassis entry window and the steps its buttons run. Instance, Show and
 * Unload keep at most one form, held in g_instance. Construction builds the controls from the
 * design rows, adds fixed list items and connects the buttons. load then sets the dates and fills
 * the code lists from the database. Each step reads control text through the column maps of
 * ChassisEntryMaps, in map order, into parallel column and value lists, then inserts or updates
 * one row. Reads finish before any control changes, so a failed query leaves the form as it stood.
 */
#include "ChassisEntryForm.h"

#include "ChassisEntryDesign.h"
#include "ChassisEntryMaps.h"
#include "ChassisSteps.h"
#include "Database.h"
#include "EditorFormBase.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "RecordDelete.h"
#include "Services.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>

#include <string>
#include <utility>
#include <vector>

namespace kopr::chassis {
namespace {

// The one live form. Instance sets it, and Unload and the destructor clear it, so Existing returns
// null once the form is closed.
ChassisEntryForm* g_instance = nullptr;
// UTF-8; a plain standard string, so nothing of Qt outlives the application object.
std::string& vehicleModel()
{
    // A function-local static, built on the first call; it holds the model set before the form
    // loads, which ReadLists reads.
    static std::string model;
    return model;
}

// Table names the steps write to or read from; they are quoted with db::QuoteIdent or passed to
// InsertRow and UpdateRow.
const QString kRecordTable = QStringLiteral("Korlan特商底盘");
const QString kCertificateTable = QStringLiteral("一致性证书特商");
const QString kImportTable = QStringLiteral("合格证数据表A");

// Items the design gives some lists; their text still starts empty.
struct DesignItems {
    // Object name of the combo box, looked up in controls_; a name the form lacks is skipped.
    const char* list;
    QStringList items;
};

// Numbers(3) gives "1", "2", "3"; any last below 1 gives an empty list.
QStringList Numbers(int last)
{
    QStringList out;
    for (int i = 1; i <= last; ++i)
        out << QString::number(i);
    return out;
}

// Appends without choosing an item: a list that was empty keeps its text.
void AppendKeepingText(QComboBox* list, const QStringList& items)
{
    // Adding items to an empty QComboBox makes Qt select the first one, so the emptiness and text
    // are taken before the add.
    const bool wasEmpty = list->count() == 0;
    const QString text = list->currentText();
    list->addItems(items);
    // Undoes that automatic selection. Example: an empty list showing "" gets 1..6, Qt picks "1",
    // and this resets the index to -1 and puts "" back. A list that already had items is left as
    // addItems left it.
    if (wasEmpty && list->currentIndex() != -1) {
        list->setCurrentIndex(-1);
        list->setEditText(text);
    }
}

}  // namespace

ChassisEntryForm* ChassisEntryForm::Instance()
{
    // Only the first call creates and loads. Later calls return the same form, shown or hidden,
    // without reloading.
    if (!g_instance) {
        g_instance = new ChassisEntryForm;
        g_instance->load();
    }
    return g_instance;
}

ChassisEntryForm* ChassisEntryForm::Existing()
{
    return g_instance;
}

ChassisEntryForm* ChassisEntryForm::Show()
{
    ChassisEntryForm* form = Instance();
    // Where the window system puts it, kept on the screen; scrolling where the screen is smaller.
    if (!form->isVisible())
        FitToScreen(form, false);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void ChassisEntryForm::Unload()
{
    ChassisEntryForm* form = g_instance;
    if (!form)
        return;
    // Cleared before closing, so an Instance call made from here on creates a fresh form and
    // Existing returns null.
    g_instance = nullptr;
    // Freed once the event that asked for the unload (a click on 关闭) has been delivered.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->close();
    form->deleteLater();
}

void ChassisEntryForm::SetVehicleModel(const QString& model)
{
    vehicleModel() = model.toStdString();
}

QString ChassisEntryForm::VehicleModel()
{
    return QString::fromStdString(vehicleModel());
}

ChassisEntryForm::ChassisEntryForm()
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // Closing by the close box deletes the form, and the destructor then clears g_instance.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    connectButtons();
}

ChassisEntryForm::~ChassisEntryForm()
{
    // Guarded because Unload has already cleared g_instance, and a newer form may hold it by the
    // time this one is deleted.
    if (g_instance == this)
        g_instance = nullptr;
}

void ChassisEntryForm::build()
{
    setObjectName(QStringLiteral("底盘输入"));
    setWindowTitle(QStringLiteral("底盘一致性证书特商"));
    setFixedSize(Px(kEntryClientWidth), Px(kEntryClientHeight));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(215, 230, 255));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(SongTi(9));

    const std::vector<ControlRow>& rows = ChassisEntryDesign();
    // Controls are created from the design rows and looked up later by object name through
    // controls_.
    controls_ = forms::BuildForm(this, rows.data(), rows.size());
    for (const char* heading : {"Label37", "Label40"})
        if (QLabel* label = controls_.label(QString::fromUtf8(heading)))
            label->setFont(SongTi(12));
    // Limits txtLast to at most 8 characters.
    if (QLineEdit* last = controls_.lineEdit(QStringLiteral("txtLast")))
        last->setMaxLength(8);
    controls_.setText(QStringLiteral("Text3"), QStringLiteral("Text3"));
    controls_.setText(QStringLiteral("Text4"), QStringLiteral("Text4"));

    const QStringList yesNo = {QStringLiteral("是"), QStringLiteral("否")};
    // Fixed items the lists start with; Combo24 gets 1..6 and the yes/no lists get 是 and 否. The
    // codes read later by ReadLists go into other lists.
    const DesignItems designItems[] = {
        {"Combo24", Numbers(6)}, {"Combo17", Numbers(3)}, {"Combo18", Numbers(6)},
        {"Combo19", Numbers(5)}, {"Combo20", Numbers(6)}, {"Combo27", Numbers(5)},
        {"Combo28", Numbers(5)}, {"Combo29", Numbers(5)}, {"Combo30", Numbers(5)},
        {"Combo14", yesNo},      {"Combo15", yesNo},      {"Combo25", yesNo},
        {"Combo26", yesNo},
    };
    for (const DesignItems& d : designItems)
        if (QComboBox* list = controls_.combo(QString::fromUtf8(d.list)))
            AppendKeepingText(list, d.items);
}

void ChassisEntryForm::connectButtons()
{
    // A generic lambda, so each handler keeps its own type. A name that is missing or not a button
    // is silently left unconnected.
    const auto onClick = [this](const char* name, auto handler) {
        // clicked comes with every press (mouse, access key) and with a programmatic click().
        auto* button = qobject_cast<QAbstractButton*>(controls_.button(QString::fromUtf8(name)));
        if (button)
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick("XPButton1", [this] { IssueCertificate(); });
    onClick("XPButton2", [this] { AddRecord(); });
    onClick("XPButton3", [this] { UpdateRecord(); });
    onClick("XPButton4", [this] { DeleteRecord(); });
    onClick("XPButton12", [this] { ImportCertificate(); });
    // Unload rather than close, so the form is freed only after this click has been delivered.
    onClick("XPButton13", [] { Unload(); });
    // XPButton7 (制造装置说明), XPButton9 (主管签名) and XPButton16 (数据导入) do nothing: the
    // program has no maintenance form for those two tables.
    for (const SideButton& side : SideButtons()) {
        const QString form = QString::fromUtf8(side.form);
        // The form name is captured by value, because side is a reference into the table that is
        // valid only during the loop.
        if (side.modal)
            onClick(side.button, [form] { ShowFormModal(form); });
        else
            onClick(side.button, [form] { ShowForm(form); });
    }
    if (QComboBox* ratios = controls_.combo(QStringLiteral("Combo13")))
        connect(ratios, &QComboBox::activated, this, [this](int) { PickGearRatio(); });
}

void ChassisEntryForm::load()
{
    const QDate today = QDate::currentDate();
    for (const char* name : {"DTPicker1", "DTPicker2", "DTPicker3"})
        if (QDateEdit* picker = controls_.picker(QString::fromUtf8(name)))
            picker->setDate(today);
    // Copies whatever combo12 shows before ReadLists refills the lists.
    controls_.setText(QStringLiteral("txtFirt"), controls_.text(QStringLiteral("combo12")));
    controls_.setText(QStringLiteral("txtLast"), QString());
    controls_.setText(QStringLiteral("txtResult"), QString());

    ReadLists();
}

void ChassisEntryForm::ReadLists()
{
    // fail returns void, so `return fail(...)` both marks and reports the failure and then leaves
    // ReadLists.
    const auto fail = [this](const QString& error) {
        SetLoadFailed(this, true);
        editors::ReportFailure(error);
    };
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection)
        return fail(error);
    // Every list is read before any changes: a read that fails leaves the form as it was.
    const QString model = VehicleModel();
    std::vector<std::pair<QComboBox*, QStringList>> read;
    for (const LoadedList& source : LoadedLists()) {
        // Lists marked byModel are read only for a known vehicle model.
        if (source.byModel && model.isEmpty())
            continue;  // no caller gave a model: the list stays empty
        const QString column = QString::fromUtf8(source.column);
        // Column and table names are quoted as identifiers, and the model is bound as a parameter
        // rather than spliced into the SQL.
        QString sql = QStringLiteral("SELECT %1 FROM %2")
                          .arg(db::QuoteIdent(column), db::QuoteIdent(QString::fromUtf8(source.table)));
        QVariantList values;
        if (source.byModel) {
            sql += QStringLiteral(" WHERE \"车辆型号\" = ?");
            values << model;
        }
        // Ordering by rowid keeps the items in the order the rows were stored.
        sql += QStringLiteral(" ORDER BY rowid");
        bool ok = false;
        QSqlQuery rows = connection->query(sql, values, &ok);
        if (!ok)
            return fail(connection->lastError());
        QStringList items;
        while (rows.next())
            items << db::Text(rows.value(0));
        // A list named in LoadedLists but absent from the form is queried and then dropped.
        if (QComboBox* list = controls_.combo(QString::fromUtf8(source.list)))
            read.emplace_back(list, items);
    }
    // In place of what the lists hold, so items a code table appended meanwhile are not doubled.
    for (const auto& [list, items] : read)
        forms::SetItemsKeepingText(list, items);
    // The mark is cleared only after every list has been replaced.
    SetLoadFailed(this, false);
}

bool ChassisEntryForm::AppendToList(const QString& list, const QStringList& items)
{
    QComboBox* combo = controls_.combo(list);
    if (!combo)
        return false;
    AppendKeepingText(combo, items);
    return true;
}

void ChassisEntryForm::PickGearRatio()
{
    // The picked text is the key of the ratio set in 速比.
    const QString picked = controls_.text(QStringLiteral("Combo13"));
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection) {
        editors::ReportFailure(error);
        return;
    }
    bool ok = false;
    // If several sets share a name, the one with the lowest ID is used.
    QSqlQuery row = connection->query(
        QStringLiteral("SELECT \"速比1\", \"速比2\", \"速比3\", \"速比4\", \"速比5\" FROM \"速比\" "
                       "WHERE \"速比\" = ? ORDER BY \"ID\" LIMIT 1"),
        {picked}, &ok);
    if (!ok) {
        editors::ReportFailure(connection->lastError());
        return;
    }
    if (!row.next())
        return;  // the set is gone: the boxes stay as they are
    // Five columns go to five boxes: i = 0 writes 速比1 into txtFields(98), and i = 4 writes 速比5
    // into txtFields(102).
    for (int i = 0; i < 5; ++i)
        controls_.setText(QStringLiteral("txtFields(%1)").arg(98 + i), db::Text(row.value(i)));
}

void ChassisEntryForm::IssueCertificate()
{
    QString number;
    // The six boxes are joined in order with no separator; an empty box adds nothing.
    for (const char* box : CertificateNumberBoxes())
        number += controls_.text(QString::fromUtf8(box));
    // The number is shown before the confirmation, so a cancel still shows it but inserts nothing.
    MsgBox(number, MsgIcon::None, MsgButtons::Ok, QStringLiteral("提示Brevik编号已经生成！"));
    if (!Confirm(QStringLiteral("Korlan汽车公司工业工程公司一致性证书特商表")))
        return;

    // The date is year-month-day, zero-padded, and goes into the columns of kind Today.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList columns;
    QVariantList values;
    for (const EntryColumn& c : IssueColumns()) {
        columns << QString::fromUtf8(c.column);
        const QString text = controls_.text(QString::fromUtf8(c.control));
        switch (c.value) {
        case EntryValue::Trimmed: values << TrimBlanks(text); break;
        case EntryValue::AsTyped: values << text; break;
        case EntryValue::CertificateNumber: values << number; break;
        // An empty string that is not null, unlike a default QString().
        case EntryValue::EmptyText: values << QString(QLatin1String("")); break;
        case EntryValue::Today: values << today; break;
        case EntryValue::ChassisKind: values << QStringLiteral("底盘"); break;
        }
    }
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    // When the open fails, the error comes from OpenKopr; when the insert fails, it comes from
    // InsertRow.
    if (!connection || !InsertRow(*connection, kCertificateTable, columns, values, &error)) {
        editors::ReportFailure(error);
        return;
    }
    MsgBox(QStringLiteral("Korlan汽车公司工业工程公司增加一致性证书特商底盘表成功"));
}

void ChassisEntryForm::AddRecord()
{
    if (!Confirm(QStringLiteral("底盘维护一致性证书特商表")))
        return;
    QStringList columns;
    QVariantList values;
    for (const EntryColumn& c : RecordAddColumns()) {
        columns << QString::fromUtf8(c.column);
        // The addition trims every control's text; rows without a control store an empty string.
        values << (c.value == EntryValue::EmptyText
                       ? QString(QLatin1String(""))
                       : TrimBlanks(controls_.text(QString::fromUtf8(c.control))));
    }
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection || !InsertRow(*connection, kRecordTable, columns, values, &error)) {
        editors::ReportFailure(error);
        return;
    }
    MsgBox(QStringLiteral("维护特商一致性证书特商底盘表成功"));
}

bool ChassisEntryForm::recordKey(qint64* key) const
{
    // txtFields(0) holds the record ID; ParseRecordKey decides which texts are valid.
    const QString typed = controls_.text(QStringLiteral("txtFields(0)"));
    if (editors::ParseRecordKey(typed, key))
        return true;
    MsgBox(QStringLiteral("ID [") + typed + QStringLiteral("] 不是有效的记录号！"), MsgIcon::Critical);
    return false;
}

void ChassisEntryForm::UpdateRecord()
{
    qint64 key = 0;
    if (!recordKey(&key))
        return;
    QStringList columns;
    QVariantList values;
    for (const EntryColumn& c : RecordUpdateColumns()) {
        columns << QString::fromUtf8(c.column);
        // The update stores text exactly as typed, untrimmed, unlike the addition.
        values << controls_.text(QString::fromUtf8(c.control));
    }
    int changed = 0;
    QString error;
    const db::WriteStep writing;
    // Written through GlobalConnection, not through a connection opened by OpenKopr as the other
    // steps use.
    if (!UpdateRow(GlobalConnection(), kRecordTable, columns, values, key, &changed, &error)) {
        editors::ReportFailure(error);
        return;
    }
    // Zero changed rows means no record had that ID, and the not-found text names it.
    MsgBox(changed > 0 ? QStringLiteral("修改成功") : NotFoundText(QStringLiteral("ID"), QString::number(key)));
}

void ChassisEntryForm::DeleteRecord()
{
    // The two questions, the table, the typed key and the success text, in the order RecordDelete
    // takes them.
    RecordDelete step{QStringLiteral("是否删除维护数据表？"),
                      QStringLiteral("删除维护数据表的一条记录，请细心，不可恢复！"), kRecordTable,
                      controls_.text(QStringLiteral("txtFields(0)")),
                      QStringLiteral("一条维护数据记录删除成功！")};
    // The key as the update reads it, refused alike; failures as editors::ReportFailure shows them.
    step.parseKey = editors::ParseRecordKey;
    step.notFoundNamesNumber = true;
    step.refusalIcon = MsgIcon::Critical;
    step.notFoundIcon = MsgIcon::None;
    DeleteRecordAfterQuestions(step);
}

void ChassisEntryForm::ImportCertificate()
{
    // The certificate number is matched against 合格证编号 of the import table.
    const QString number = controls_.text(QStringLiteral("txtFields(1)"));
    const std::vector<ImportColumn>& map = ImportColumns();
    QStringList columns;
    for (const ImportColumn& c : map)
        columns << db::QuoteIdent(QString::fromUtf8(c.column));
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection) {
        editors::ReportFailure(error);
        return;
    }
    bool ok = false;
    QSqlQuery row = connection->query(
        QStringLiteral("SELECT %1 FROM %2 WHERE \"合格证编号\" = ? ORDER BY rowid LIMIT 1")
            .arg(columns.join(QStringLiteral(", ")), db::QuoteIdent(kImportTable)),
        {number}, &ok);
    if (!ok) {
        editors::ReportFailure(connection->lastError());
        return;
    }
    if (!row.next()) {
        MsgBox(NotFoundText(QStringLiteral("合格证编号"), number));
        return;
    }
    // The whole row is read before any control changes.
    QStringList texts;
    // Value i of the row belongs to map entry i, because the SELECT lists the columns in map
    // order.
    for (int i = 0; i < int(map.size()); ++i)
        texts << db::Text(row.value(i));
    for (int i = 0; i < int(map.size()); ++i)
        controls_.setText(QString::fromUtf8(map[std::size_t(i)].control), texts.at(i));
}

}  // namespace kopr::chassis
