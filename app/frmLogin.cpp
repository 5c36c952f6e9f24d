#include "frmLogin.h"

#include "ControlFactory.h"
#include "Database.h"
#include "Edition.h"
#include "EndProgram.h"
#include "Globals.h"
#include "Look.h"
#include "PasswordHash.h"
#include "Services.h"
#include "ShownText.h"
#include "frmMain.h"
#include "modMain.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>

using kopr::MsgBox;
using kopr::MsgIcon;
using kopr::MsgButtons;

namespace {
QPointer<frmLogin> g_instance;

const QString kErrorTitle = QStringLiteral("错误提示");

// czyqx as a whole number; no value or not a number gives -1, a level no gate admits.
int levelFrom(const QVariant& czyqx)
{
    bool ok = false;
    const int level = kopr::db::Text(czyqx).trimmed().toInt(&ok);
    return ok ? level : -1;
}

// Reopens the shared connection and runs `sql` on it. On failure false with the description in
// *error, and *busy true when another program's lock held it past its wait.
bool querySharedUsers(const QString& sql, const QVariantList& values, QSqlQuery* q, QString* error,
                      bool* busy)
{
    if (!ReopenSharedConnection(error, busy))
        return false;
    bool ok = false;
    *q = SharedConnection->query(sql, values, &ok);
    if (!ok) {
        *error = SharedConnection->lastError();
        *busy = SharedConnection->lastFailureBusy();
        return false;
    }
    return true;
}

// How often the operators are read again while another program's lock keeps them out.
constexpr int kOperatorRetryMs = 500;
// How long one reading of them waits for its turn: long enough to get in between the commits of
// another program writing row after row, short enough that the window (and the box that tells a
// lock held on) stays usable while a lock is held on.
constexpr std::chrono::milliseconds kOperatorTurnWait(250);
// How long the window waits so before it tells the clerk, as a read that waits would.
constexpr qint64 kOperatorWaitMs = 5000;
}  // namespace

frmLogin* frmLogin::Instance()
{
    if (!g_instance) {
        g_instance = new frmLogin;
        g_instance->load();
    }
    return g_instance;
}

frmLogin* frmLogin::Existing()
{
    return g_instance;
}

void frmLogin::Unload()
{
    if (g_instance) {
        g_instance->timer1_->stop();
        g_instance->close();
        delete g_instance;
    }
}

frmLogin::frmLogin(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("用户登陆"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    build();
}

void frmLogin::build()
{
    setFixedSize(kopr::Px(7725), kopr::Px(3915));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 224, 192));
    setPalette(pal);
    setFont(kopr::SongTi(9));

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(kopr::TwipRect(240, 240, 7200, 900));
    image1->setText(kopr::ProgramTitle() + QStringLiteral("一致性证书管理系统"));
    image1->setFont(kopr::SongTi(16, true));

    shape1_ = new QFrame(this);
    shape1_->setObjectName(QStringLiteral("Shape1"));
    shape1_->setFrameShape(QFrame::Box);

    auto* label1 = new QLabel(QStringLiteral("用户名"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(kopr::TwipRect(240, 2700, 720, 300));
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(false);
    combo1_->setGeometry(kopr::TwipRect(960, 2670, 1800, 330));
    auto* label2 = new QLabel(QStringLiteral("密 码"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(kopr::TwipRect(2880, 2700, 600, 300));
    txtPass_ = new QLineEdit(this);
    txtPass_->setObjectName(QStringLiteral("txtPass"));
    txtPass_->setEchoMode(QLineEdit::Password);
    txtPass_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    txtPass_->setGeometry(kopr::TwipRect(3480, 2670, 1680, 330));
    xpButton1_ = kopr::MakeXPButton(this, QStringLiteral("XPButton1"), QStringLiteral("登陆(&O)"),
                                    QRect(5280, 2640, 1095, 375));
    xpButton2_ = kopr::MakeXPButton(this, QStringLiteral("XPButton2"), QStringLiteral("退出(&X)"),
                                    QRect(6450, 2640, 1095, 375));

    const QStringList footers = {QStringLiteral("Plenwick专用汽车有限公司"),
                                 QStringLiteral("技术支持：信息中心")};
    for (int i = 0; i < footers.size(); ++i) {
        auto* footer = new QLabel(footers.at(i), this);
        footer->setObjectName(QStringLiteral("Label3(%1)").arg(i));
        footer->setGeometry(kopr::TwipRect(240 + i * 3600, 3360, 3480, 300));
        statusLine_ = footer;
    }
    statusLineText_ = statusLine_->text();
    operatorRetry_ = new QTimer(this);
    operatorRetry_->setInterval(kOperatorRetryMs);
    connect(operatorRetry_, &QTimer::timeout, this, &frmLogin::readOperators);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));

    connect(timer1_, &QTimer::timeout, this, &frmLogin::tick);
    connect(xpButton1_, &QAbstractButton::clicked, this, &frmLogin::login);
    connect(xpButton2_, &QAbstractButton::clicked, this, [] { kopr::EndProgram(); });
    connect(txtPass_, &QLineEdit::returnPressed, this, &frmLogin::login);
}

void frmLogin::load()
{
    shape1_->setGeometry(0, 0, width(), height());
    shape1_->lower();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The window fades in from invisible: the first tick makes it visible.
    opacity_ = 0;
    setWindowOpacity(0.0);
    timer1_->start(20);

    readOperators();
}

// The window is not up yet when it first reads, so each reading waits its turn only briefly
// (kOperatorTurnWait): while another program's lock keeps the operators out the list is read again
// every half second, the bottom line says (from the second try on) that the window waits, and
// once the busy time has passed the read failure is told once. The tries go on while that box
// stands, so the list fills by itself when the lock ends, the box open or closed.
void frmLogin::readOperators()
{
    QSqlQuery q;
    QString error;
    bool busy = false;
    bool read = false;
    {
        const kopr::db::SharedWait turn({}, true, kOperatorTurnWait);
        read = querySharedUsers(QStringLiteral("SELECT \"Czy\" FROM \"系统用户表\" ORDER BY \"ID\""), {},
                                &q, &error, &busy);
    }
    if (read || !busy) {
        operatorRetry_->stop();
        statusLine_->setText(statusLineText_);
        if (!read) {
            MsgBox(error, MsgIcon::Critical);
            return;
        }
        combo1_->clear();
        // The list shows a name with its controls and invisible characters escaped; the login
        // takes it as stored.
        while (q.next()) {
            const QString name = kopr::db::Text(q.value(0));
            combo1_->addItem(kopr::EscapeControls(name), name);
        }
        combo1_->setCurrentIndex(-1);
        return;
    }
    if (!operatorRetry_->isActive()) {
        // A commit of the other program's passes before the next try, without a word.
        lockedFor_.start();
        lockTold_ = false;
        operatorRetry_->start();
        return;
    }
    statusLine_->setText(kopr::WaitingStatusText());
    if (!lockTold_ && lockedFor_.elapsed() >= kOperatorWaitMs) {
        lockTold_ = true;
        // The box waits for the clerk while the tries go on: one of them may fill the list and
        // stop them meanwhile. It is shown from an event of its own, since a timer does not fire
        // again inside its own handler.
        QTimer::singleShot(0, this, [error] { MsgBox(error, MsgIcon::Critical); });
    }
}

void frmLogin::tick()
{
    opacity_ += 5;
    if (opacity_ > 255) {
        timer1_->stop();
        return;
    }
    setWindowOpacity(opacity_ / 255.0);
}

void frmLogin::login()
{
    if (combo1_->currentIndex() < 0) {
        MsgBox(QStringLiteral("请选择登陆用户！"), MsgIcon::Warning, MsgButtons::Ok, kErrorTitle);
        return;
    }
    const QString name = combo1_->currentData().toString();
    QSqlQuery q;
    QString error;
    bool busy = false;
    if (!querySharedUsers(
            QStringLiteral("SELECT * FROM \"系统用户表\" WHERE \"Czy\" = ? ORDER BY \"ID\""),
            {name}, &q, &error, &busy)) {
        MsgBox(error, MsgIcon::Critical);
        return;
    }
    if (!q.next()) {
        // The name was listed but its row is gone.
        MsgBox(QStringLiteral("操作员 [") + kopr::EscapeControls(name) + QStringLiteral("] 没有找到！"), MsgIcon::Warning,
               MsgButtons::Ok, kErrorTitle);
        return;
    }
    const QString stored = kopr::db::Text(q.value(QStringLiteral("pass")));
    const QVariant rights = q.value(QStringLiteral("czyqx"));
    // The statement ends before any box: left open it would keep the other program from
    // committing while the box stands.
    q = QSqlQuery();
    if (!kopr::PasswordMatches(stored, txtPass_->text())) {
        MsgBox(QStringLiteral("密码错误！"), MsgIcon::Warning, MsgButtons::Ok, kErrorTitle);
        return;
    }
    UserLevel = levelFrom(rights);
    CurrentUserName = name;

    frmMain* main = frmMain::Instance();
    main->show();
    // The earlier edition has no operator field on the main window.
    if (!kopr::IsTessane())
        main->SetTextValue(3, name);
    // Unloaded at once, but freed only after the button's click (or the Enter key) has been
    // delivered: the handler runs inside an event of one of this window's own controls.
    g_instance = nullptr;
    timer1_->stop();
    operatorRetry_->stop();
    hide();
    deleteLater();
}
