#pragma once
// The code-table family as data: one row per member form (name, caption, table, layout, where
// its table lies, where its refill reads and which list of the chassis entry form it appends
// to), and the statements and message texts every member builds from its table's name. The one
// form class CodeTableForm is driven by these rows; no member has code of its own.
#include <QList>
#include <QRect>
#include <QString>

#include <vector>

namespace kopr::codetables {

// Where a code table lies: KOPR.mdb, or the catalog VELDO of code-table server A or B.
enum class Store { Kopr, ServerA, ServerB };

// The box layouts of the family. Narrow: Text3, Text1, Text2. SixBox: Text3, Text1, Text2,
// Text4..Text8 (速比 and the chassis cargo box). CargoBox: Text3, Text1, Text2, Text4..Text14 and
// the headings Label1, Label2 (大箱).
enum class Layout { Narrow, SixBox, CargoBox };

struct CodeTableMember {
    const char* form;     // objectName and registry name
    const char* caption;  // window caption
    const char* table;    // table, value column and message stem
    Layout layout;
    Store store;            // where 刷新, 查找, 增加 and 删除 work
    Store refillFrom;       // where the refill after 增加 reads
    const char* refillList; // the list of 底盘输入 the refill appends to; nullptr: no refill
};

// The name of the chassis entry form whose lists the refills append to.
extern const char* const kChassisEntryForm;

// The twenty members, plain ones first.
const std::vector<CodeTableMember>& CodeTableMembers();
// The member with this form name; nullptr when there is none.
const CodeTableMember* FindMember(const QString& form);

// One box of a layout: its number (TextN), its place (twips) and the column position it shows.
// Position 0 is ID (Text3); 增加 writes positions 1..n from the other boxes, in position order.
struct BoxPlace {
    int number;
    QRect twips;
    int position;
};
// The boxes of a layout in position order (Text3 first).
QList<BoxPlace> LayoutBoxes(Layout layout);
// Client area of a layout (twips).
QSize LayoutClientTwips(Layout layout);
QRect LayoutGridTwips(Layout layout);
bool ListsEveryColumn(Layout layout);  // the wide layouts list with SELECT *

// Statements (identifiers quoted, values bound).
QString ListStatement(const CodeTableMember& member);
QString FindStatement(const CodeTableMember& member);    // one bound value: the model
QString DeleteStatement(const CodeTableMember& member);  // one bound value: the ID
QString RefillStatement(const CodeTableMember& member);

// The five message texts of a member, built from its table's name.
struct CodeTableTexts {
    QString addQuestion;     // "你确定此操作吗？" CR LF "Korlan实业车辆有限公司<T>表" CR LF
    QString addSuccess;      // "Korlan实业(Pelvo)车辆有限公司<T>表维护成功"
    QString deleteQuestion;  // "是否删除<T>表？"
    QString deleteConfirm;   // "你确定此操作吗？" CR LF "删除<T>表的一条记录，请细心，不可恢复！" CR LF
    QString deleteSuccess;   // "<T>记录删除成功！"
};
CodeTableTexts TextsOf(const CodeTableMember& member);

// The failure text of 车辆型号查找, followed by the error's description.
extern const char* const kFindFailedText;

// The text 增加 stores for a box: leading and trailing blanks (U+0020) removed, every other
// character kept; never a null text, so an empty box stores an empty text.
QString StoredText(const QString& boxText);

}  // namespace kopr::codetables
