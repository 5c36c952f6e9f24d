#pragma once
// The delete step of the record dialogs that stand beside the lists: the rights gate, both
// questions (always asked), a new SharedConnection, then, after OK and Yes, the row whose key
// the dialog's box holds. Every outcome is told in a box.
#include <QString>

namespace kopr {

struct RecordDelete {
    QString question;  // the first question (Yes/No)
    QString warning;   // the warning line of the second question (OK/Cancel)
    QString table;
    QString keyText;   // the key as the box holds it; must be a whole number
    QString done;      // the success text
};

void DeleteRecordAfterQuestions(const RecordDelete& step);

}  // namespace kopr
