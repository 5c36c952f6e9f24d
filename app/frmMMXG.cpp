/*
 * A password-change dialog kept as a single instance. Instance() builds it on first use, the
 * opener names the operator through SetOperator, and the 确定修改 button runs confirm(). confirm()
 * reopens the shared connection and finds the operator's row by name. It checks the old password
 * against the stored value, requires the new password to be typed the same way twice, and writes
 * it back by the row's ID before closing. Each failure shows a box and leaves the dialog open.
 */
#include "frmMMXG.h"

#include "ControlFactory.h"
#include "Database.h"
#include "Edition.h"
#include "Globals.h"
#include "Look.h"
#include "PasswordHash.h"
#include "Services.h"
#include "ShownText.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

using kopr::MsgBox;
using kopr::MsgButtons;
using kopr::MsgIcon;

namespace {
// Guarded pointer: the dialog deletes itself on close (WA_DeleteOnClose), which sets this back to
// null, so the next Instance() builds a fresh dialog with empty boxes.
QPointer<frmMMXG> g_instance;
const QString kTitle = QStringLiteral("提示");
}  // namespace

frmMMXG* frmMMXG::Instance()
{
    if (!g_instance)
        g_instance = new frmMMXG;
    return g_instance;
}

frmMMXG* frmMMXG::Existing()
{
    return g_instance;
}

void frmMMXG::SetOperator(const QString& name)
{
    // Kept as stored so that the look-up in confirm() matches the row even where the shown text
    // differs by its escaped characters.
    operator_ = name;
    txtCZY_->setText(kopr::EscapeControls(name));
}

frmMMXG::frmMMXG(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMMXG"));
    setWindowTitle(QStringLiteral("密码修改"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kopr::Px(5325), kopr::Px(3990));
    setFont(kopr::SongTi(9));

    auto* frame1 = new QGroupBox(QStringLiteral("密码修改"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(kopr::TwipRect(240, 120, 4800, 2640));
    struct Row { const char* label; const char* name; bool password; };
    const Row rows[] = {{"操  作  员", "txtCZY", false},
                        {"旧  密  码", "txtJMM", true},
                        {"新  密  码", "txtXMM", true},
                        {"确定密码", "txtQDMM", true}};
    // Filled by the loop in the order of the rows: operator, old, new, confirmation. Each row sits
    // 540 twips below the last, so the fourth box's top is 390 + 3 * 540 = 2010.
    QLineEdit* boxes[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(rows[i].label), frame1);
        label->setGeometry(kopr::TwipRect(360, 420 + i * 540, 1200, 300));
        boxes[i] = new QLineEdit(frame1);
        boxes[i]->setObjectName(QString::fromUtf8(rows[i].name));
        boxes[i]->setGeometry(kopr::TwipRect(1680, 390 + i * 540, 2700, 330));
        if (rows[i].password) {
            boxes[i]->setEchoMode(QLineEdit::Password);
            boxes[i]->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
        }
    }
    txtCZY_ = boxes[0];
    txtJMM_ = boxes[1];
    txtXMM_ = boxes[2];
    txtQDMM_ = boxes[3];
    // Display only: confirm() reads operator_, not this box.
    txtCZY_->setEnabled(false);
    cmdQDXG_ = kopr::MakeXPButton(this, QStringLiteral("cmdQDXG"), QStringLiteral("确定修改"),
                                  QRect(2040, 2940, 1215, 375));
    connect(cmdQDXG_, &QAbstractButton::clicked, this, &frmMMXG::confirm);

    // Loading: the operator box starts empty; the opener fills it.
    txtCZY_->clear();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmMMXG::confirm()
{
    const kopr::db::WriteStep writing;
    QString error;
    if (!ReopenSharedConnection(&error)) {
        MsgBox(error, MsgIcon::Critical);
        return;
    }
    kopr::db::Connection& db = *SharedConnection;
    // The earlier edition leaves txtCZY empty: its change acts on the logged-in operator.
    const QString name = kopr::IsTessane() ? CurrentUserName : operator_;
    bool ok = false;
    QSqlQuery q = db.query(
        QStringLiteral("SELECT \"ID\", \"pass\" FROM \"系统用户表\" WHERE \"Czy\" = ? ORDER BY \"ID\""),
        {name}, &ok);
    if (!ok) {
        MsgBox(db.lastError(), MsgIcon::Critical);
        return;
    }
    if (!q.next()) {
        MsgBox(QStringLiteral("操作员 [") + kopr::EscapeControls(name) + QStringLiteral("] 没有找到！"), MsgIcon::Warning,
               MsgButtons::Ok, kTitle);
        return;
    }
    // The ID is kept so that the update reaches this very row. The query is then released before
    // any box appears, so no statement stays open on the shared connection while the clerk reads
    // it.
    const QVariant id = q.value(0);
    const QString stored = kopr::db::Text(q.value(1));
    q = QSqlQuery();

    if (!kopr::PasswordMatches(stored, txtJMM_->text())) {
        MsgBox(QStringLiteral("您输入的旧密码不对！"), MsgIcon::Warning, MsgButtons::Ok, kTitle);
        // Only the box that was wrong is cleared; the two new-password boxes keep their text.
        txtJMM_->clear();
        txtJMM_->setFocus();
        return;
    }
    if (txtXMM_->text() != txtQDMM_->text()) {
        MsgBox(QStringLiteral("两次输入的密码不一致！"), MsgIcon::Warning, MsgButtons::Ok, kTitle);
        txtXMM_->clear();
        txtQDMM_->clear();
        txtXMM_->setFocus();
        return;
    }
    // An empty new password is kept as the empty text: the login then takes the empty password.
    QString stored2;
    if (!txtXMM_->text().isEmpty()) {
        stored2 = kopr::HashPassword(txtXMM_->text());
        // An empty result from HashPassword counts as a failure, and nothing is written.
        if (stored2.isEmpty()) {
            MsgBox(QStringLiteral("密码加密失败！"), MsgIcon::Critical);
            return;
        }
    }
    int changed = 0;
    if (!db.exec(QStringLiteral("UPDATE \"系统用户表\" SET \"pass\" = ? WHERE \"ID\" = ?"), {stored2, id},
                 &changed)) {
        MsgBox(db.lastError(), MsgIcon::Critical);
        return;
    }
    // Zero rows changed means the row read above went away before the update.
    if (changed == 0) {
        MsgBox(QStringLiteral("操作员 [") + kopr::EscapeControls(name) + QStringLiteral("] 没有找到！"), MsgIcon::Warning,
               MsgButtons::Ok, kTitle);
        return;
    }
    MsgBox(QStringLiteral("密码修改成功！"), MsgIcon::Information, MsgButtons::Ok, kTitle);
    // Closing deletes the dialog, so the boxes holding the passwords go with it.
    close();
}
