/*
 * Writes an edited voided certificate back into VC_VEHICLE01 in the outside server's KOPR catalog.
 * SavedColumns pairs each column with the number of the box it is read from. Save walks that list
 * to build a single UPDATE whose placeholders line up with the values gathered in the same order,
 * then binds the ID from box 42 last, for the WHERE.
 */
#include "frmRegister05gl.h"

#include "Database.h"
#include "Globals.h"
#include "OutsideServer.h"
#include "Services.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

const QString kTable = QStringLiteral("VC_VEHICLE01");
const QString kCatalog = QStringLiteral("KOPR");

}  // namespace

const QList<frmRegister05gl::SavedColumn>& frmRegister05gl::SavedColumns()
{
    // The list order fixes both the order of the SET terms and the order of the bound values. Box
    // 42 is not listed because it holds the row's ID, which selects the row instead of being
    // written.
    static const QList<SavedColumn> columns = {
        {"clxh", 5},          {"zchgzbh", 1},   {"WZHGZBH", 45},  {"clzzqymc", 51},
        {"clpp", 3},          {"clmc", 4},      {"clsbdh", 6},    {"cjh", 7},
        {"csys", 8},          {"dpxh", 9},      {"dpid", 10},     {"dphgzbh", 11},
        {"fdjxh", 12},        {"fdjh", 13},     {"rlzl", 14},     {"pl", 15},
        {"gl", 16},           {"pfbz", 17},     {"wkc", 18},      {"wkk", 19},
        {"wkg", 20},          {"hxnbc", 21},    {"hxnbk", 22},    {"hxnbg", 23},
        {"gbthps", 24},       {"lts", 25},      {"ltgg", 26},     {"qlj", 27},
        {"hlj", 28},          {"zj", 29},       {"zh", 30},       {"zs", 31},
        {"zxxs", 32},         {"zzl", 33},      {"zbzl", 34},     {"edzzl", 35},
        {"zzllyxs", 36},      {"zqyzzl", 37},   {"bgcazzdyxzzl", 38}, {"jsszcrs", 39},
        {"edzk", 40},         {"zgcs", 41},     {"clzzrq", 43},   {"fzrq", 44},
        {"bz", 46},           {"qybz", 47},     {"cpscdz", 50},   {"qyqtxx", 48},
        {"cllx", 49},
    };
    return columns;
}

void frmRegister05gl::Save()
{
    // When the gate is not passed, the method returns before any box is read or anything is sent
    // to the server.
    if (!kopr::PassGate({4, 0}))
        return;
    // Every text goes in as typed (blanks kept) and bound, so a quote is stored as it stands.
    QStringList assignments;
    QVariantList values;
    for (const SavedColumn& saved : SavedColumns()) {
        assignments << kopr::db::QuoteIdent(QString::fromLatin1(saved.column)) + QStringLiteral(" = ?");
        values << Text(saved.box)->text();
    }
    const QString id = Text(42)->text();
    // The ID is appended after every column value because its placeholder is the last one in the
    // statement.
    values << id;
    const QString sql = QStringLiteral("UPDATE ") + kopr::db::QuoteIdent(kTable) + QStringLiteral(" SET ") +
        assignments.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + kopr::db::QuoteIdent(QStringLiteral("ID")) +
        QStringLiteral(" = ?");

    kopr::outside::OutsideDatabase server(kCatalog);
    int changed = 0;
    // The open is tried first. If either the open or the update fails, the server's last error is
    // shown and nothing else happens.
    if (!server.open() || !server.exec(sql, values, &changed)) {
        kopr::MsgBox(server.lastError(), kopr::MsgIcon::Critical);
        return;
    }
    // After an update that ran without error, a count of zero changed rows is reported as the ID
    // not being found.
    if (changed > 0)
        kopr::MsgBox(QStringLiteral("修改成功"));
    else
        kopr::MsgBox(QStringLiteral("ID [") + id + QStringLiteral("] 没有找到！"), kopr::MsgIcon::Information);
}

// The three pickers show today and are read by nothing. The caption "27额定载质量" (Label1) takes
// no click: nothing stands behind it.
frmRegister05gl::frmRegister05gl()
    : SingleQualityForm(CertificateDesign::Register05gl)
{
    connect(Button(QStringLiteral("Command2")), &QAbstractButton::clicked, this, [this] { Save(); });
}
