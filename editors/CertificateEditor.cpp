/*
 * Builds a certificate editor form on EditorFormBase. CertificateDesign fixes the layout in twips
 * and gives the base caption and place callbacks for the field boxes. The constructor then adds
 * the button row, the batch ID inputs and the hidden print-offset controls. config_.issued decides
 * which controls show, and the void button is created only when it is set. Record work goes
 * through base helpers on config_.table or on the fixed table names. Printing hands the ID in box
 * 0 to report operators.
 */
#include "CertificateEditor.h"

#include "ControlFactory.h"
#include "Database.h"
#include "Globals.h"
#include "Look.h"
#include "ReportOperators.h"
#include "Services.h"
#include "XPButton.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>

namespace kopr::editors {

// Adds in both configurations go to kIssuedTable, voiding adds to kVoidedTable, and offsets are
// written to kOffsetTable.
const char* const kIssuedTable = "Tavel公告参数B";
const char* const kVoidedTable = "作废证";
const char* const kOffsetTable = "尺寸";

namespace {

// Appended to each success message, which gives it a second line.
const QString kCrLf = QStringLiteral("\r\n");
const QString kHehe = QStringLiteral("呵呵");

// Declared ahead so CertificateDesign can take their addresses before they are defined.
QString CertificateBoxCaption(int index);
QRect CertificateBoxPlace(int index);

EditorFormBase::Design CertificateDesign(const CertificateEditor::Configuration& config)
{
    EditorFormBase::Design design;
    design.objectName = config.objectName;
    design.caption = config.caption;
    design.clientTwips = QSize(15030, 10935);
    design.background = VbColor(0xF9D2B9);
    design.panelTwips = QRect(120, 120, 14655, 9015);
    design.panelColor = VbColor(0xE0E0E0);
    design.datePicker = false;  // 签发日期 is box 30 as typed
    // The panel ends at 120 + 9015 = 9135 twips, so the button row at 9240 and the grid at 9840
    // sit below it.
    design.gridTwips = QRect(360, 9840, 12735, 855);
    design.command1Twips = QRect(13200, 9720, 975, 375);
    design.command7Twips = QRect(13200, 10080, 975, 375);
    design.command2Twips = QRect(13200, 10440, 975, 375);
    design.label2Twips = QRect(10440, 3120, 255, 375);
    design.boxCaption = CertificateBoxCaption;
    design.boxPlace = CertificateBoxPlace;
    return design;
}

// Captions that differ from "<column>:".
const QHash<int, QString>& SharedCaptions()
{
    // Built once on the first call by an immediately invoked lambda; later calls return the same
    // table.
    static const QHash<int, QString> captions = [] {
        QHash<int, QString> c;
        // Gives several box indexes one caption, e.g. boxes 49 to 52 all show the
        // axle-distribution text.
        auto set = [&c](std::initializer_list<int> boxes, const char* caption) {
            for (int box : boxes)
                c.insert(box, QString::fromUtf8(caption));
        };
        set({5}, "车型系列代号:");
        set({6}, "车型系列名称:");
        set({7, 159}, "单元名称代号:");
        set({8}, "车型代号:");
        set({9}, "车型名称:");
        set({13}, "基本制造商名称地址:");
        set({14}, "最终阶段制造商名称地址:");
        set({17}, "VIN在底盘上的位置:");
        set({19}, "发动机号发动机上位置:");
        set({35, 158}, "轮距:");
        set({39, 40, 41}, "外形尺寸C-K-G:");
        set({47}, "运行状态带车身质量:");
        set({48}, "技术允许最大装载质量:");
        set({49, 50, 51, 52}, "质量在1-4车轴间的分配:");
        set({53, 54, 55, 56}, "车轴车轴组技术上允许的最大质量1-4:");
        set({60}, "挂车连接点最大垂直负荷:");
        set({68, 69, 70}, "货厢内部尺寸C-K-G:");
        set({74, 75, 76, 77, 78, 79, 154, 155, 156, 157}, "速比1-10:");
        set({94}, "座椅数量位置不包括驾驶员:");
        set({149}, "牵引杆式挂车:");
        set({150}, "半挂车:");
        set({151}, "中心轴式挂车:");
        return c;
    }();
    return captions;
}

// The caption beside box i: its column's name and ":", or the shared caption of its row.
QString CertificateBoxCaption(int index)
{
    // Example: index 39 returns "外形尺寸C-K-G:"; an index missing from the table returns
    // FieldColumn(index) followed by ':'.
    const auto& shared = SharedCaptions();
    const auto found = shared.constFind(index);
    if (found != shared.constEnd())
        return *found;
    return FieldColumn(index) + QLatin1Char(':');
}

// Without a date picker the issue-date box takes the full width of its column; the other boxes
// stand where the field map puts them (an empty rectangle).
QRect CertificateBoxPlace(int index)
{
    return index == 30 ? QRect(5760, 780, 1575, 285) : QRect();
}

}  // namespace

CertificateEditor::CertificateEditor(const Configuration& config, QWidget* parent)
    : EditorFormBase(CertificateDesign(config), parent), config_(config)
{
    // issued controls the visibility of the add, print and batch controls, while modify and delete
    // always show.
    const bool issued = config.issued;
    // Each helper parents the widget to this form, names it, places it through TwipRect and sets
    // its visibility, then returns it for connecting or keeping.
    auto xp = [this](const char* name, const QString& caption, const QRect& twips, bool shown) {
        XPButton* b = MakeXPButton(this, QString::fromLatin1(name), caption, twips);
        b->setVisible(shown);
        return b;
    };
    auto label = [this](const char* name, const QString& caption, const QRect& twips, bool shown) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(TwipRect(twips.x(), twips.y(), twips.width(), twips.height()));
        l->setVisible(shown);
        return l;
    };
    auto line = [this](const char* name, const QRect& twips, bool shown) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(TwipRect(twips.x(), twips.y(), twips.width(), twips.height()));
        box->setVisible(shown);
        return box;
    };

    connect(xp("XPButton1", QStringLiteral("增加证书"), QRect(360, 9240, 1095, 375), issued),
            &QAbstractButton::clicked, this, &CertificateEditor::AddCertificate);
    connect(xp("XPButton2", QStringLiteral("修改证书"), QRect(1800, 9240, 1095, 375), true),
            &QAbstractButton::clicked, this, &CertificateEditor::UpdateCertificate);
    connect(xp("XPButton3", QStringLiteral("删除证书"), QRect(3360, 9240, 1095, 375), true),
            &QAbstractButton::clicked, this, &CertificateEditor::DeleteCertificate);
    connect(xp("XPButton6", QStringLiteral("打印第一部分"), QRect(4560, 9240, 1335, 375), issued),
            &QAbstractButton::clicked, this, &CertificateEditor::PrintPartOne);
    connect(xp("XPButton4", QStringLiteral("打印第二部分"), QRect(6120, 9240, 1455, 375), issued),
            &QAbstractButton::clicked, this, &CertificateEditor::PrintPartTwo);
    connect(xp("XPButton7", QStringLiteral("打印全部参数"), QRect(7800, 9240, 1335, 375), issued),
            &QAbstractButton::clicked, this, &CertificateEditor::PrintAllParameters);
    // A non-issued editor gets no void button at all, rather than a hidden one.
    if (issued)
        connect(xp("XPButton9", QStringLiteral("作废证"), QRect(9480, 9240, 975, 375), true),
                &QAbstractButton::clicked, this, &CertificateEditor::VoidCertificate);
    connect(xp("XPButton5", QStringLiteral("批量打印"), QRect(10560, 9240, 1095, 375), issued),
            &QAbstractButton::clicked, this, &CertificateEditor::PrintBatch);
    label("Label35", QStringLiteral("开始ID"), QRect(11760, 9240, 735, 375), issued);
    // The ID boxes are kept as members because PrintBatch reads them; labels are not stored.
    beginId_ = line("txtBeginID", QRect(12360, 9240, 615, 375), issued);
    label("Label36", QStringLiteral("结束ID"), QRect(13200, 9240, 615, 255), issued);
    endId_ = line("txtEndID", QRect(14040, 9240, 615, 375), issued);

    // The print offsets: kept by a hidden step, read by nothing.
    connect(xp("XPButton8", QStringLiteral("调整打印尺寸"), QRect(1200, 10920, 1455, 375), false),
            &QAbstractButton::clicked, this, &CertificateEditor::SavePrintOffsets);
    label("Label3", QStringLiteral("上下："), QRect(3240, 10920, 735, 255), false);
    // text1_ and text2_ hold the two values SavePrintOffsets writes.
    text1_ = line("Text1", QRect(4080, 10920, 1215, 270), false);
    label("Label4", QStringLiteral("左右"), QRect(5400, 10920, 615, 255), false);
    text2_ = line("Text2", QRect(6000, 10920, 1095, 270), false);
}

bool CertificateEditor::BindRecord(qint64 id, QString* error)
{
    // Returns whatever BindRow reports for config_.table.
    return BindRow(config_.table, id, error);
}

// ---------------------------------------------------------------------------------------------
// Add, void

void CertificateEditor::addShownValues(const QString& table, const QString& prompt,
                                       const QString& success)
{
    // The prompt passes through unchanged; only the success text gains the extra line.
    addIssueRowAfterAsking(table, prompt, success + kCrLf + kHehe);
}

void CertificateEditor::AddCertificate()
{
    // Both editors add to the issued certificates; the shown row stays as it is.
    addShownValues(QString::fromUtf8(kIssuedTable), config_.addPrompt,
                   QStringLiteral("增加一致性证书表成功！"));
}

void CertificateEditor::VoidCertificate()
{
    // Voiding adds the shown values as a new row of kVoidedTable; nothing here removes the row
    // from config_.table.
    addShownValues(QString::fromUtf8(kVoidedTable), QStringLiteral("作废证表"),
                   QStringLiteral("增加作废证成功！"));
}

// ---------------------------------------------------------------------------------------------
// Modify, delete

void CertificateEditor::UpdateCertificate()
{
    // The same columns and sources as the parameter record's update.
    updateRecordColumns(config_.table, QStringLiteral("修改一致性证书表成功！") + kCrLf + kHehe);
}

void CertificateEditor::DeleteCertificate()
{
    // Deletes from config_.table, so the table depends on the configuration.
    deleteRecord(config_.table);
}

// ---------------------------------------------------------------------------------------------
// Printing and offsets

namespace {

// The operators read the stored row and report their own failures: a look-up that has told why
// it found no row (or could not read) ends the print.
void PreviewStoredRow(printing::ReportOperatorBase& reportOperator, const QString& id)
{
    reportOperator.SetID(id);
    // A nonzero error number after SetID means the operator already reported the problem, so no
    // preview follows.
    if (reportOperator.LastError().number != 0)
        return;
    reportOperator.PreviewInfo();
}

}  // namespace

void CertificateEditor::PrintPartOne()
{
    printing::clsReportOperator reportOperator;
    // Box 0 holds the record ID, passed as text; the three print methods differ only in the
    // operator class.
    PreviewStoredRow(reportOperator, BoxText(0));
}

void CertificateEditor::PrintPartTwo()
{
    printing::clsReportOperator888 reportOperator;
    PreviewStoredRow(reportOperator, BoxText(0));
}

void CertificateEditor::PrintAllParameters()
{
    printing::clsReportOperator中 reportOperator;
    PreviewStoredRow(reportOperator, BoxText(0));
}

void CertificateEditor::PrintBatch()
{
    const QString from = beginId_->text();
    const QString to = endId_->text();
    // If either ID is empty, the method shows a message and returns before any operator is built.
    if (to.isEmpty() || from.isEmpty()) {
        MsgBox(QStringLiteral("清填写开始结束ID"));
        return;
    }
    printing::clsReportOperator中 reportOperator;
    // On a false return, the operator's own error description is shown.
    if (!reportOperator.PrintMore(from, to))
        MsgBox(reportOperator.LastError().description);
}

void CertificateEditor::SavePrintOffsets()
{
    // The step object is held until the method returns, covering the open and the update.
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    // A failed open reports OpenKopr's error and stops before any update.
    if (!connection) {
        ReportFailure(error);
        return;
    }
    // No condition: every row of the table takes the two offsets.
    if (!connection->exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?")
                              .arg(db::QuoteIdent(QString::fromUtf8(kOffsetTable)),
                                   db::QuoteIdent(QStringLiteral("高")),
                                   db::QuoteIdent(QStringLiteral("左右"))),
                          {text1_->text(), text2_->text()})) {
        ReportFailure(connection->lastError());
        return;
    }
    // The success message is reached only after exec succeeds.
    MsgBox(QStringLiteral("成功！") + kCrLf + kHehe, MsgIcon::Information);
}

}  // namespace kopr::editors
