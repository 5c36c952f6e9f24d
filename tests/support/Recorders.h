#pragma once
// Recording stand-ins for the program's services: they answer from a script and keep every
// request, so tests can check what the operator would have seen.
#include "Services.h"

#include <QList>
#include <functional>
#include <QQueue>

namespace kopr::test {

class RecordingMessages : public MessageService {
public:
    MsgResult show(const MessageRequest& request) override;
    // Answers for the next boxes, in order; without one a box answers its first button.
    void answer(MsgResult result) { answers.enqueue(result); }
    QStringList texts() const;
    QString lastText() const { return requests.isEmpty() ? QString() : requests.last().text; }
    void clear() { requests.clear(); answers.clear(); }

    QList<MessageRequest> requests;
    QQueue<MsgResult> answers;
    // Called with each box as it is shown (before it is answered).
    std::function<void(const MessageRequest&)> shown;
};

class RecordingFileDialogs : public FileDialogService {
public:
    QString choose(const FileRequest& request) override;
    QList<FileRequest> requests;
    QQueue<QString> answers;  // an empty queue answers as a cancel
};

class RecordingBeeps : public BeepService {
public:
    void beep() override { ++count; }
    int count = 0;
};

class RecordingShell : public ShellService {
public:
    bool openDocument(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    QStringList opened;
    QStringList started;
};

// The shell of a machine where no program opens a document: it records the document and says
// it could not open it.
class FailingShell : public RecordingShell {
public:
    bool openDocument(const QString& path) override;
};

}  // namespace kopr::test
