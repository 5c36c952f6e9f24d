/*
 * Builds the four sheet-import dialogs from a table of designs and runs their button actions
 * against KOPR. Show looks a design up by form name, reuses the open window kept in g_instances or
 * constructs one, and the constructor lays the controls out in twips from that design and wires
 * each button to a member action. Importing goes through StageSheet, which reads the sheet whole
 * and replaces the staging table in one transaction. The submits then copy staged rows onward,
 * imputed into imputedAAA inside KOPR or Quorin底号KR into Quorin底号 on the VUMA server. The
 * path-save step is state shared by every 导EXCALL表AA window.
 */
#include "ImportDialog.h"

#include "ChildReader.h"
#include "ControlFactory.h"
#include "Database.h"
#include "Edition.h"
#include "EndProgram.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "OutsideServer.h"
#include "Services.h"
#include "ShownText.h"
#include "SubmitColumns.h"
#include "Workbook.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <iterator>

namespace kopr::exchange {

// One import dialog's design: captions, the staging table and its texts, the rows read.
struct ImportDesign {
    const char* name;
    const char* caption;
    const char* label1;  // nullptr: none
    const char* label3;
    const char* label2;
    const char* option1;
    int clientWidth;   // twips
    int clientHeight;  // twips
    const char* confirmText;
    const char* table;  // the staging table and its sheet
    const char* clearedMessage;
    const char* progressText;
    // The first sheet row staged, counted from 1; StageSheet treats 0 or less as 1.
    int firstRow;
    // Both the row limit handed to the reader and the end of the staging loop.
    int lastRow;
    const char* doneText;
    const char* templateFile;  // relative to the program folder
    // Entry 0's pointer here doubles as the marker for the review button in the constructor, so it
    // is compared by address, not by text.
    const char* command4;      // nullptr: none
    const char* command5;      // nullptr: none
    // Chooses the alternative layout of the top row with the 保存数据 button, which runs SavePath.
    bool pathRow;              // 导EXCALL表AA: the path row with "保存数据" only
    // Turns on the gate before import, the 合格证数据表7 table and 主品零件.xls template when Option2 is
    // checked, and SubmitQuorinRows behind Command5.
    bool quorin;
};

namespace {

// ImputedColumns returns these in this order and SubmitImputedRows copies by these names, so
// spelling and order must match the imputed and imputedAAA tables.
const char* const kImputedColumns[] = {
    "合格证编号",
    "底盘号",
    "底盘ID",
    "底盘合格证编号",
    "发动机号",
    "银行托管",
    "保修手册",
    "车价",
    "销售领用",
    "经销商",
    "办证日期",
    "合格证打印日期",
    "参数表打印日期",
    "检查员代码",
    "检查员姓名",
    "操作员代码",
    "操作员姓名",
    "业务类型",
    "办证依据代码",
    "办证依据名称",
    "新车办证点代码",
    "办证点代码",
    "作废日期",
    "回收日期",
    "企业ID",
    "企业名称",
    "车辆型号",
    "车辆类型",
    "车辆名称",
    "车身颜色",
    "品牌",
    "VN码",
    "PZMC",
    "发动机型号",
    "排量",
    "功率",
    "前轮距",
    "后轮距",
    "外廓尺寸长",
    "外廓尺寸宽",
    "外廓尺寸高",
    "燃料种类",
    "排放标准",
    "转向形式",
    "货厢尺寸长",
    "货厢尺寸宽",
    "货厢尺寸高",
    "轴数",
    "轴距",
    "弹簧片数",
    "轮胎数",
    "轮胎规格",
    "总质量",
    "额定质量",
    "整备质量",
    "准牵引总质量",
    "载质量系数",
    "半挂鞍座最大质量",
    "额定载客",
    "驾驶室准乘人数",
    "前制动方式",
    "后制动方式",
    "前制动操作方式",
    "后制动操作方式",
    "最高车速",
    "批号",
    "发证日期",
    "最新修改日期",
    "操作员",
    "回收ID",
    "备注",
    "原合格证序号",
    "底盘型号",
    "底盘型号2",
    "改装厂名称",
    "合格证分类",
    "监管时间",
    "解除时间",
    "作废业务类型",
    "监管确认日期",
    "生产日期",
    "合格证编号1",
    "企业标准",
    "生产地址",
    "其它信息"
};

// One entry per form; an entry's position is also its slot in g_instances, so entries must not be
// reordered while windows are open.
const ImportDesign kDesigns[] = {
    {"导EXCALL表", "从文件导入整车维护", "支持excel格式的导入，excel内的每一个字段不得有空否则会出错误。",
     "查看导入文件格式说明", "导入文件名：", "公告参数A", 7995, 4500,
     "导整车维护表，请细心，不可恢复！", "公告参数A", "整车维护数据表清零成功！",
     "正在导入数据表数据......", 2, 2000, "Tavel公告参数据表共成功导入",
     "导入模版/Tavel公告参数A.xls", "导入查空", nullptr, false, false},
    {"导EXCALL表AA", "导入数据库路径", nullptr, "查看导入文件格式说明", "导入数据库路径：",
     "底盘维护表A", 7995, 1185, "导底盘维护，请细心，不可恢复！", "Korlan特商底盘A",
     "底盘维护数据表清零成功！", "正在导入合格证数据表数据......", 2, 3000, "合格证数据表共成功导入",
     "导入模版/Korlan特商底盘A.xls", nullptr, nullptr, true, false},
    {"导EXCALL表BBB", "从文件导入", "说明：支持excel格式的导入，excel内的每一个字段不得有空否则会出错误。",
     "导入文件格式说明", "导入文件名：", "合格证数据表A", 7965, 4500,
     "导供货零件合同价表，请细心，不可恢复！", "imputed", "合格证数据表清零成功！",
     "正在导入合格证数据表数据......", 1, 2000, "合格证数据表共成功导入", "imputed.xls",
     "查   错", "向合格证数据表提交数据", false, false},
    {"导EXCALL表Quorin底号", "从文件导入Quorin底号",
     "说明：本功能把文件中的数据导入到本资料库中。目前只支持excel格式的文件。", "导入文件格式说明",
     "导入文件名：", "Quorin底号", 6765, 4500, "导供货零件合同价表，请细心，不可恢复！", "合格证数据表A",
     "合格证数据表A成功！", "正在导入Quorin底号KR数据......", 1, 2000, "Quorin底号KR共成功导入",
     "Quorin底号KR.xls", "查   错", "向Quorin底号提交数据", false, true},
};

// The literals in this file are UTF-8, so every one goes through this before reaching Qt.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Linear search by form name; nullptr for an unknown name, which makes Show return nullptr.
const ImportDesign* designOf(const QString& name)
{
    for (const ImportDesign& d : kDesigns)
        if (u(d.name) == name)
            return &d;
    return nullptr;
}

// The open dialogs, one per design; weak pointers, so nothing outlives its window.
QPointer<ImportDialog> g_instances[std::size(kDesigns)];

// The same search returning the position; -1 when unknown. Show and Unload call it only after the
// name was found.
int indexOf(const QString& name)
{
    for (size_t i = 0; i < std::size(kDesigns); ++i)
        if (u(kDesigns[i].name) == name)
            return int(i);
    return -1;
}

// A function-local static, so it is built on first use; it stays empty until SetPathSaveStep
// installs a step.
std::function<void(const QString&)>& pathSaveStep()
{
    static std::function<void(const QString&)> step;
    return step;
}

// With text "X" this gives "你确定此操作吗？\r\nX\r\n".
QString confirmation(const char* text)
{
    return QStringLiteral("你确定此操作吗？\r\n") + u(text) + QStringLiteral("\r\n");
}

// True only when the clerk chose Ok; Cancel or closing the box stops the caller.
bool confirmed(const char* text)
{
    return MsgBox(confirmation(text), MsgIcon::Warning, MsgButtons::OkCancel, QStringLiteral("提示"))
           == MsgResult::Ok;
}

void showFailure(const QString& description)
{
    MsgBox(description, MsgIcon::Critical);
}

// A label that runs an action when clicked: the template link.
class LinkLabel : public QLabel {
public:
    // The underline, blue text and hand cursor only make it look like a link; the click itself is
    // handled in mouseReleaseEvent.
    LinkLabel(const QString& text, QWidget* parent, std::function<void()> action)
        : QLabel(text, parent), action_(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        setPalette(p);
    }

protected:
    // Runs the action on the release of any mouse button, after QLabel has had the event.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (action_)
            action_();
    }

private:
    std::function<void()> action_;
};

}  // namespace

QStringList ImputedColumns()
{
    QStringList list;
    for (const char* c : kImputedColumns)
        list << u(c);
    return list;
}

// Counts are reset first, so *added reads 0 after any failure.
bool StageSheet(const QString& file, const QString& table, int firstRow, int lastRow, int* added,
                QString* error)
{
    if (added)
        *added = 0;
    const db::WriteStep writing;
    QString openError;
    db::ConnectionPtr c = db::OpenKopr(&openError);
    if (!c) {
        *error = openError;
        return false;
    }
    // Lets an empty column list tell a table that is not there (read succeeded) from a failed read
    // (the connection's error).
    bool read = false;
    const QStringList columns = c->columns(table, &read);
    if (columns.isEmpty()) {
        *error = read ? QStringLiteral("数据表 [%1] 没有找到！").arg(table) : c->lastError();
        return false;
    }
    // The reader is asked for the rows read and the table's columns, nothing beyond.
    QList<QVariantList> rows;
    if (!workbook::ReadSheet(file, table, lastRow, int(columns.size()), &rows, error))
        return false;
    QList<QVariantList> staged;
    // Index r is the (r+1)th row read: with firstRow 2 and lastRow 2000, r runs 1..1999, so the
    // first row read is skipped; with firstRow 1 it is staged.
    for (int r = qMax(firstRow, 1) - 1; r < rows.size() && r < lastRow; ++r) {
        const QVariantList& row = rows.at(r);
        if (row.isEmpty() || db::Text(row.first()).isEmpty())
            continue;  // an empty first cell passes the row over; the rows after it are read
        QVariantList values;
        values.reserve(columns.size());
        // Each staged row is padded with null values up to the table's width, so every insert gets
        // one value per column.
        for (int i = 0; i < columns.size(); ++i)
            values << (i < row.size() ? row.at(i) : QVariant());
        staged << values;
    }
    // Counted before the transaction but handed out only after it commits.
    const int count = int(staged.size());
    // Delete and inserts share one transaction: if any insert fails, the staging table keeps its
    // old rows.
    if (!c->transaction([&] {
            return c->exec(QStringLiteral("DELETE FROM ") + db::QuoteIdent(table)) &&
                   c->execEach(db::InsertStatement(table, columns), staged);
        })) {
        *error = c->lastError();
        return false;
    }
    if (added)
        *added = count;
    return true;
}

// design_ refers to an entry of kDesigns, which lives for the whole program.
ImportDialog::ImportDialog(const ImportDesign& design) : design_(design)
{
    setObjectName(u(design.name));
    setWindowTitle(u(design.caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Closing destroys the window; its QPointer slot then reads null, so the next Show builds a
    // new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(SongTi(9));
    // The design's size is in twips; Px turns it into pixels, and the fixed size stops resizing.
    setFixedSize(Px(design.clientWidth), Px(design.clientHeight));
    const int w = design.clientWidth;

    if (design.label1) {
        auto* label1 = new QLabel(u(design.label1), this);
        label1->setObjectName(QStringLiteral("Label1"));
        QPalette p = label1->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label1->setPalette(p);
        label1->setGeometry(TwipRect(120, 165, w - 240, 255));
    }
    auto* label2 = new QLabel(u(design.label2), this);
    label2->setObjectName(QStringLiteral("Label2"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    auto* command1 = new QPushButton(QStringLiteral("浏览..."), this);
    command1->setObjectName(QStringLiteral("Command1"));
    auto* label3 = new LinkLabel(u(design.label3), this, [this] { ShowImportTemplate(); });
    label3->setObjectName(QStringLiteral("Label3"));
    // 导EXCALL表AA puts label, field and button on one row and adds the save button; every other
    // design uses two rows.
    if (design.pathRow) {
        label2->setGeometry(TwipRect(120, 240, 1800, 255));
        text1_->setGeometry(TwipRect(1920, 120, 4200, 315));
        command1->setGeometry(TwipRect(6240, 105, 1500, 345));
        label3->setGeometry(TwipRect(4680, 480, 2400, 255));
        auto* save = MakeXPButton(this, QStringLiteral("XPButton1"), QStringLiteral("保存数据"),
                                  QRect(3120, 720, 1335, 375));
        connect(save, &XPButton::clicked, this, [this] { SavePath(); });
    } else {
        label2->setGeometry(TwipRect(120, 480, 1800, 255));
        text1_->setGeometry(TwipRect(120, 720, w - 1935, 315));
        command1->setGeometry(TwipRect(w - 1695, 705, 1500, 345));
        label3->setGeometry(TwipRect(4680, 480, w - 4800, 255));
    }
    // Below the visible area on 导EXCALL表AA, as its design has them.
    auto* frame = new QGroupBox(QStringLiteral("导入数据类型"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(TwipRect(120, 1200, w - 240, 855));
    option1_ = new QRadioButton(u(design.option1), frame);
    option1_->setObjectName(QStringLiteral("Option1"));
    option1_->setGeometry(TwipRect(360, 360, 2400, 300));
    option1_->setChecked(true);
    option2_ = new QRadioButton(QStringLiteral("主品零件"), frame);
    option2_->setObjectName(QStringLiteral("Option2"));
    option2_->setGeometry(TwipRect(3240, 360, 2400, 300));
    text2_ = new QTextEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setFont(SongTi(10.5));
    QPalette green = text2_->palette();
    green.setColor(QPalette::Text, QColor(0, 128, 0));
    text2_->setPalette(green);
    text2_->setGeometry(TwipRect(120, 2235, w - 240, 1620));

    // Buttons are placed right to left, each followed by a 120-twip gap: with w 7965, Command3
    // starts at 6750, Command4 at 5415 and Command5 at 2880.
    int right = w - 120;
    auto addButton = [&](const char* name, const QString& caption, int width) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        right -= width;
        b->setGeometry(TwipRect(right, 4080, width, 375));
        right -= 120;
        return b;
    };
    QPushButton* command3 = addButton("Command3", QStringLiteral("取消"), 1095);
    // The earlier edition's 导EXCALL表 has no way to the review screen (no Command4).
    const bool reviewButtonLeftOut = IsTessane() && design.command4 == kDesigns[0].command4;
    if (design.command4 && !reviewButtonLeftOut) {
        QPushButton* command4 = addButton("Command4", u(design.command4), 1215);
        // 导EXCALL表's opens the review screen; the "查   错" buttons do nothing.
        if (design.command4 == kDesigns[0].command4)
            connect(command4, &QPushButton::clicked, this,
                    [] { ShowForm(QStringLiteral("导入查空")); });
    }
    if (design.command5) {
        QPushButton* command5 = addButton("Command5", u(design.command5), 2415);
        connect(command5, &QPushButton::clicked, this, [this] { Submit(); });
    }
    // Sits at the left edge, apart from the right-aligned row.
    auto* command2 = new QPushButton(QStringLiteral("导EXCAL表"), this);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setGeometry(TwipRect(120, 4080, 1335, 375));
    connect(command2, &QPushButton::clicked, this, [this] { ImportSheetToTable(); });
    connect(command1, &QPushButton::clicked, this, [this] { ChooseImportFile(); });
    connect(command3, &QPushButton::clicked, this, [this] { close(); });
}

// Option2 on the Quorin form redirects the import to 合格证数据表7; every other case uses the design's
// table.
QString ImportDialog::stagingTable() const
{
    if (design_.quorin && !option1_->isChecked())
        return QStringLiteral("合格证数据表7");
    return u(design_.table);
}

QString ImportDialog::TemplatePath() const
{
    if (design_.quorin && !option1_->isChecked())
        return ProgramFolder() + QStringLiteral("主品零件.xls");
    return ProgramFolder() + u(design_.templateFile);
}

// Gate, confirmation, then staging; nothing is read when either is refused.
void ImportDialog::ImportSheetToTable()
{
    if (design_.quorin && !PassGate({16, 0, 6, 21}))
        return;
    if (!confirmed(design_.confirmText))
        return;
    const QString table = stagingTable();
    // StageSheet blocks until it finishes; the window is disabled meanwhile so its buttons cannot
    // start a second import.
    setEnabled(false);
    int added = 0;
    QString error;
    const bool ok = StageSheet(text1_->text(), table, design_.firstRow, design_.lastRow, &added, &error);
    setEnabled(true);
    if (!ok) {
        // Stopped by the clerk while the sheet was read: nothing was written.
        if (!child::IsCancelled(error))
            MsgBox(QStringLiteral("导入失败！\r\n") + error, MsgIcon::Critical);
        return;
    }
    // The count closes the last line: with 150 rows added the text ends "共成功导入150条数据。".
    MsgBox(u(design_.clearedMessage), MsgIcon::None, MsgButtons::Ok, QStringLiteral("系统提示"));
    text2_->setPlainText(u(design_.progressText) + QStringLiteral("\n") + u(design_.doneText) +
                         QString::number(added) + QStringLiteral("条数据。"));
}

// The first showing lists every file; from then on, even after a cancel, the chooser offers the
// Excel filter.
void ImportDialog::ChooseImportFile()
{
    FileRequest request;
    if (filterSet_)
        request.filter = QStringLiteral("Excel文件(*.xls *.xlsx *.ods)");
    const QString chosen = FileDialogs().choose(request);
    filterSet_ = true;
    if (!chosen.isEmpty())
        text1_->setText(chosen);
}

// The existence check comes first so a missing template and a file that cannot be opened get
// different messages.
void ImportDialog::ShowImportTemplate()
{
    const QString path = TemplatePath();
    if (!QFileInfo(path).isFile()) {
        MsgBox(QStringLiteral("文件 [") + EscapeControls(path) + QStringLiteral("] 没有找到！"), MsgIcon::Critical);
        return;
    }
    if (!Shell().openDocument(path))
        MsgBox(QStringLiteral("无法打开文件 [") + EscapeControls(path) + QStringLiteral("]"), MsgIcon::Critical);
}

// An installed step replaces SavePathStep entirely; it receives the field's text as typed.
void ImportDialog::SavePath()
{
    if (pathSaveStep())
        pathSaveStep()(text1_->text());
    else
        SavePathStep(text1_->text());
}

// The Quorin design submits to the outside server; every other design with Command5 submits
// imputed.
void ImportDialog::Submit()
{
    if (design_.quorin)
        SubmitQuorinRows();
    else
        SubmitImputedRows();
}

// Null for an unknown name and also once the window was closed and deleted.
ImportDialog* ImportDialog::Existing(const QString& formName)
{
    const int i = indexOf(formName);
    return i < 0 ? nullptr : g_instances[i].data();
}

// A window already open is only raised and activated, keeping its field contents.
ImportDialog* ImportDialog::Show(const QString& formName)
{
    const ImportDesign* design = designOf(formName);
    if (!design)
        return nullptr;
    ImportDialog* form = Existing(formName);
    if (!form) {
        form = new ImportDialog(*design);
        g_instances[indexOf(formName)] = form;
    }
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// The slot is cleared before the deferred delete, so a Show arriving meanwhile builds a new window
// instead of returning one about to go.
void ImportDialog::Unload(const QString& formName)
{
    if (ImportDialog* form = Existing(formName)) {
        g_instances[indexOf(formName)] = nullptr;
        form->hide();
        form->deleteLater();
    }
}

// Table order, which is the order RegisterImportForms registers them.
QStringList ImportDialog::FormNames()
{
    QStringList names;
    for (const ImportDesign& d : kDesigns)
        names << u(d.name);
    return names;
}

// A failure shows the connection's error, or the open error when no connection was made.
bool SavePathWithoutRestart(const QString& path)
{
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr c = db::OpenKopr(&error);
    // Every row of 路径 takes the path, as the one-row table has always been written.
    if (!c || !c->exec(QStringLiteral("UPDATE \"路径\" SET \"路径\" = ?"), {path})) {
        showFailure(c ? c->lastError() : error);
        return false;
    }
    // The connection is released before the modal message, so it is not held while the box waits.
    c.reset();
    MsgBox(QStringLiteral("路径一致性证书表成功！\r\n呵呵"), MsgIcon::Information);
    return true;
}

void SetPathSaveStep(std::function<void(const QString&)> step)
{
    pathSaveStep() = std::move(step);
}

// The restart question comes only after the path was stored; Yes ends the program.
void SavePathStep(const QString& path)
{
    if (!SavePathWithoutRestart(path))
        return;
    if (MsgBox(QStringLiteral("请退出系统重新启动程序?"), MsgIcon::None, MsgButtons::YesNo) == MsgResult::Yes)
        EndProgram();
}

// Copy and delete share one transaction: if either fails, imputed keeps its rows and imputedAAA
// gains none.
void SubmitImputedRows()
{
    if (!PassGate({8, 0, 6, 4, 28}))
        return;
    if (!confirmed("导合格证数据表表，请细心，不可恢复！"))
        return;
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr c = db::OpenKopr(&error);
    if (!c) {
        showFailure(error);
        return;
    }
    // The copy names the columns from ImputedColumns, in that order.
    const QString copy =
        CopyStatement(QStringLiteral("imputedAAA"), QStringLiteral("imputed"), ImputedColumns());
    if (!c->transaction([&] {
            return c->exec(copy) && c->exec(QStringLiteral("DELETE FROM \"imputed\""));
        })) {
        showFailure(c->lastError());
        return;
    }
    // The connection is released before the two messages are shown.
    c.reset();
    MsgBox(QStringLiteral("清零成功！"), MsgIcon::None, MsgButtons::Ok, QStringLiteral("系统提示"));
    MsgBox(QStringLiteral("合格证数据表成功!"));
}

// Runs a single INSERT … SELECT on the server without a transaction of its own; the server
// connection ends with `server` at return.
void SubmitQuorinRows()
{
    if (!PassGate({16, 0, 6, 21}))
        return;
    if (!confirmed("导Quorin底号表，请细心，不可恢复！"))
        return;
    outside::OutsideDatabase server(QStringLiteral("VUMA"));
    if (!server.open()) {
        showFailure(server.lastError());
        return;
    }
    // Quorin底号KR keeps its rows: a second submit copies them again, each copy with its own time.
    const QString sql = QStringLiteral(
        "INSERT INTO \"Quorin底号\" (\"车型\",\"VIN码\",\"发动机号\",\"Selk计划号\",\"备注\",\"时间\") "
        "SELECT \"车型\",\"VIN码\",\"发动机号\",\"Selk计划号\",\"备注\",%1 FROM \"Quorin底号KR\"")
        .arg(outside::Now(server.dialect()));
    if (!server.exec(sql)) {
        showFailure(server.lastError());
        return;
    }
    MsgBox(QStringLiteral("Quorin底号成功!"));
}

// Each closure holds its own copy of the name, so the registry opens and unloads by that name
// through Show and Unload.
void RegisterImportForms()
{
    for (const QString& name : ImportDialog::FormNames())
        RegisterForm(name, {[name]() -> QWidget* { return ImportDialog::Show(name); },
                            [name] { ImportDialog::Unload(name); }});
}

}  // namespace kopr::exchange
