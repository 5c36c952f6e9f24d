#pragma once
// The delete step of the record forms: the rights gate, both questions (always asked), a
// connection for the statement, then, after Yes and OK, the rows whose key the form's box holds.
// Every outcome is told in a box. The defaults are those of the record dialogs beside the lists:
// the whole-number key ID, and a new SharedConnection after OK whatever the first answer was.
#include "Services.h"

#include <QString>

#include <functional>

namespace kopr {

namespace db {
class Connection;
}

struct RecordDelete {
    QString question;  // the first question (Yes/No)
    QString warning;   // the warning line of the second question (OK/Cancel)
    QString table;
    QString keyText;   // the key as the box holds it
    QString done;      // the success text

    enum class Key {
        Number,  // keyText must read as a whole number; otherwise it is refused
        Text,    // keyText is bound as text exactly as typed (an empty box: the empty text)
    };
    QString keyColumn = QStringLiteral("ID");
    Key key = Key::Number;
    // Number keys: reads keyText; nullptr takes any whole number, a sign and blanks around it allowed.
    bool (*parseKey)(const QString& text, qint64* key) = nullptr;
    // Number keys: the not-found box names the number read, else keyText without its blanks.
    bool notFoundNamesNumber = false;
    // True: a new SharedConnection, left open afterwards; false: a connection of its own.
    bool sharedConnection = true;
    // False: after No and OK not even the connection is made.
    bool connectAfterNo = true;
    // Runs on the connection right before the statement; false with *error shows error and stops.
    std::function<bool(db::Connection&, QString*)> check = nullptr;
    MsgIcon refusalIcon = MsgIcon::Information;  // a Number key that does not read
    MsgIcon notFoundIcon = MsgIcon::Information;
    MsgIcon failureIcon = MsgIcon::Critical;     // a connection, check or statement that fails
};

void DeleteRecordAfterQuestions(const RecordDelete& step);

}  // namespace kopr
