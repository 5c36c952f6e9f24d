/*
 * Describes the twenty code-table member forms as one static table and derives from it everything
 * a member needs. A member is looked up by form name, then its layout gives the box positions, the
 * client and grid sizes, and whether listing uses SELECT *. The statements and the five message
 * texts are built from the member's table name, which also serves as its value column. StoredText
 * prepares each box's text before it is stored.
 */
#include "CodeTableDesign.h"

#include "Database.h"
#include "Globals.h"

#include <QSize>
#include <QStringList>

namespace kopr::codetables {

const char* const kChassisEntryForm = "底盘输入";
const char* const kFindFailedText = "取得信息时发生错误：";

const std::vector<CodeTableMember>& CodeTableMembers()
{
    using L = Layout;
    using S = Store;
    // Built once on the first call and never changed, so pointers into it stay valid. 速比 and 速比底盘
    // share the table 速比, and 轮距 and 轮距底盘 both append to Combo23.
    static const std::vector<CodeTableMember> members = {
        // The plain members keep the tables the chassis forms read; they refill nothing.
        {"气缸数和排列", "气缸数和排列", "气缸数和排列", L::Narrow, S::Kopr, S::Kopr, nullptr},
        {"车身形式", "车身形式", "车身形式", L::Narrow, S::Kopr, S::Kopr, nullptr},
        {"车轮数", "车轮数", "车轮数", L::Narrow, S::Kopr, S::Kopr, nullptr},
        {"底盘型号", "底盘型号", "底盘型号", L::Narrow, S::Kopr, S::Kopr, nullptr},
        {"离合器型式", "离合器型式", "离合器型式", L::Narrow, S::Kopr, S::Kopr, nullptr},
        {"变速器型式", "变速器型式", "变速器型式", L::Narrow, S::Kopr, S::Kopr, nullptr},
        {"驱动轴", "驱动轴", "驱动轴", L::Narrow, S::Kopr, S::Kopr, nullptr},
        // The wide members.
        {"大箱", "大箱", "大箱", L::CargoBox, S::Kopr, S::Kopr, nullptr},
        {"速比", "速比", "速比", L::SixBox, S::Kopr, S::Kopr, nullptr},
        {"速比底盘", "速比", "速比", L::SixBox, S::Kopr, S::Kopr, "Combo13"},
        {"大箱底盘", "大箱", "大箱", L::SixBox, S::Kopr, S::Kopr, nullptr},
        // The chassis members. The chassis entry form keeps no body type, so 车身形式底盘 appends
        // nowhere.
        {"轮距底盘", "轮距", "轮距", L::Narrow, S::Kopr, S::Kopr, "Combo23"},
        {"车身形式底盘", "车身形式底盘", "车身形式", L::Narrow, S::Kopr, S::Kopr, nullptr},
        {"离合器型式底盘", "离合器型式", "离合器型式", L::Narrow, S::Kopr, S::Kopr, "Combo5"},
        {"气缸数和排列底盘", "气缸数和排列", "气缸数和排列", L::Narrow, S::Kopr, S::Kopr, "Combo11"},
        {"驱动轴底盘", "驱动轴", "驱动轴", L::Narrow, S::Kopr, S::Kopr, "Combo9"},
        {"底盘型号底盘", "底盘型号", "底盘型号", L::Narrow, S::Kopr, S::Kopr, "combo7"},
        // The members whose table lies on a code-table server; 轮距 refills from KOPR.mdb.
        {"变速器型式底盘", "底盘变速器型式", "变速器型式", L::Narrow, S::ServerA, S::ServerA, "Combo6"},
        {"车轮数底盘", "车轮数底盘", "车轮数", L::Narrow, S::ServerA, S::ServerA, "Combo22"},
        {"轮距", "轮距", "轮距", L::Narrow, S::ServerB, S::Kopr, "Combo23"},
    };
    return members;
}

const CodeTableMember* FindMember(const QString& form)
{
    // A linear, case-sensitive comparison of the decoded names; all twenty form names differ, so
    // at most one member matches.
    for (const CodeTableMember& m : CodeTableMembers())
        if (QString::fromUtf8(m.form) == form)
            return &m;
    return nullptr;
}

QList<BoxPlace> LayoutBoxes(Layout layout)
{
    // Narrow has three boxes: ID in Text3 at x 480, then Text1 and Text2.
    if (layout == Layout::Narrow)
        return {{3, QRect(480, 6600, 375, 375), 0},
                {1, QRect(840, 6600, 2775, 375), 1},
                {2, QRect(3720, 6600, 1935, 375), 2}};
    // The wide boxes stand at the same places on every wide layout.
    QList<BoxPlace> boxes = {{3, QRect(120, 6600, 375, 375), 0},
                             {1, QRect(480, 6600, 1335, 375), 1},
                             {2, QRect(1800, 6600, 975, 375), 2},
                             {4, QRect(2760, 6600, 615, 375), 3},
                             {5, QRect(3360, 6600, 735, 375), 4},
                             {6, QRect(4080, 6600, 615, 375), 5},
                             {7, QRect(4680, 6600, 735, 375), 6},
                             {8, QRect(5400, 6600, 615, 375), 7}};
    // CargoBox appends Text9 to Text14 at positions 8 to 13, fourteen boxes in all; SixBox keeps
    // the eight.
    if (layout == Layout::CargoBox)
        boxes << BoxPlace{9, QRect(6000, 6600, 855, 375), 8}
              << BoxPlace{10, QRect(6840, 6600, 735, 375), 9}
              << BoxPlace{11, QRect(7560, 6600, 615, 375), 10}
              << BoxPlace{12, QRect(8160, 6600, 735, 375), 11}
              << BoxPlace{13, QRect(8880, 6600, 1095, 375), 12}
              << BoxPlace{14, QRect(9960, 6600, 1215, 375), 13};
    return boxes;
}

QSize LayoutClientTwips(Layout layout)
{
    // Only the width differs; with a height of 7620 the box row at y 6600 to 6975 still fits.
    return layout == Layout::CargoBox ? QSize(11730, 7620) : QSize(6330, 7620);
}

QRect LayoutGridTwips(Layout layout)
{
    // The grid ends at y 120 + 6255 = 6375, above the box row at 6600.
    return layout == Layout::CargoBox ? QRect(120, 120, 11535, 6255) : QRect(120, 120, 6015, 6255);
}

bool ListsEveryColumn(Layout layout)
{
    // True for SixBox and CargoBox.
    return layout != Layout::Narrow;
}

namespace {
QString ident(const char* name)
{
    return db::QuoteIdent(QString::fromUtf8(name));
}
}  // namespace

QString ListStatement(const CodeTableMember& member)
{
    if (ListsEveryColumn(member.layout))
        return QStringLiteral("SELECT * FROM %1").arg(ident(member.table));
    // For 车轮数 this lists ID, 车辆型号 and 车轮数 from the table 车轮数, relying on the value column having
    // the table's name.
    return QStringLiteral("SELECT %1,%2,%3 FROM %4")
        .arg(ident("ID"), ident("车辆型号"), ident(member.table), ident(member.table));
}

QString FindStatement(const CodeTableMember& member)
{
    // The WHERE clause is appended to whatever the list statement selects, so wide members find
    // with SELECT * and narrow ones with three columns.
    return ListStatement(member) + QStringLiteral(" WHERE %1 = ?").arg(ident("车辆型号"));
}

QString DeleteStatement(const CodeTableMember& member)
{
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(ident(member.table), ident("ID"));
}

QString RefillStatement(const CodeTableMember& member)
{
    // Unlike listing, the refill reads every column whatever the layout.
    return QStringLiteral("SELECT * FROM %1").arg(ident(member.table));
}

CodeTableTexts TextsOf(const CodeTableMember& member)
{
    const QString table = QString::fromUtf8(member.table);
    const QString ask = QStringLiteral("你确定此操作吗？");
    const QString crlf = QStringLiteral("\r\n");
    CodeTableTexts texts;
    // The question and success texts name the company differently, and only the question is framed
    // by line breaks.
    texts.addQuestion = ask + crlf + QStringLiteral("Korlan实业车辆有限公司") + table
                        + QStringLiteral("表") + crlf;
    texts.addSuccess = QStringLiteral("Korlan实业(Pelvo)车辆有限公司") + table
                       + QStringLiteral("表维护成功");
    texts.deleteQuestion = QStringLiteral("是否删除") + table + QStringLiteral("表？");
    texts.deleteConfirm = ask + crlf + QStringLiteral("删除") + table
                          + QStringLiteral("表的一条记录，请细心，不可恢复！") + crlf;
    // For 轮距 this gives "轮距记录删除成功！".
    texts.deleteSuccess = table + QStringLiteral("记录删除成功！");
    return texts;
}

QString StoredText(const QString& boxText)
{
    const QString trimmed = TrimBlanks(boxText);
    // Trimming a null text yields a null text; replacing it with an empty literal keeps the stored
    // value an empty text rather than a null one.
    return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

}  // namespace kopr::codetables
