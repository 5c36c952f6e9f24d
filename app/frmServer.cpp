/*
 * Builds the fixed-size SQL Server settings dialog as a single instance, checks its four boxes,
 * tries a test connection with them and, only when it succeeds, saves the settings, reads them
 * back and closes. The test uses its own named connection, which is removed before the outcome is
 * shown, so each click of 确定 starts afresh. On any failure nothing is saved and the dialog stays
 * open for another try.
 */
#include "frmServer.h"

#include "ControlFactory.h"
#include "Database.h"
#include "Look.h"
#include "Services.h"
#include "modSQL.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSqlDatabase>

using kopr::MsgBox;
using kopr::MsgIcon;

namespace {
// A QPointer becomes null by itself when the form, deleted on close, is destroyed, so Instance
// then builds a new one.
QPointer<frmServer> g_instance;
// The test connection gets its own name, so registering and removing it leaves other connections
// of the program alone.
const QString kTestConnectionName = QStringLiteral("frmServer-test");

// Places a label at a position in design units that kopr::Px converts to pixels, and sizes it to
// its text.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(kopr::Px(left), kopr::Px(top));
    label->adjustSize();
    return label;
}
}  // namespace

frmServer* frmServer::Instance()
{
    if (!g_instance)
        g_instance = new frmServer;
    return g_instance;
}

frmServer* frmServer::Existing()
{
    return g_instance;
}

void frmServer::Unload()
{
    if (g_instance) {
        frmServer* form = g_instance;
        // Cleared before closing, so anything reached during the close sees no instance.
        g_instance = nullptr;
        form->close();
        delete form;
    }
}

frmServer::frmServer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmServer"));
    setWindowTitle(QStringLiteral("设置 SQL 服务器"));
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kopr::Px(5400), kopr::Px(3000));
    setFont(kopr::SongTi(9));

    makeLabel(this, QStringLiteral("Label1"), QStringLiteral("服务器："), 360, 345);
    makeLabel(this, QStringLiteral("Label2"), QStringLiteral("用户名："), 360, 765);
    makeLabel(this, QStringLiteral("Label3"), QStringLiteral("密  码："), 360, 1185);
    makeLabel(this, QStringLiteral("Label4"), QStringLiteral("数据库："), 360, 1605);
    txtServer_ = kopr::MakeFTextBox(this, QStringLiteral("txtServer"), QRect(1260, 300, 2700, 300));
    txtUser_ = kopr::MakeFTextBox(this, QStringLiteral("txtUser"), QRect(1260, 720, 2700, 300));
    txtPW_ = kopr::MakeFTextBox(this, QStringLiteral("txtPW"), QRect(1260, 1140, 2700, 300), true);
    txtDB_ = kopr::MakeFTextBox(this, QStringLiteral("txtDB"), QRect(1260, 1560, 2700, 300));

    lbPW_ = makeLabel(this, QStringLiteral("lbPW"), QStringLiteral("(密码已隐藏)"), 4050, 1185);
    lbPW_->hide();
    lbCT_ = makeLabel(this, QStringLiteral("lbCT"), QStringLiteral("测试连接中..."), 360, 2250);
    QPalette blue = lbCT_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lbCT_->setPalette(blue);
    lbCT_->hide();

    cmdOK_ = kopr::MakeXPButton(this, QStringLiteral("cmdOK"), QStringLiteral("确定"),
                                QRect(2520, 2160, 1095, 345));
    cmdExit_ = kopr::MakeXPButton(this, QStringLiteral("cmdExit"), QStringLiteral("取消"),
                                  QRect(3720, 2160, 1095, 345));
    connect(cmdOK_, &QAbstractButton::clicked, this, &frmServer::cmdOK_Click);
    connect(cmdExit_, &QAbstractButton::clicked, this, &frmServer::cmdExit_Click);

    // Centres the dialog in the primary screen's available area; without a primary screen it keeps
    // its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmServer::cmdOK_Click()
{
    // The boxes are checked in this order and focus goes to the first empty one; the password may
    // be empty.
    if (txtServer_->text().isEmpty()) {
        MsgBox(QStringLiteral("必须填写 SQL 服务器名称或 IP 地址。"), MsgIcon::Information);
        txtServer_->setFocus();
        return;
    }
    if (txtUser_->text().isEmpty()) {
        MsgBox(QStringLiteral("必须填写 SQL 服务器的用户名。"), MsgIcon::Information);
        txtUser_->setFocus();
        return;
    }
    if (txtDB_->text().isEmpty()) {
        MsgBox(QStringLiteral("必须填写数据库的名称。"), MsgIcon::Information);
        txtDB_->setFocus();
        return;
    }

    // The label is painted and pending events are run so that the testing text is visible before
    // the blocking connection attempt.
    lbCT_->show();
    lbCT_->repaint();
    QCoreApplication::processEvents();

    const QString server = txtServer_->text();
    const QString user = txtUser_->text();
    const QString password = txtPW_->text();
    const QString database = txtDB_->text();
    bool connected = false;
    QString failure;
    {
        // The handle lives only in this block: removeDatabase warns and leaves the connection in
        // use while a handle still exists, so the handle must be gone first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kTestConnectionName);
        connected = OpenSqlServerConnection(db, server, user, password, database);
        if (!connected)
            failure =
                kopr::db::ErrorText(db.lastError(), QStringLiteral("无法连接 SQL 服务器。"));
        db.close();
    }
    QSqlDatabase::removeDatabase(kTestConnectionName);

    if (!connected) {
        MsgBox(failure, MsgIcon::Critical);
        lbCT_->hide();
        return;
    }
    // Settings are saved only after a successful test, then read back with LoadSqlServerSettings
    // before the dialog closes.
    MsgBox(QStringLiteral("连接 ") + server + QStringLiteral(" 成功！"), MsgIcon::Information);
    SaveSqlServerSettings(server, user, password, database);
    LoadSqlServerSettings();
    close();
}

void frmServer::cmdExit_Click()
{
    close();
}
