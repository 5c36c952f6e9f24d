#include "Services.h"

#include "Globals.h"
#include "ShownText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace kopr {
namespace {

// The message with its controls and invisible characters escaped (EscapeControls), line by
// line: its line breaks (\n, \r\n) stay line breaks, any other control shows as its code.
QString EscapeLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool crlf = i + 1 < lines.size() && lines.at(i).endsWith(u'\r');
        QString line = EscapeControls(crlf ? lines.at(i).chopped(1) : lines.at(i));
        if (crlf)
            line += u'\r';
        lines[i] = line;
    }
    return lines.join(u'\n');
}

// The text with each run that has no break point and is wider than widthPx broken between
// characters into lines that fit (FitToWidth); the box wraps the rest at its break points.
QString BreakLongRuns(const QString& text, const QFontMetrics& metrics, int widthPx)
{
    QString broken;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype to = breaks.toNextBoundary(); to >= 0; to = breaks.toNextBoundary()) {
        const QString run = text.mid(from, to - from);
        from = to;
        broken += metrics.horizontalAdvance(run) > widthPx
                      ? FitToWidth(run, metrics, widthPx).join(u'\n')
                      : run;
    }
    return broken;
}

// A message box whose text is shown whole on the screen it stands on. The box wraps a long
// text at its break points in a width of half the screen, at most 500 pixels, and a run without
// one (a long name, a path) would widen it up to the screen's width and be cut there: such a run
// is broken into lines of that width.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        fitText();
        QMessageBox::showEvent(event);
    }

private:
    void fitText()
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // The box stands over its parent window, on that one's screen, though it may not know
        // that screen yet when it is shown.
        QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
        if (!label || !on)
            return;
        // The label is as wide as its longest line yet. A box that holds a line too long for
        // it is that line's width and what the box takes beside it (icon, margins), its buttons
        // narrower than either.
        const int lineWidth = label->sizeHint().width();
        const int beside = sizeHint().width() - lineWidth;
        const int widest = qMin(on->availableGeometry().width() / 2, 500) - beside;
        if (lineWidth > widest && widest > 0)
            setText(BreakLongRuns(text(), label->fontMetrics(), widest));
    }
};

class QtMessageService : public MessageService {
public:
    MsgResult show(const MessageRequest& r) override
    {
        MessageBox box(QApplication::activeWindow());
        // Messages are plain text: a file's or a record's name in one that looks like markup
        // (<b>, &amp;) shows as it is, and one with a control or an invisible character as it is.
        box.setTextFormat(Qt::PlainText);
        box.setText(EscapeLines(r.text));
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
