/*
 * Runs the chassis-certificate window as a single instance created on first use. Instance builds
 * the widget from its design rows, wires each XPButton's Click to its handler by name, and loads
 * the dates, the barcode list and the code-table lists. Handlers read the boxes through controls_,
 * write rows through the column maps, and report failures through ReportFailure. The vehicle
 * model, the modal-show hook and the instance pointer are file-level state that the static members
 * share. clock_ and random_ drive the issue number and can be replaced. Closing schedules
 * deletion, so the next Instance call builds and loads a fresh form.
 */
#include "ChassisCertificateForm.h"

#include "Barcode.h"
#include "ChassisCertificateLayout.h"
#include "ChassisColumnMaps.h"
#include "ChassisSteps.h"
#include "Database.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "RecordDelete.h"
#include "ReportOperators.h"
#include "Services.h"
#include "VehiclePrintForm.h"
#include "XPButton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <string>
#include <utility>
#include <vector>

namespace kopr::chassis {

namespace {

// The table that issue, modify, delete and 打印二 work on.
const char* const kCertificateTableName = "一致性证书特商";
// The table that the void copy inserts into.
const char* const kVoidedTableName = "作废一致性证书特商";

// A QPointer becomes null when the form is destroyed, whether by deleteLater after a close or by
// Unload. That is what lets Instance build it again.
QPointer<ChassisCertificateForm> g_instance;
std::string g_vehicleModel;  // UTF-8; no Qt object outlives the application
// When set, XPButton5_Click shows the print form through this hook instead of through RunModal.
ChassisCertificateForm::ModalShow g_modalShow;

QString CertificateTable() { return QString::fromUtf8(kCertificateTableName); }

// Ends a modal show when the shown window is hidden (closed) or destroyed.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop* loop) : loop_(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A Hide of the watched window ends the loop. The event is still passed on, so the window
        // hides as usual.
        if (event->type() == QEvent::Hide)
            loop_->quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop* loop_;
};

// Shows the form's window application-modal and runs a local event loop until that window hides or
// is destroyed, then makes it non-modal again. A form that is not a window itself is shown through
// its parent widget; if it has no parent, nothing happens.
void RunModal(QWidget* form)
{
    // A QPointer is needed because the window may be destroyed while the loop runs; the check
    // further down relies on it.
    QPointer<QWidget> window = form->isWindow() ? form : form->parentWidget();
    if (!window)
        return;
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
    QEventLoop loop;
    HideWatcher watcher(&loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A window that never became visible would never send Hide, so the loop is entered only when
    // the window is visible.
    if (window->isVisible())
        loop.exec();
    // If the window was destroyed inside the loop, the pointer is null and nothing more is done
    // with it.
    if (window) {
        window->removeEventFilter(&watcher);
        window->setWindowModality(Qt::NonModal);
    }
}

// The values of one column of a query, in the order the rows come; a NULL gives "".
bool ReadColumn(const QString& sql, const QVariantList& values, const QString& column,
                QStringList* items, QString* error)
{
    // Each call opens a connection of its own; if that fails, error is set and the function
    // returns false.
    db::ConnectionPtr connection = db::OpenKopr(error);
    if (!connection)
        return false;
    bool ok = false;
    QSqlQuery query = connection->query(sql, values, &ok);
    if (!ok) {
        *error = connection->lastError();
        return false;
    }
    // The column is looked up by name in the result, so SELECT * works as long as that column
    // exists. If it is missing, the error names it after 列.
    const int index = query.record().indexOf(column);
    if (index < 0) {
        *error = NotFoundText(QStringLiteral("列"), column);
        return false;
    }
    while (query.next())
        items->append(db::Text(query.value(index)));
    return true;
}

}  // namespace

ChassisCertificateForm* ChassisCertificateForm::Instance()
{
    // load runs only when the form is created; a form that is still alive is returned as it
    // stands.
    if (!g_instance) {
        g_instance = new ChassisCertificateForm;
        g_instance->load();
    }
    return g_instance;
}

ChassisCertificateForm* ChassisCertificateForm::Existing()
{
    return g_instance;
}

void ChassisCertificateForm::Unload()
{
    // Deleting through a null QPointer does nothing, so Unload with no form in existence has no
    // effect.
    delete g_instance.data();
}

void ChassisCertificateForm::SetVehicleModel(const QString& model)
{
    g_vehicleModel = model.toStdString();
}

QString ChassisCertificateForm::VehicleModel()
{
    return QString::fromStdString(g_vehicleModel);
}

void ChassisCertificateForm::SetModalShow(ModalShow show)
{
    g_modalShow = std::move(show);
}

ChassisCertificateForm::ChassisCertificateForm()
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      clock_([] { return QDateTime::currentDateTime(); }),
      random_(MakeDefaultRandomSource())
{
    setObjectName(QStringLiteral("底盘修改打印"));
    setWindowTitle(QStringLiteral("底盘一致性证书特商"));
    setFont(SongTi(9));
    setFixedSize(Px(kCertificateFormWidthTwips), Px(kCertificateFormHeightTwips));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(189, 213, 255));
    setPalette(palette);

    // Creates every control of the design rows and returns the name lookup that all later steps
    // use.
    controls_ = forms::BuildForm(this, kCertificateFormRows.data(), kCertificateFormRows.size());

    // Maps each button name to its handler; the loop below connects each button's Click to a
    // lambda that calls the member through its pointer.
    const std::pair<const char*, void (ChassisCertificateForm::*)()> handlers[] = {
        {"XPButton1", &ChassisCertificateForm::XPButton1_Click},
        {"XPButton3", &ChassisCertificateForm::XPButton3_Click},
        {"XPButton4", &ChassisCertificateForm::XPButton4_Click},
        {"XPButton2", &ChassisCertificateForm::XPButton2_Click},
        {"XPButton6", &ChassisCertificateForm::XPButton6_Click},
        {"XPButton7", &ChassisCertificateForm::XPButton7_Click},
        {"XPButton5", &ChassisCertificateForm::XPButton5_Click},
    };
    for (const auto& [name, handler] : handlers) {
        auto* button = qobject_cast<XPButton*>(controls_.button(QString::fromUtf8(name)));
        // h is captured by copy, so each lambda holds its own member pointer and does not depend
        // on the loop variable.
        connect(button, &XPButton::Click, this, [this, h = handler] { (this->*h)(); });
    }
}

void ChassisCertificateForm::SetClock(std::function<QDateTime()> clock)
{
    clock_ = std::move(clock);
}

void ChassisCertificateForm::SetRandomSource(std::unique_ptr<RandomSource> source)
{
    random_ = std::move(source);
}

QDateTime ChassisCertificateForm::now() const
{
    return clock_();
}

void ChassisCertificateForm::ShowCertificateForm()
{
    // Centred; on a screen too small for it, fitted to the screen with its contents scrolling.
    if (!isVisible())
        CenterOnScreen(this);
    show();
    raise();
    activateWindow();
}

void ChassisCertificateForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Released after the close event has been delivered; the next show loads a new form.
    deleteLater();
}

void ChassisCertificateForm::load()
{
    // The date comes from clock_, so a replaced clock also sets the three pickers.
    const QString today = now().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (const char* picker : {"DTPicker1", "DTPicker2", "DTPicker3"})
        controls_.setText(QString::fromUtf8(picker), today);

    // Text8 gets its own name as its text; combo7 gets CODE 128 as its only entry, and that entry
    // is chosen.
    controls_.setText(QStringLiteral("Text8"), QStringLiteral("Text8"));
    QComboBox* combo7 = controls_.combo(QStringLiteral("combo7"));
    combo7->addItem(QStringLiteral("CODE 128"));
    combo7->setCurrentIndex(0);

    ReadLists();
}

void ChassisCertificateForm::ReadLists()
{
    struct ListFill {
        const char* combo;
        const char* sql;
        const char* column;
        bool byModel;
        bool emptyEntry;  // one empty entry at the end and the first entry chosen
    };
    // Combo1 to Combo3 all read the engine-maker table. The byModel rows bind the vehicle model as
    // their single parameter.
    static const ListFill kFills[] = {
        {"Combo1", "SELECT * FROM \"发动机制造商\"", "发动机制造商", false, true},
        {"Combo2", "SELECT * FROM \"发动机制造商\"", "发动机制造商", false, true},
        {"Combo3", "SELECT * FROM \"发动机制造商\"", "发动机制造商", false, true},
        {"Combo4", "SELECT * FROM \"主管签名\"", "主管签名", false, false},
        {"Combo11", "SELECT \"气缸数和排列\" FROM \"气缸数和排列\" WHERE \"车辆型号\" = ?", "气缸数和排列", true, false},
        {"Combo8", "SELECT * FROM \"制造装置说明\" WHERE \"车辆型号\" = ?", "制造装置说明", true, false},
        {"Combo9", "SELECT * FROM \"驱动轴\" WHERE \"车辆型号\" = ?", "驱动轴", true, false},
    };
    // Every list is read before any changes: a read that fails leaves the form as it was.
    const QString model = VehicleModel();
    // Holds each list until every read has succeeded. The pointers into kFills stay valid because
    // the array is static.
    std::vector<std::pair<const ListFill*, QStringList>> read;
    for (const ListFill& fill : kFills) {
        if (fill.byModel && model.isEmpty())
            continue;  // no caller gave a model: the model's lists stay empty
        QStringList items;
        QString error;
        const QVariantList values = fill.byModel ? QVariantList{model} : QVariantList{};
        if (!ReadColumn(QString::fromUtf8(fill.sql), values, QString::fromUtf8(fill.column),
                        &items, &error)) {
            // Marks the form as failed and returns before any combo box is touched.
            SetLoadFailed(this, true);
            ReportFailure(error);
            return;
        }
        // For example, engine makers [X, Y] become [X, Y, ""].
        if (fill.emptyEntry)
            items << QString();
        read.emplace_back(&fill, items);
    }
    for (const auto& [fill, items] : read) {
        QComboBox* combo = controls_.combo(QString::fromUtf8(fill->combo));
        // A list read for the first time with no text typed in it: the first entry chosen where
        // it has the empty entry, else none (the operator chooses; untouched, it stores "").
        // Text typed in it meanwhile stays.
        const bool untouched = combo->count() == 0 && combo->currentText().isEmpty();
        forms::SetItemsKeepingText(combo, items);
        if (untouched && fill->emptyEntry)
            combo->setCurrentIndex(0);
    }
    // Reached only when every read succeeded, so the failure mark is cleared.
    SetLoadFailed(this, false);
}

void ChassisCertificateForm::XPButton1_Click()
{
    // The time is read once and serves both as the seed and as the number's timestamp, so the two
    // always agree.
    const QDateTime time = now();
    random_->seed(SecondsSinceMidnight(time));
    RandomSource* random = random_.get();
    // Draws up to 51 distinct characters from the number currently in txtFields(2). The pick goes
    // into Text3 and also into the new number.
    const QString part =
        RandomPick(51, text(QStringLiteral("txtFields(2)")), [random] { return random->next(); });
    setText(QStringLiteral("Text3"), part);
    setText(QStringLiteral("txtFields(2)"),
            MakeCertificateNumber(part, text(QStringLiteral("Text2")), time));
    MsgBox(QStringLiteral("Brevik编号已经生成！"));
    // The new number is shown and announced before any row is written; a row is written only after
    // this confirmation.
    if (!Confirm(QStringLiteral("Korlan汽车公司工业工程公司一致性证书特商表")))
        return;  // the new number stays in the box
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection ||
        !InsertMappedRow(*connection, CertificateTable(), kIssueMapC, controls_, time.date(), &error)) {
        ReportFailure(error);
        return;
    }
    MsgBox(QStringLiteral("Korlan汽车公司工业工程公司增加一致性证书特商底盘表成功"));
}

void ChassisCertificateForm::XPButton3_Click()
{
    const QString id = text(QStringLiteral("txtFields(0)"));
    qint64 key = 0;
    // An ID text that yields no key ends the handler here.
    if (!RecordKeyOrRefuse(id, &key))
        return;
    int affected = 0;
    QString error;
    const db::WriteStep writing;
    // This uses GlobalConnection, whereas issue, void copy and 打印二 open a connection with
    // OpenKopr.
    if (!UpdateMappedRow(GlobalConnection(), CertificateTable(), kModifyMapM, controls_, key,
                         &affected, &error)) {
        ReportFailure(error);
        return;
    }
    // Zero affected rows means no row has that key; the message names the parsed key.
    if (affected == 0) {
        MsgBox(NotFoundText(QStringLiteral("ID"), QString::number(key)));
        return;
    }
    MsgBox(QStringLiteral("修改成功"));
}

void ChassisCertificateForm::XPButton4_Click()
{
    RecordDelete step{QStringLiteral("是否删除维护数据表？"),
                      QStringLiteral("删除维护数据表的一条记录，请细心，不可恢复！"), CertificateTable(),
                      text(QStringLiteral("txtFields(0)")), QStringLiteral("一条维护数据记录删除成功！")};
    step.parseKey = ParseRecordKey;
    step.notFoundNamesNumber = true;
    // Only Yes and OK reach SharedConnection; every box of the step shows no icon.
    step.connectAfterNo = false;
    step.refusalIcon = step.notFoundIcon = step.failureIcon = MsgIcon::None;
    // The delete step asks its questions, parses the ID with ParseRecordKey and deletes the row
    // from the certificate table.
    DeleteRecordAfterQuestions(step);
}

void ChassisCertificateForm::XPButton2_Click()
{
    // Copies the boxes into the voided table; the certificate row itself is left in place.
    if (!Confirm(QStringLiteral("Korlan汽车公司工业工程公司你转移作废一致性证书特商表吗？")))
        return;
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection || !InsertMappedRow(*connection, QString::fromUtf8(kVoidedTableName), kVoidMapV,
                                        controls_, now().date(), &error)) {
        ReportFailure(error);
        return;
    }
    MsgBox(QStringLiteral("Korlan汽车公司工业工程公司作废一致性证书特商表成功"));
}

void ChassisCertificateForm::XPButton6_Click()
{
    // The operator reports its own look-up and preview failures; a look-up that has told why it
    // found no row (or could not read) ends the print.
    printing::clsReportOperator report(QString::fromUtf8(printing::kChassisCertificateTable));
    report.SetID(text(QStringLiteral("txtFields(0)")));
    // A non-zero error number after SetID means the operator has already told the user why, so the
    // preview is skipped.
    if (report.LastError().number != 0)
        return;
    report.PreviewInfo();
}

void ChassisCertificateForm::XPButton7_Click()
{
    const QString from = text(QStringLiteral("txtBeginID"));
    const QString to = text(QStringLiteral("txtEndID"));
    // Only emptiness is checked here; the range itself is handed to PrintMore.
    if (from.isEmpty() || to.isEmpty()) {
        MsgBox(QStringLiteral("清填写开始结束ID"));
        return;
    }
    printing::clsReportOperator report(QString::fromUtf8(printing::kChassisCertificateTable));
    // When the range print fails, the operator's error description is shown.
    if (!report.PrintMore(from, to))
        MsgBox(report.LastError().description);
}

void ChassisCertificateForm::XPButton5_Click()
{
    const QString id = text(QStringLiteral("txtFields(0)"));
    qint64 key = 0;
    // Unlike modify, a text that cannot be parsed as a key is reported as an ID that was not
    // found.
    if (!ParseRecordKey(id, &key)) {
        ReportFailure(NotFoundText(QStringLiteral("ID"), id));
        return;
    }
    {
        QString error;
        db::ConnectionPtr connection = db::OpenKopr(&error);
        if (!connection) {
            ReportFailure(error);
            return;
        }
        bool ok = false;
        QSqlQuery query = connection->query(
            QStringLiteral("SELECT * FROM %1 WHERE \"ID\" = ?").arg(db::QuoteIdent(CertificateTable())),
            {key}, &ok);
        if (!ok) {
            ReportFailure(connection->lastError());
            return;
        }
        if (!query.next()) {
            ReportFailure(NotFoundText(QStringLiteral("ID"), id));
            return;
        }
        // The row, values and all; the statement ends before any box.
        const QSqlRecord row = query.record();
        query = QSqlQuery();
        整车打印VOXA* form = 整车打印VOXA::Instance();
        for (const LabelMapRow& map : kPrintTwoLabels) {
            const QString column = QString::fromUtf8(map.column);
            const int index = row.indexOf(column);
            QLabel* label = form->label(QString::fromUtf8(map.label));
            // A missing column or label stops the fill at that entry; labels already set keep
            // their new text, and the form is not shown.
            if (index < 0 || !label) {
                ReportFailure(NotFoundText(QStringLiteral("列"), column));
                return;
            }
            label->setText(db::Text(row.value(index)));
        }
    }

    // The hook, when set, takes the place of RunModal; either way, the code continues only after
    // the print form closes.
    if (g_modalShow)
        g_modalShow(整车打印VOXA::Instance());
    else
        RunModal(整车打印VOXA::Instance());

    // The barcode is drawn after the print form has closed, by the symbology chosen on it.
    static const printing::Symbology kByPosition[] = {
        printing::Symbology::Code128, printing::Symbology::Code39, printing::Symbology::Ean13,
        printing::Symbology::Ean8};
    整车打印VOXA* form = 整车打印VOXA::Instance();
    const int position = form->Combo1()->currentIndex();
    // Only positions 0 to 3 have a symbology. With nothing chosen (-1), the function ends here
    // without drawing a barcode.
    if (position < 0 || position > 3)
        return;
    // Position 0 (Code 128) encodes the certificate number from txtFields(2); the other positions
    // encode Text1 of the print form.
    const QString barcode = position == 0 ? text(QStringLiteral("txtFields(2)")) : form->Text1()->text();
    printing::VectorPicture picture;
    QString error;
    // If encoding fails, a warning is shown and Picture1 keeps what it had.
    if (!printing::EncodeBarcode(kByPosition[position], barcode, &picture, &error)) {
        MsgBox(error, MsgIcon::Warning);
        return;
    }
    // The old drawing is cleared before the new barcode picture is set.
    form->Picture1()->Cls();
    form->Picture1()->setDrawing(picture);
}

}  // namespace kopr::chassis
