/*
 * Runs one delete from a RecordDelete: the rights gate, both questions, a fresh shared connection,
 * then a parameterised DELETE by ID whose outcome, good or bad, is reported in a box.
 */
#include "RecordDelete.h"

#include "Database.h"
#include "Globals.h"
#include "Services.h"

namespace kopr {

void DeleteRecordAfterQuestions(const RecordDelete& step)
{
    if (!PassGate({4, 0, 6}))
        return;
    const MsgResult first = MsgBox(step.question, MsgIcon::Information, MsgButtons::YesNo,
                                   QStringLiteral("提示"));
    const MsgResult second =
        MsgBox(QStringLiteral("你确定此操作吗？\r\n") + step.warning + QStringLiteral("\r\n"),
               MsgIcon::Warning, MsgButtons::OkCancel, QStringLiteral("提示"));
    // Cancel on the second question ends here even after Yes to the first; No on the first still
    // reopens the shared connection before returning.
    if (second != MsgResult::Ok)
        return;
    QString error;
    if (!ReopenSharedConnection(&error)) {
        MsgBox(error, MsgIcon::Critical);
        return;
    }
    if (first != MsgResult::Yes)
        return;
    // The key is checked once the clerk has said Yes to both.
    bool isNumber = false;
    const qint64 id = step.keyText.trimmed().toLongLong(&isNumber);
    if (!isNumber) {
        MsgBox(QStringLiteral("ID [%1] 不是有效的记录号！").arg(step.keyText), MsgIcon::Information);
        return;
    }
    int deleted = 0;
    if (!SharedConnection->exec(QStringLiteral("DELETE FROM ") + db::QuoteIdent(step.table) +
                                    QStringLiteral(" WHERE \"ID\" = ?"),
                                {id}, &deleted)) {
        MsgBox(SharedConnection->lastError(), MsgIcon::Critical);
        return;
    }
    // Zero deleted rows means no row had this ID; the message shows the trimmed key text.
    if (deleted == 0) {
        MsgBox(QStringLiteral("ID [%1] 没有找到！").arg(step.keyText.trimmed()), MsgIcon::Information);
        return;
    }
    MsgBox(step.done);
}

}  // namespace kopr
