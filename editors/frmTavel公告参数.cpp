/*
 * Builds the announcement-parameter editor on the shared form base. It adds four XP buttons, the
 * VIN text and a hidden path text, and the VIN and chooser buttons. One instance lives in
 * instance_. BindRecord reads the quality-certificate file path into Text2 before binding the row;
 * LookUpVehicleByVin later reads that path to fill boxes and combos from H_CL. Issue, add, update
 * and delete pass this form's table names and messages to the base's table helpers.
 */
#include "frmTavel公告参数.h"

#include "AccessFile.h"
#include "ControlFactory.h"
#include "Database.h"
#include "Globals.h"
#include "Look.h"
#include "Services.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>

using namespace kopr;
using namespace kopr::editors;

// QPointer clears itself when the form is deleted, so Instance() builds a new form after Unload.
QPointer<frmTavel公告参数> frmTavel公告参数::instance_;

namespace {

const QString kParameterTable = QStringLiteral("Tavel公告参数");
const QString kCertificateTable = QStringLiteral("Tavel公告参数B");
const QString kCrLf = QStringLiteral("\r\n");
const QColor kGreen(0, 255, 0);

// H_CL columns the VIN look-up reads and where each goes: a box (box >= 0) or a combo (box -1,
// combo 1 or 3). Box 7 takes CLXH and CLMC together and is set on its own.
struct VinTarget {
    const char* column;
    int box;
    int combo;
};
// Each entry writes one place, either a box or a combo (3 for FDJXH, 1 for PL). Box 7 is left out
// because it joins two columns.
const VinTarget kVinTargets[] = {
    {"CLXH", 5, 0},    {"CLPP", 10, 0},  {"LTS", 82, 0},   {"CLSBDH", 16, 0}, {"FDJH", 18, 0},
    {"FDJXH", -1, 3},  {"RLZL", 67, 0},  {"PL", -1, 1},    {"ZGCS", 97, 0},   {"LTGG", 83, 0},
    {"GBTHPS", 80, 0}, {"CSYS", 92, 0},  {"WKC", 39, 0},   {"WKK", 40, 0},    {"WKG", 41, 0},
    {"HXNBC", 68, 0},  {"HXNBK", 69, 0}, {"HXNBG", 70, 0},
};

// Case-insensitive linear search: the first matching column wins, and -1 means the column is
// absent.
int ColumnIndex(const QStringList& columns, const QString& column)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Only the name and caption differ from the Design defaults, so the field map's places, the date
// picker and the default grid apply.
EditorFormBase::Design ParameterDesign()
{
    EditorFormBase::Design design;
    design.objectName = QStringLiteral("frmTavel公告参数");
    design.caption = ProgramTitle() + QStringLiteral("公告参数");
    return design;
}

}  // namespace

frmTavel公告参数::frmTavel公告参数(QWidget* parent) : EditorFormBase(ParameterDesign(), parent)
{
    // The XP buttons share a top of 9240 and a size of 1095 x 375 twips; only the left edge
    // varies.
    auto xp = [this](const char* name, const QString& caption, int left) {
        XPButton* b = MakeXPButton(this, QString::fromLatin1(name), caption,
                                   QRect(left, 9240, 1095, 375));
        return b;
    };
    connect(xp("XPButton1", QStringLiteral("增加证书"), 2280), &QAbstractButton::clicked, this,
            &frmTavel公告参数::IssueCertificate);
    connect(xp("XPButton2", QStringLiteral("修改证书"), 4920), &QAbstractButton::clicked, this,
            &frmTavel公告参数::UpdateParameterRecord);
    connect(xp("XPButton3", QStringLiteral("删除证书"), 7920), &QAbstractButton::clicked, this,
            &frmTavel公告参数::DeleteParameterRecord);
    connect(xp("XPButton4", QStringLiteral("维护证书"), 10680), &QAbstractButton::clicked, this,
            &frmTavel公告参数::AddParameterRecord);

    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(TwipRect(2160, 180, 1575, 270));
    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(TwipRect(4080, 180, 735, 270));
    // Text2 is never shown. BindRecord or the chooser fills it, and the VIN look-up reads it.
    text2_->hide();

    auto button = [this](const char* name, const QString& caption, const QRect& twips) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(TwipRect(twips.x(), twips.y(), twips.width(), twips.height()));
        return b;
    };
    connect(button("Command5", QStringLiteral("VIN"), QRect(3960, 180, 855, 255)),
            &QPushButton::clicked, this, &frmTavel公告参数::LookUpVehicleByVin);
    // Command6 sits in the same rectangle as Command5 but stays hidden. Command10 is hidden and
    // connected to nothing.
    QPushButton* command6 = button("Command6", QStringLiteral("选数据库"), QRect(3960, 180, 855, 255));
    command6->hide();
    connect(command6, &QPushButton::clicked, this, &frmTavel公告参数::ChooseExternalDatabase);
    button("Command10", QStringLiteral("维护"), QRect(4200, 180, 615, 255))->hide();
}

frmTavel公告参数* frmTavel公告参数::Instance()
{
    if (!instance_)
        instance_ = new frmTavel公告参数();
    return instance_;
}

frmTavel公告参数* frmTavel公告参数::Existing()
{
    return instance_;
}

void frmTavel公告参数::Unload()
{
    if (!instance_)
        return;
    frmTavel公告参数* form = instance_;
    // Turning off delete-on-close keeps close() from deleting the form, so the delete below is the
    // only deletion.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->close();
    delete form;
}

QString frmTavel公告参数::MakerName()
{
    return ProgramTitle() + QStringLiteral("有限公司");
}

QString frmTavel公告参数::MakerNameAndAddress()
{
    return MakerName() + QStringLiteral("  地址：Plenwick工业园区一号");
}

QString frmTavel公告参数::cargoBoxModel() const
{
    // Replaces the base default (box 5), so 刷新 loads the presets of the series code that
    // BindRecord last published.
    return ListSeriesCode();
}

// ---------------------------------------------------------------------------------------------

bool frmTavel公告参数::BindRecord(qint64 id, QString* error)
{
    db::ConnectionPtr connection = db::OpenKopr(error);
    if (!connection)
        return false;
    bool ok = false;
    // The query reads 路径 from the row of table 路径 whose ID is 1. It runs before BindRow, so a
    // failure here leaves the form unchanged.
    const QVariant path = connection->scalar(
        QStringLiteral("SELECT %1 FROM %1 WHERE %2 = 1")
            .arg(db::QuoteIdent(QStringLiteral("路径")), db::QuoteIdent(QStringLiteral("ID"))),
        {}, &ok);
    if (!ok) {
        if (error)
            *error = connection->lastError();
        return false;
    }
    if (!BindRow(kParameterTable, id, error))
        return false;
    // Text2 and the list's series code change only after the row is bound.
    text2_->setText(db::Text(path));
    SetListSeriesCode(BoxText(kSeriesCodeBox));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Issue and add

void frmTavel公告参数::IssueCertificate()
{
    addRecord(kCertificateTable);
}

void frmTavel公告参数::AddParameterRecord()
{
    addRecord(kParameterTable);
}

void frmTavel公告参数::addRecord(const QString& table)
{
    // Issuing and adding ask the same prompt and show the same success text; only the target table
    // differs.
    addIssueRowAfterAsking(table, QStringLiteral("维护公告参数维护表"),
                           QStringLiteral("增加一致性证书表成功！") + kCrLf + QStringLiteral("呵呵"));
}

// ---------------------------------------------------------------------------------------------
// Update and delete

void frmTavel公告参数::UpdateParameterRecord()
{
    // The base helper writes every update column in one transaction and refuses a key in box 0
    // that is not a number.
    updateRecordColumns(kParameterTable,
                        QStringLiteral("修改一致性证书表成功！") + kCrLf + QStringLiteral("呵呵"));
}

void frmTavel公告参数::DeleteParameterRecord()
{
    deleteRecord(kParameterTable);
}

// ---------------------------------------------------------------------------------------------
// VIN look-up in the quality-certificate file

void frmTavel公告参数::LookUpVehicleByVin()
{
    const QString path = text2_->text();
    if (path.isEmpty()) {
        MsgBox(QStringLiteral("你没有对数据选择路径！        "), MsgIcon::Critical);
        return;
    }
    // This placeholder path counts as no choice yet, so the look-up stops here just as it does for
    // an empty path.
    if (path == QStringLiteral("Data Source = KOPR.mdb:")) {
        MsgBox(QStringLiteral("请继续选择数据选择路径！        "), MsgIcon::Critical);
        return;
    }
    // Access compares LIKE without regard to case: the first row whose VIN holds the typed text.
    // The reader selects the rows by VIN and the reading stops at the first match.
    const QString vin = text1_->text();
    access::FoundRow match;
    QString error;
    // A false result covers both a failure and a cancel. Only a failure is reported, and in
    // neither case does any box change.
    if (!access::FindFirstContaining(path, QStringLiteral("H_CL"), QStringLiteral("CLSBDH"), vin,
                                     &match, &error)) {
        if (!child::IsCancelled(error))  // stopped by the clerk: the boxes stay as they were
            ReportFailure(error);
        return;
    }
    // Every column is located before any box changes.
    QStringList needed{QStringLiteral("CLMC")};
    for (const VinTarget& t : kVinTargets)
        needed << QString::fromLatin1(t.column);
    QHash<QString, int> at;
    for (const QString& column : needed) {
        const int index = ColumnIndex(match.columns, column);
        if (index < 0) {
            ReportFailure(NotFoundText(QStringLiteral("列"), column));
            return;
        }
        at.insert(column, index);
    }
    if (!match.found) {
        MsgBox(NotFoundText(QStringLiteral("车辆识别号"), vin));
        return;
    }
    auto text = [&](const char* column) {
        return db::Text(match.row.value(at.value(QString::fromLatin1(column))));
    };

    // Writing starts only after every check has passed. Box 7 joins the two texts: CLXH "AB12" and
    // CLMC "xyz" give "AB12xyz".
    SetBoxText(2, MakerName());
    SetBoxText(7, text("CLXH") + text("CLMC"));
    SetBoxText(14, MakerNameAndAddress());
    for (const VinTarget& t : kVinTargets) {
        if (t.box >= 0)
            SetBoxText(t.box, text(t.column));
        else
            SetComboText(t.combo, text(t.column));
    }
    // Together these marks paint green every box and both combos written above.
    for (int box : {2, 7, 5, 10, 82, 16, 14, 18})
        markBox(box, kGreen);
    markCombo(3, kGreen);
    markBox(67, kGreen);
    markCombo(1, kGreen);
    for (int box : {97, 83, 80, 92, 39, 40, 41, 68, 69, 70})
        markBox(box, kGreen);
    MsgBox(QStringLiteral("OK！"));
}

void frmTavel公告参数::ChooseExternalDatabase()
{
    FileRequest request;
    // The filter applies from the second use on, as the chooser sets it after its first use.
    if (chooserUsed_)
        request.filter = QStringLiteral("*.mdb");
    const QString chosen = FileDialogs().choose(request);
    // The flag is set even when the chooser is cancelled, so the *.mdb filter applies from the
    // next use on.
    chooserUsed_ = true;
    // A cancel returns an empty name and keeps the previous file name, so Text2 shows the last
    // choice, or nothing before any choice.
    if (!chosen.isEmpty())
        chooserFileName_ = chosen;
    text2_->setText(chooserFileName_);
}
