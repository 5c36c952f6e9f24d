/*
 * Carries out one record deletion described by a RecordDelete: a rights gate, two questions asked
 * one after the other whatever the first answer, a connection, the key read from the box, an
 * optional check, then a DELETE with the key bound as a parameter. The number of deleted rows
 * picks between the not-found box and the success text. The connection is made after OK even when
 * the first answer was No, unless connectAfterNo is false, and the key is read only after Yes.
 */
#include "RecordDelete.h"

#include "Database.h"
#include "Globals.h"

namespace kopr {

void DeleteRecordAfterQuestions(const RecordDelete& step)
{
    // A refused gate ends the step with no question asked.
    if (!PassGate({4, 0, 6}))
        return;
    const QString hint = QStringLiteral("提示");
    const MsgResult first = MsgBox(step.question, MsgIcon::Information, MsgButtons::YesNo, hint);
    const MsgResult second =
        MsgBox(QStringLiteral("你确定此操作吗？\r\n") + step.warning + QStringLiteral("\r\n"),
               MsgIcon::Warning, MsgButtons::OkCancel, hint);
    // Cancel on the second question ends everything, whatever the first answer was.
    if (second != MsgResult::Ok)
        return;
    if (first != MsgResult::Yes && !step.connectAfterNo)
        return;
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection;
    if (step.sharedConnection) {
        if (ReopenSharedConnection(&error))
            connection = SharedConnection;
    } else {
        // A connection of its own; on failure it stays null and error holds the reason.
        connection = db::OpenKopr(&error);
    }
    if (!connection) {
        MsgBox(error, step.failureIcon);
        return;
    }
    // After No and OK only the connection was made, and a shared one is left open.
    if (first != MsgResult::Yes)
        return;

    // The key is read once the clerk has said Yes to both.
    QVariant key;
    QString named;  // the key as the not-found box names it
    if (step.key == RecordDelete::Key::Text) {
        named = step.keyText;
        // A null keyText is bound as the empty text rather than as NULL.
        key = step.keyText.isNull() ? QStringLiteral("") : step.keyText;
    } else {
        qint64 id = 0;
        bool isNumber = false;
        if (step.parseKey)
            isNumber = step.parseKey(step.keyText, &id);
        else
            id = step.keyText.trimmed().toLongLong(&isNumber);
        if (!isNumber) {
            MsgBox(step.keyColumn + QStringLiteral(" [") + step.keyText +
                       QStringLiteral("] 不是有效的记录号！"),
                   step.refusalIcon);
            return;
        }
        key = id;
        // With notFoundNamesNumber the box names " +42 " as 42, otherwise as +42.
        named = step.notFoundNamesNumber ? QString::number(id) : step.keyText.trimmed();
    }
    if (step.check && !step.check(*connection, &error)) {
        MsgBox(error, step.failureIcon);
        return;
    }
    int deleted = 0;
    // Table and column go in as quoted identifiers and the key as a bound value; deleted receives
    // the number of rows removed.
    if (!connection->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                              .arg(db::QuoteIdent(step.table), db::QuoteIdent(step.keyColumn)),
                          {key}, &deleted)) {
        MsgBox(connection->lastError(), step.failureIcon);
        return;
    }
    // No matching row is not treated as a failure: it shows the not-found box with its own icon.
    if (deleted == 0) {
        MsgBox(step.keyColumn + QStringLiteral(" [") + named + QStringLiteral("] 没有找到！"),
               step.notFoundIcon);
        return;
    }
    MsgBox(step.done);
}

}  // namespace kopr
