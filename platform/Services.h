#pragma once
// Every modal moment of the program (message boxes, file choosers, beeps, starting other
// programs) goes through these small services. The program installs the real ones; tests
// install recorders that answer from a script and keep what was asked.
#include <QString>
#include <QStringList>

class QWidget;

namespace kopr {

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    // Plain text, never markup; line breaks as \n or \r\n. The box shows any other control and
    // any invisible character as its code (EscapeControls), and a run without a break point too
    // long for the screen in lines that fit it.
    QString text;
    QString title;  // empty: the program's title
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0;  // index of the default button, from the left
};

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MsgResult show(const MessageRequest& request) = 0;
};

struct FileRequest {
    QString caption;
    QString directory;
    QString filter;
    bool save = false;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // Returns the chosen path, or an empty text when the user cancelled.
    virtual QString choose(const FileRequest& request) = 0;
};

class BeepService {
public:
    virtual ~BeepService() = default;
    virtual void beep() = 0;
};

class ShellService {
public:
    virtual ~ShellService() = default;
    // Opens a document with the desktop's handler; false when it could not be opened.
    virtual bool openDocument(const QString& path) = 0;
    // Starts a program without waiting for it; false when it could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

// The installed services. The setters take no ownership; nullptr restores the real service.
MessageService& Messages();
FileDialogService& FileDialogs();
BeepService& Beeps();
ShellService& Shell();
void SetMessageService(MessageService* service);
void SetFileDialogService(FileDialogService* service);
void SetBeepService(BeepService* service);
void SetShellService(ShellService* service);

// Shorthand for the message service. A box without a title shows ProgramTitle().
MsgResult MsgBox(const QString& text, MsgIcon icon = MsgIcon::None,
                 MsgButtons buttons = MsgButtons::Ok, const QString& title = QString(),
                 int defaultButton = 0);

}  // namespace kopr
