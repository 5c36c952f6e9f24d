/*
 * Builds the user-management child window of the main frame: a sortable list of users read from
 * the User table, and a group box shown in the list's place for adding or editing one user.
 * Instance creates the form and reads the list once, and ShowInMain shows it maximised in
 * frmMain's MDI area. cmdAdd_Click and cmdEdit_Click fill the box and set the OK button's caption,
 * which cmdOK_Click reads to choose between INSERT and UPDATE; editKey_ holds the stored name that
 * the update matches. Rights come from mayManage, and a delete or update reports when the user was
 * already gone.
 */
#include "frmUser.h"

#include "ControlFactory.h"
#include "Database.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "Md5.h"
#include "Services.h"
#include "ShownText.h"
#include "frmMain.h"
#include "modMain.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>

using kopr::MsgBox;
using kopr::MsgButtons;
using kopr::MsgIcon;
using kopr::MsgResult;

namespace {

// Becomes null when the form is destroyed, and XPButton1_Click clears it early, so the next
// Instance builds a new form.
QPointer<frmUser> g_instance;

// Same role value as kUserNameRole; they do not clash because the type is kept on column 2 and the
// name on column 1.
constexpr int kUserStyleRole = Qt::UserRole;
// The user's name as stored, on the name column: the column shows it escaped (EscapeControls).
constexpr int kUserNameRole = Qt::UserRole;
// Caption of cmdOK_ in add mode; cmdOK_Click compares the button's caption with it to tell an add
// from an edit.
const QString kAddCaption = QStringLiteral("添加");
const QString kOperationFailed = QStringLiteral("操作失败，可能是该用户名已经存在！");

// Rows order by the text of the sort column, without regard to case, so user IDs order as text
// ("10" before "9").
class UserRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // The column comes from the tree's current sort column, or 0 for a row not yet in a tree;
        // lowercasing before a locale-aware compare makes "Bob" and "bob" equal.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::localeAwareCompare(text(column).toLower(), other.text(column).toLower()) < 0;
    }
};

// The small icon of user type n (1 to 4): a figure in the type's colour.
QIcon typeIcon(int type)
{
    // One colour per type, indexed by type - 1; a type outside 1..4 gets an empty icon, so that
    // row shows none.
    static const QColor colours[] = {QColor(70, 130, 180), QColor(60, 160, 90),
                                     QColor(220, 140, 30), QColor(200, 50, 50)};
    if (type < 1 || type > 4)
        return QIcon();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[type - 1]);
    // A head circle above a rounded body, within the 16 by 16 pixmap.
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    return QIcon(pixmap);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(kopr::Px(left), kopr::Px(top));
    label->adjustSize();
    return label;
}

// A row's user name: stored as it is, shown with its controls and invisible characters escaped,
// so that a name with a direction control shows as typed, not turned around.
void setUserName(QTreeWidgetItem* row, const QString& name)
{
    // Column 1 shows the escaped text; the raw name in the data role is what edits, deletes and
    // the own-user checks compare and send to SQL.
    row->setText(1, kopr::EscapeControls(name));
    row->setData(1, kUserNameRole, name);
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

frmUser* frmUser::Instance()
{
    if (!g_instance) {
        g_instance = new frmUser;
        // The list is read only when the form is created; later calls return the form without
        // reading it again.
        g_instance->ReadList();
    }
    return g_instance;
}

void frmUser::ReadList()
{
    QString error;
    // On failure the form is marked as failed to load and the error is shown, but the form is
    // still returned.
    if (!LoadUserList(&error)) {
        kopr::SetLoadFailed(this, true);
        MsgBox(error, MsgIcon::Critical);
    }
}

frmUser* frmUser::Existing()
{
    return g_instance;
}

frmUser* frmUser::ShowInMain()
{
    frmUser* form = Instance();
    frmMain::Instance()->ShowChild(form, true);
    return form;
}

void frmUser::Unload()
{
    if (!g_instance)
        return;
    frmUser* form = g_instance;
    g_instance = nullptr;
    // Inside the MDI area the form is wrapped in a QMdiSubWindow; deleting the wrapper deletes the
    // form with it. Otherwise the bare form is closed and deleted.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        sub->close();
        delete sub;
    } else {
        form->close();
        delete form;
    }
}

frmUser::frmUser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("用户管理 "));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(kopr::SongTi(9));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(154, 210, 248));
    setPalette(palette);
    resize(kopr::Px(9075), kopr::Px(6840));
    build();
}

void frmUser::build()
{
    PicTop_ = new QWidget(this);
    PicTop_->setObjectName(QStringLiteral("PicTop"));
    PicTop_->setGeometry(kopr::TwipRect(45, 45, 6780, 450));
    PicTop_->setAutoFillBackground(true);
    QPalette grey = PicTop_->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    PicTop_->setPalette(grey);
    imgIcon_ = new QLabel(PicTop_);
    imgIcon_->setObjectName(QStringLiteral("imgIcon"));
    imgIcon_->setGeometry(kopr::TwipRect(60, -15, 480, 480));
    // Uses the picture of frmMain's hidden item cmdLeft(6); naming frmMain::Instance creates the
    // frame if needed, and no picture is set when the item is absent.
    if (XButton* item = frmMain::Instance()->cmdLeft(6))
        imgIcon_->setPixmap(item->Picture());
    auto* title = makeLabel(PicTop_, QStringLiteral("Label1"), QStringLiteral("用户管理"), 600, 120);
    title->setFont(kopr::SongTi(10.5, true));
    setTextColour(title, Qt::white);
    title->adjustSize();

    cmdAdd_ = kopr::MakeXPButton(this, QStringLiteral("cmdAdd"), QStringLiteral("添加(&A)"),
                                 QRect(240, 660, 1095, 345));
    cmdEdit_ = kopr::MakeXPButton(this, QStringLiteral("cmdEdit"), QStringLiteral("修改(&E)"),
                                  QRect(1440, 660, 1095, 345));
    cmdDel_ = kopr::MakeXPButton(this, QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"),
                                 QRect(2640, 660, 1095, 345));
    XPButton1_ = kopr::MakeXPButton(this, QStringLiteral("XPButton1"), QStringLiteral("关闭"),
                                    QRect(3840, 660, 855, 375));

    // The list and freItem_ share one rectangle; ShowItemFrame shows one and hides the other.
    List1_ = new QTreeWidget(this);
    List1_->setObjectName(QStringLiteral("List1"));
    List1_->setGeometry(kopr::TwipRect(240, 1140, 4380, 2895));
    List1_->setRootIsDecorated(false);
    List1_->setUniformRowHeights(true);
    List1_->setAllColumnsShowFocus(true);
    List1_->setIconSize(QSize(16, 16));
    List1_->setHeaderLabels({QStringLiteral("用户ID"), QStringLiteral("用户名"),
                             QStringLiteral("用户类型")});
    List1_->setColumnWidth(0, kopr::Px(1005));
    List1_->setColumnWidth(1, kopr::Px(3000));
    List1_->setColumnWidth(2, kopr::Px(1500));
    List1_->header()->setSectionsClickable(true);
    // Sorting is driven by List1_ColumnClick rather than by the tree's own sorting, so rows keep
    // the query's order until a header is clicked.
    List1_->header()->setSortIndicatorShown(false);
    // Lets eventFilter turn the Delete key in the list into a delete.
    List1_->installEventFilter(this);
    connect(List1_->header(), &QHeaderView::sectionClicked, this, &frmUser::List1_ColumnClick);
    connect(List1_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (selectedRow())
            cmdEdit_Click();
    });

    freItem_ = new QGroupBox(QStringLiteral(" 添加用户 "), this);
    freItem_->setObjectName(QStringLiteral("freItem"));
    freItem_->setGeometry(kopr::TwipRect(240, 1140, 4380, 2895));
    freItem_->hide();
    makeLabel(freItem_, QStringLiteral("Label2"), QStringLiteral("用户名："), 360, 435);
    txtUser_ = kopr::MakeFTextBox(freItem_, QStringLiteral("txtUser"), QRect(1200, 360, 2835, 300));
    makeLabel(freItem_, QStringLiteral("Label5"), QStringLiteral("密  码："), 360, 915);
    txtPW_ = kopr::MakeFTextBox(freItem_, QStringLiteral("txtPW"), QRect(1200, 840, 2835, 300), true);
    makeLabel(freItem_, QStringLiteral("Label3"), QStringLiteral("确  认："), 360, 1395);
    txtPW2_ = kopr::MakeFTextBox(freItem_, QStringLiteral("txtPW2"), QRect(1200, 1320, 2835, 300),
                                 true);
    makeLabel(freItem_, QStringLiteral("Label4"), QStringLiteral("类  型："), 360, 1875);
    cboStyle_ = kopr::MakeFCombo(freItem_, QStringLiteral("cboStyle"), QRect(1200, 1800, 2835, 300));
    cboStyle_->setEnabledText(false);
    // The hint that an empty password keeps the old one; only cmdEdit_Click shows it.
    lbPW_ = makeLabel(freItem_, QStringLiteral("lbPW"), QStringLiteral("密码不改留空"), 360, 2400);
    setTextColour(lbPW_, QColor(0, 0, 128));
    lbPW_->hide();
    cmdOK_ = kopr::MakeXPButton(freItem_, QStringLiteral("cmdOK"), kAddCaption,
                                QRect(1740, 2310, 1095, 345));
    cmdOK_->setFont(kopr::SongTi(9));
    cmdExit_ = kopr::MakeXPButton(freItem_, QStringLiteral("cmdExit"), QStringLiteral("取消"),
                                  QRect(2940, 2310, 1095, 345));

    connect(cmdAdd_, &QAbstractButton::clicked, this, &frmUser::cmdAdd_Click);
    connect(cmdEdit_, &QAbstractButton::clicked, this, &frmUser::cmdEdit_Click);
    connect(cmdDel_, &QAbstractButton::clicked, this, &frmUser::cmdDel_Click);
    connect(cmdOK_, &QAbstractButton::clicked, this, &frmUser::cmdOK_Click);
    connect(cmdExit_, &QAbstractButton::clicked, this, &frmUser::cmdExit_Click);
    connect(XPButton1_, &QAbstractButton::clicked, this, &frmUser::XPButton1_Click);
}

// Names user types 1 to 4; any other number gives the empty text.
QString frmUser::GetUserStyleString(long lngUserStyle)
{
    switch (lngUserStyle) {
    case 1: return QStringLiteral("员工");
    case 2: return QStringLiteral("初级管理员");
    case 3: return QStringLiteral("中级管理员");
    case 4: return QStringLiteral("高级管理员");
    default: return QString();
    }
}

QString frmUser::UserStyleText(long lngUserStyle)
{
    // Example: type 3 gives "3－中级管理员". The combo lists types from 1 upward, so its index i stands
    // for type i + 1.
    return QString::number(lngUserStyle) + QStringLiteral("－") + GetUserStyleString(lngUserStyle);
}

bool frmUser::LoadUserList(QString* error)
{
    QString failure;
    // Opens its own connection; when opening fails the query is never run, ok stays false, and the
    // error comes from the open's failure text instead of the connection.
    kopr::db::ConnectionPtr connection = kopr::db::OpenKopr(&failure);
    bool ok = false;
    QSqlQuery rows;
    if (connection)
        rows = connection->query(
            QStringLiteral(R"(SELECT "UserID", "UserName", "UserStyle" FROM "User" ORDER BY "UserID" DESC)"),
            {}, &ok);
    if (!ok) {
        if (error)
            *error = connection ? connection->lastError() : failure;
        return false;
    }

    // Clearing deletes every row, so editRow_ is reset here to keep it from pointing at a deleted
    // row.
    List1_->clear();
    editRow_ = nullptr;
    int count = 0;
    while (rows.next()) {
        const int type = rows.value(2).toInt();
        auto* row = new UserRow(List1_);
        row->setText(0, kopr::db::Text(rows.value(0)));
        row->setIcon(0, typeIcon(type));
        setUserName(row, kopr::db::Text(rows.value(1)));
        row->setText(2, UserStyleText(type));
        row->setData(2, kUserStyleRole, type);
        ++count;
    }
    // Reapplies the sort last chosen by a header click, since the query returns rows with the
    // highest UserID first.
    if (sorted_)
        List1_->sortItems(sortColumn_, sortOrder_);
    kopr::SetLoadFailed(this, false);
    SetStatusText(2, QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 条用户员记录."));
    return true;
}

void frmUser::LoadUserStyleList()
{
    cboStyle_->Clear();
    // Types 3 and 4 are offered to level 10 only; numbers past 4 name no type.
    const int highest = UserLevel == 10 ? 4 : 2;
    for (int type = 1; type <= highest; ++type)
        cboStyle_->AddItem(UserStyleText(type));
    cboStyle_->setCurrentIndex(-1);
}

void frmUser::ShowItemFrame(bool show)
{
    // While the box is shown, add, edit and delete are disabled, so the box's state cannot be
    // replaced mid-edit.
    List1_->setVisible(!show);
    freItem_->setVisible(show);
    cmdAdd_->setEnabled(!show);
    cmdEdit_->setEnabled(!show);
    cmdDel_->setEnabled(!show);
}

QTreeWidgetItem* frmUser::selectedRow() const
{
    const QList<QTreeWidgetItem*> rows = List1_->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

bool frmUser::mayManage(int rowType)
{
    // A row may be managed when its type is below the operator's UserLevel, or when that level is
    // 4. Example: level 2 manages type 1 only; level 4 or 10 manages types 1 to 4.
    return rowType < UserLevel || UserLevel == 4;
}

void frmUser::cmdAdd_Click()
{
    cmdOK_->setCaption(kAddCaption);
    freItem_->setTitle(QStringLiteral(" 添加用户 "));
    txtUser_->clear();
    txtPW_->clear();
    txtPW2_->clear();
    lbPW_->hide();
    LoadUserStyleList();
    cboStyle_->setEnabled(true);
    // A new user defaults to the first type.
    cboStyle_->setListIndex(0);
    editRow_ = nullptr;
    editKey_.clear();
    ShowItemFrame(true);
    txtUser_->setFocus();
}

void frmUser::cmdEdit_Click()
{
    QTreeWidgetItem* row = selectedRow();
    if (!row) {
        MsgBox(QStringLiteral("请先选择一个用户。"), MsgIcon::Critical);
        return;
    }
    const int type = row->data(2, kUserStyleRole).toInt();
    if (!mayManage(type)) {
        MsgBox(QStringLiteral("您没有权限编辑该用户！"), MsgIcon::Warning);
        List1_->setFocus();
        return;
    }
    const QString name = row->data(1, kUserNameRole).toString();
    // Operators do not change their own type.
    cboStyle_->setEnabled(name.compare(CurrentUserName, Qt::CaseInsensitive) != 0);
    txtUser_->setText(name);
    editRow_ = row;
    // The name as stored before editing; the UPDATE matches it even when the name box is changed.
    editKey_ = name;
    // Kept for cmdOK_Click when the type box is disabled for the operator's own row.
    editType_ = type;
    txtPW_->clear();
    txtPW2_->clear();
    LoadUserStyleList();
    cboStyle_->setListIndex(type - 1);
    lbPW_->show();
    cmdOK_->setCaption(QStringLiteral("修改"));
    freItem_->setTitle(QStringLiteral(" 修改用户 "));
    ShowItemFrame(true);
    txtUser_->setFocus();
}

void frmUser::cmdDel_Click()
{
    QTreeWidgetItem* row = selectedRow();
    if (!row) {
        MsgBox(QStringLiteral("请先选择一个用户。"), MsgIcon::Critical);
        return;
    }
    const int type = row->data(2, kUserStyleRole).toInt();
    const QString name = row->data(1, kUserNameRole).toString();
    if (!mayManage(type)) {
        MsgBox(QStringLiteral("您没有权限删除该用户！"), MsgIcon::Warning);
        List1_->setFocus();
        return;
    }
    // The own-user check ignores case, the same way cmdEdit_Click locks the type box.
    if (name.compare(CurrentUserName, Qt::CaseInsensitive) == 0) {
        MsgBox(QStringLiteral("不能删除自己。"), MsgIcon::Information);
        List1_->setFocus();
        return;
    }
    // The name is shown escaped, so control characters in it cannot rearrange the question.
    if (MsgBox(QStringLiteral("确定删除这个用户吗： [") + GetUserStyleString(type) +
                   QStringLiteral("] ") + kopr::EscapeControls(name),
               MsgIcon::Information, MsgButtons::OkCancel) != MsgResult::Ok) {
        List1_->setFocus();
        return;
    }
    const kopr::db::WriteStep writing;
    kopr::db::Connection& db = GlobalConnection();
    int deleted = 0;
    // deleted receives the number of rows removed, which tells a real deletion from a user already
    // gone.
    if (!db.exec(QStringLiteral(R"(DELETE FROM "User" WHERE "UserName" = ?)"), {name}, &deleted)) {
        MsgBox(db.lastError(), MsgIcon::Critical);
        List1_->setFocus();
        return;
    }
    if (deleted == 0) {
        // Someone else removed the user meanwhile: say so instead of reporting a deletion.
        MsgBox(QStringLiteral("用户 ") + kopr::EscapeControls(name) + QStringLiteral(" 已不存在。"), MsgIcon::Critical);
    } else {
        SetStatusText(2, QStringLiteral("删除用户 ") + name + QStringLiteral(" 成功."));
    }
    // The row leaves the list in both cases, since the user is absent from the table either way.
    delete row;
    List1_->setFocus();
}

void frmUser::cmdOK_Click()
{
    const QString name = txtUser_->text();
    const QString password = txtPW_->text();
    // The mode is read back from the button caption set by cmdAdd_Click or cmdEdit_Click.
    const bool addMode = cmdOK_->Caption() == kAddCaption;
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("必须填写用户名。"), MsgIcon::Information);
        txtUser_->setFocus();
        return;
    }
    if (addMode && password.isEmpty()) {
        MsgBox(QStringLiteral("必须填写密码。"), MsgIcon::Information);
        txtPW_->setFocus();
        return;
    }
    if (addMode && txtPW2_->text().isEmpty()) {
        MsgBox(QStringLiteral("必须填写确认密码。"), MsgIcon::Information);
        txtPW2_->setFocus();
        return;
    }
    // Also checked in edit mode: two empty boxes pass and keep the stored password, while a single
    // filled box fails here.
    if (password != txtPW2_->text()) {
        MsgBox(QStringLiteral("密码前后不一致。"), MsgIcon::Information);
        txtPW2_->setFocus();
        return;
    }
    // The operator's own row keeps its type (its box is disabled); otherwise a type must be chosen.
    int type = editType_;
    if (addMode || cboStyle_->isEnabled()) {
        if (cboStyle_->ListIndex() < 0) {
            MsgBox(QStringLiteral("必须选择用户类型。"), MsgIcon::Information);
            cboStyle_->setFocus();
            return;
        }
        type = cboStyle_->ListIndex() + 1;
    }

    // The digest is made only for a non-empty password; in add mode the checks above guarantee
    // one, so *digest is set for the INSERT.
    std::optional<QString> digest;
    if (!password.isEmpty()) {
        digest = Md5Hex(password);
        if (!digest) {
            MsgBox(kOperationFailed, MsgIcon::Critical);
            return;
        }
    }

    // Only the statement is the clerk's write (with the connection's open): the list read again
    // after it is a read.
    kopr::db::Connection* db = nullptr;
    // The lambda leaves db set, so the failure branches can read its error; the WriteStep lasts
    // only for the statement, not for the list read afterwards.
    const auto write = [&](const QString& sql, const QVariantList& values, int* affected) {
        const kopr::db::WriteStep writing;
        db = &GlobalConnection();
        return db->exec(sql, values, affected);
    };
    if (addMode) {
        if (!write(QStringLiteral(R"(INSERT INTO "User" ("UserName", "UserPW", "UserStyle") VALUES (?, ?, ?))"),
                   {name, *digest, type}, nullptr)) {
            // A wait for the other program that ran out, or a read-only KOPR.mdb, is told as such,
            // not as a taken name.
            MsgBox(db->lastFailureTold() ? db->lastError() : kOperationFailed, MsgIcon::Critical);
            return;
        }
        QString error;
        // The list is read again after an add, so the new row shows with the ID the table gave it.
        if (!LoadUserList(&error)) {
            // The user is added; only the list could not be read again.
            MsgBox(error, MsgIcon::Critical);
            return;
        }
        SetStatusText(2, QStringLiteral("添加用户 ") + name + QStringLiteral(" 成功."));
    } else {
        int changed = 0;
        // Without a new password, the UPDATE leaves UserPW out, so the stored digest is kept.
        const bool ok =
            digest ? write(QStringLiteral(R"(UPDATE "User" SET "UserName" = ?, "UserPW" = ?, "UserStyle" = ? WHERE "UserName" = ?)"),
                           {name, *digest, type, editKey_}, &changed)
                   : write(QStringLiteral(R"(UPDATE "User" SET "UserName" = ?, "UserStyle" = ? WHERE "UserName" = ?)"),
                           {name, type, editKey_}, &changed);
        // No changed row: the user was removed meanwhile, so nothing was stored.
        if (!ok || changed == 0) {
            MsgBox(!ok && db->lastFailureTold() ? db->lastError() : kOperationFailed, MsgIcon::Critical);
            return;
        }
        // The edited row is updated in place instead of reading the list again; editRow_ is null
        // if the list was read again since the edit began.
        if (editRow_) {
            setUserName(editRow_, name);
            editRow_->setText(2, UserStyleText(type));
            editRow_->setData(2, kUserStyleRole, type);
        }
        SetStatusText(2, QStringLiteral("修改用户 ") + name + QStringLiteral(" 成功."));
    }
    // Leaves the box and returns to the list, as 取消 does.
    cmdExit_Click();
}

void frmUser::cmdExit_Click()
{
    ShowItemFrame(false);
    List1_->setFocus();
}

void frmUser::XPButton1_Click()
{
    // Released once the click has been delivered; the next naming creates the form afresh.
    if (g_instance == this)
        g_instance = nullptr;
    // Closes the MDI wrapper when there is one, so the child window goes away and not just the
    // form inside it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmUser::List1_ColumnClick(int column)
{
    // Clicking the same header again flips the order; a new column starts ascending. Example: 用户名
    // clicked twice sorts A to Z, then Z to A.
    if (column == sortColumn_) {
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        sortColumn_ = column;
        sortOrder_ = Qt::AscendingOrder;
    }
    sorted_ = true;
    List1_->sortItems(sortColumn_, sortOrder_);
}

bool frmUser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (selectedRow())
            cmdDel_Click();
        // The Delete key is consumed even with no row selected, so the tree never handles it
        // itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmUser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Margins of the design, measured inside the window frame.
    List1_->setGeometry(kopr::Px(240), kopr::Px(1140), qMax(0, width() - 32),
                        qMax(0, height() - kopr::Px(1140) - 13));
    // The grey title bar follows the window's width.
    PicTop_->resize(qMax(0, width() - 6), PicTop_->height());
    update();
}

void frmUser::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(166, 166, 166));
    // A grey border drawn 2 pixels inside the form's edges.
    painter.drawRect(QRect(QPoint(2, 2), QPoint(width() - 3, height() - 3)));
}
