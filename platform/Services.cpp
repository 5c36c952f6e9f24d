#include "Services.h"

#include "Globals.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace kopr {
namespace {

class QtMessageService : public MessageService {
public:
    MsgResult show(const MessageRequest& r) override
    {
        QMessageBox box(QApplication::activeWindow());
        // Messages are plain text: a file's or a record's name in one that looks like markup
        // (<b>, &amp;) shows as it is.
        box.setTextFormat(Qt::PlainText);
        box.setText(r.text);
        box.setWindowTitle(r.title.isEmpty() ? ProgramTitle() : r.title);
        switch (r.icon) {
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::None: break;
        }
        struct Choice { QMessageBox::StandardButton button; MsgResult result; };
        std::vector<Choice> choices;
        switch (r.buttons) {
        case MsgButtons::Ok: choices = {{QMessageBox::Ok, MsgResult::Ok}}; break;
        case MsgButtons::OkCancel:
            choices = {{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
            break;
        case MsgButtons::YesNo:
            choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
            break;
        case MsgButtons::YesNoCancel:
            choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No},
                       {QMessageBox::Cancel, MsgResult::Cancel}};
            break;
        case MsgButtons::RetryCancel:
            choices = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
            break;
        case MsgButtons::AbortRetryIgnore:
            choices = {{QMessageBox::Abort, MsgResult::Abort}, {QMessageBox::Retry, MsgResult::Retry},
                       {QMessageBox::Ignore, MsgResult::Ignore}};
            break;
        }
        QMessageBox::StandardButtons set;
        for (const Choice& c : choices)
            set |= c.button;
        box.setStandardButtons(set);
        if (r.defaultButton >= 0 && r.defaultButton < int(choices.size()))
            box.setDefaultButton(choices[size_t(r.defaultButton)].button);
        const int answer = box.exec();
        for (const Choice& c : choices)
            if (answer == c.button)
                return c.result;
        return choices.size() > 1 ? MsgResult::Cancel : MsgResult::Ok;
    }
};

class QtFileDialogService : public FileDialogService {
public:
    QString choose(const FileRequest& r) override
    {
        QWidget* parent = QApplication::activeWindow();
        return r.save ? QFileDialog::getSaveFileName(parent, r.caption, r.directory, r.filter)
                      : QFileDialog::getOpenFileName(parent, r.caption, r.directory, r.filter);
    }
};

class QtBeepService : public BeepService {
public:
    void beep() override { QApplication::beep(); }
};

class QtShellService : public ShellService {
public:
    bool openDocument(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

MessageService* g_messages = nullptr;
FileDialogService* g_files = nullptr;
BeepService* g_beeps = nullptr;
ShellService* g_shell = nullptr;

template <typename Real, typename Base>
Base& realOr(Base* installed)
{
    static Real real;
    return installed ? *installed : real;
}

}  // namespace

MessageService& Messages() { return realOr<QtMessageService>(g_messages); }
FileDialogService& FileDialogs() { return realOr<QtFileDialogService>(g_files); }
BeepService& Beeps() { return realOr<QtBeepService>(g_beeps); }
ShellService& Shell() { return realOr<QtShellService>(g_shell); }
void SetMessageService(MessageService* service) { g_messages = service; }
void SetFileDialogService(FileDialogService* service) { g_files = service; }
void SetBeepService(BeepService* service) { g_beeps = service; }
void SetShellService(ShellService* service) { g_shell = service; }

MsgResult MsgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title,
                 int defaultButton)
{
    MessageRequest request;
    request.text = text;
    request.title = title;
    request.icon = icon;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return Messages().show(request);
}

}  // namespace kopr
