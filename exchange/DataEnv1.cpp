/*
 * Runs six numbered commands and keeps each command's date range, open flag and text rows. Command
 * numbers 1..6 map to kCommands. run() first empties the command's slot and checks that a range
 * command has its parameters. It then reads either through an outside SQL connection that is
 * opened on demand, or from the Access file, filtering and sorting by CZRQ in memory there. Every
 * value becomes display text through valueText, so callers read only strings. Instance() creates
 * the object once, and a post routine releases it along with the application object.
 */
#include "DataEnv1.h"

#include "Database.h"
#include "Globals.h"
#include "OutsideServer.h"
#include "ShownText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace kopr::exchange {

namespace {

enum class Link { Connection1, Connection2 };

// One command of the environment: where it reads, which columns (named as the command names
// them), whether it takes the CZRQ range of its two parameters and whether it orders by CZRQ.
struct CommandDesign {
    Link link;
    const char* table;
    const char* columns;
    bool range;
    bool orderByDate;
};

// Entry n-1 is command n. The column order here is the order of the texts in each row.
constexpr std::array<CommandDesign, 6> kCommands = {{
    {Link::Connection2, "VC_VEHICLE01", "id,ZCHGZBH,CLXH,CLSBDH,FDJXH,FDJH,CSYS,CzRQ", false, false},
    {Link::Connection1, "VC_VEHICLE01", "id,WZHGZBH,CLXH,CLSBDH,FDJXH,FDJH,CSYS,CZRQ", true, true},
    {Link::Connection2, "VC_VEHICLE", "ID,WZHGZBH,CLXH,CLSBDH,FDJXH,FDJH,CSYS,CZRQ,Modify_num", true, true},
    {Link::Connection1, "VC_VEHICLE", "Modify_num,WZHGZBH,CLXH,CLSBDH,FDJXH,FDJH,CSYS,CZRQ", true, true},
    {Link::Connection2, "VC_VEHICLE", "id,WZHGZBH,CLXH,CLSBDH,FDJXH,FDJH,CSYS,CZRQ,Modify_num", false, false},
    {Link::Connection1, "VC_VEHICLE01", "id,WZHGZBH,CLXH,CLSBDH,FDJXH,FDJH,CSYS,CZRQ", false, false},
}};

const QString kCatalog = QStringLiteral("KOPR");
const QString kConnection2File = QStringLiteral("Pondrel200503.mdb");
const QString kDateColumn = QStringLiteral("CZRQ");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Nothing for numbers outside 1..6, so each caller can turn a bad number into an empty answer.
const CommandDesign* designOf(int command)
{
    return command >= 1 && command <= int(kCommands.size()) ? &kCommands[size_t(command - 1)]
                                                             : nullptr;
}

QStringList columnsOf(const CommandDesign& design)
{
    return QString::fromLatin1(design.columns).split(QLatin1Char(','));
}

// The text a grid and a page show for a value: NULL is empty, a date-time keeps its time of day.
QString valueText(const QVariant& value)
{
    // A NULL and an invalid variant both give an empty text. Other types use QVariant's own text
    // conversion.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(kDateTimeFormat);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return value.toString();
    }
}

// A CZRQ value read from the Access file: a date-time, or a date text in one of the forms a
// clerk's file holds. Nothing when it is empty or no date.
std::optional<QDateTime> dateTimeOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    // The formats are tried in order and the first valid parse wins; a text that fits none gives
    // nothing.
    static const char* const formats[] = {
        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy-M-d H:mm:ss", "yyyy-M-d H:mm",
        "yyyy/M/d H:mm:ss",    "yyyy/M/d H:mm",      "yyyy-MM-ddTHH:mm:ss", "yyyy-M-d",
        "yyyy/M/d",
    };
    for (const char* format : formats) {
        const QDateTime parsed = QDateTime::fromString(text, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed;
    }
    return std::nullopt;
}

// A function-local static, so the reader is built on first use. When it is empty, the file is
// streamed instead.
DataEnv1::TableReader& connection2Reader()
{
    static DataEnv1::TableReader reader;
    return reader;
}

DataEnv1* g_instance = nullptr;

void releaseAtProgramEnd()
{
    DataEnv1::Release();
}

}  // namespace

// One command's state: parameters from setParameters, then rows and the open flag from a
// successful run().
struct DataEnv1::Slot {
    bool hasParameters = false;
    QDate start;
    QDate end;
    bool open = false;
    CommandRows rows;
};

struct DataEnv1::Private {
    std::unique_ptr<kopr::outside::OutsideDatabase> connection1;
    std::array<Slot, kCommands.size()> perCommand;
    // Every bad command number reads and writes this one shared slot.
    Slot none;  // answers for a number outside 1..6

    Slot& slot(int command) { return designOf(command) ? perCommand[size_t(command - 1)] : none; }
    bool runOnConnection1(const CommandDesign& design, const Slot& slot, CommandRows* out,
                          QString* error);
    bool runOnConnection2(const CommandDesign& design, const Slot& slot, CommandRows* out,
                          QString* error);
};

DataEnv1::DataEnv1() : d_(new Private) {}

// The static flag keeps the post routine from being added twice across Release and Instance calls.
DataEnv1& DataEnv1::Instance()
{
    static bool routineAdded = false;
    if (!routineAdded) {
        routineAdded = true;
        // The connection is a Qt SQL connection: it goes while the application object still stands.
        qAddPostRoutine(releaseAtProgramEnd);
    }
    if (!g_instance)
        g_instance = new DataEnv1;
    return *g_instance;
}

// Nulls g_instance, so a later Instance() builds a new object with closed commands and no
// connection.
void DataEnv1::Release()
{
    if (!g_instance)
        return;
    delete g_instance->d_;
    delete g_instance;
    g_instance = nullptr;
}

QString DataEnv1::Connection2Path()
{
    return kopr::ProgramFolder() + kConnection2File;
}

// An empty reader switches the Access path back to streaming.
void DataEnv1::SetConnection2Reader(TableReader reader)
{
    connection2Reader() = std::move(reader);
}

// The dates are stored as given and used only by range commands at their next run.
void DataEnv1::setParameters(int command, const QDate& start, const QDate& end)
{
    Slot& slot = d_->slot(command);
    slot.hasParameters = true;
    slot.start = start;
    slot.end = end;
}

bool DataEnv1::hasParameters(int command) const
{
    return d_->slot(command).hasParameters;
}

QDate DataEnv1::startDay(int command) const
{
    return d_->slot(command).start;
}

QDate DataEnv1::endDay(int command) const
{
    return d_->slot(command).end;
}

bool DataEnv1::isOpen(int command) const
{
    return d_->slot(command).open;
}

// Clears the rows as well as the flag, so rows() on a closed command is empty.
void DataEnv1::close(int command)
{
    Slot& slot = d_->slot(command);
    slot.open = false;
    slot.rows = CommandRows();
}

const CommandRows& DataEnv1::rows(int command) const
{
    return d_->slot(command).rows;
}

QString DataEnv1::connectionOf(int command)
{
    const CommandDesign* design = designOf(command);
    if (!design)
        return QString();
    return design->link == Link::Connection1 ? QStringLiteral("Connection1")
                                             : QStringLiteral("Connection2");
}

QString DataEnv1::commandName(int command)
{
    return designOf(command) ? QStringLiteral("Command%1").arg(command) : QString();
}

bool DataEnv1::run(int command, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    const CommandDesign* design = designOf(command);
    if (!design) {
        why = QStringLiteral("没有命令 Command%1").arg(command);
        return false;
    }
    Slot& slot = d_->slot(command);
    // Closing first means a failed run leaves the command closed and empty, never holding the rows
    // of an earlier run.
    close(command);
    // Only range commands need parameters; the others read the whole table.
    if (design->range && !slot.hasParameters) {
        why = QStringLiteral("请先查询！");
        return false;
    }
    CommandRows rows;
    const bool ok = design->link == Link::Connection1
        ? d_->runOnConnection1(*design, slot, &rows, &why)
        : d_->runOnConnection2(*design, slot, &rows, &why);
    if (!ok)
        return false;
    slot.rows = std::move(rows);
    slot.open = true;
    return true;
}

bool DataEnv1::Private::runOnConnection1(const CommandDesign& design, const Slot& slot,
                                         CommandRows* out, QString* error)
{
    // The connection is reopened when it is missing or closed. After a failed open it is reset, so
    // the next run tries again.
    if (!connection1 || !connection1->isOpen()) {
        connection1 = std::make_unique<kopr::outside::OutsideDatabase>(kCatalog);
        if (!connection1->open()) {
            *error = connection1->lastError();
            connection1.reset();
            return false;
        }
    }
    const QStringList columns = columnsOf(design);
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(kopr::db::QuoteIdents(columns),
                           kopr::db::QuoteIdent(QString::fromLatin1(design.table)));
    QVariantList values;
    if (design.range) {
        // The whole end day: from the start day's midnight to before the midnight that ends the
        // end day. SQL Server reads "yyyymmdd" the same under every login language ("yyyy-mm-dd"
        // turns into year-day-month under some); a stored date text compares with "yyyy-MM-dd".
        const QString date = kopr::db::QuoteIdent(kDateColumn);
        // The second bound value is the day after the end day, so the whole end day up to 23:59:59
        // falls inside the range.
        sql += QStringLiteral(" WHERE %1 >= ? AND %1 < ?").arg(date);
        const QString form = connection1->dialect() == kopr::outside::Dialect::SqlServer
            ? QStringLiteral("yyyyMMdd")
            : QStringLiteral("yyyy-MM-dd");
        values << slot.start.toString(form) << slot.end.addDays(1).toString(form);
    }
    if (design.orderByDate)
        sql += QStringLiteral(" ORDER BY ") + kopr::db::QuoteIdent(kDateColumn);
    bool ok = false;
    QSqlQuery query = connection1->query(sql, values, &ok);
    if (!ok) {
        *error = connection1->lastError();
        return false;
    }
    // Values are read by position, so the row texts line up with the SELECT column list.
    out->columns = columns;
    while (query.next()) {
        QStringList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row << valueText(query.value(i));
        out->rows << row;
    }
    return true;
}

bool DataEnv1::Private::runOnConnection2(const CommandDesign& design, const Slot& slot,
                                         CommandRows* out, QString* error)
{
    const QString table = QString::fromLatin1(design.table);
    const QStringList columns = columnsOf(design);

    // The command's columns are located from the table's, once, before the first row is taken.
    QList<int> picked;
    int dateAt = -1;
    bool located = false;
    QString columnError;
    // Builds a case-insensitive map from lowercase name to position. A duplicate name keeps the
    // last position. Each command column must be present, and CZRQ is needed only when the command
    // filters or sorts by it.
    auto locate = [&](const QStringList& read) {
        located = true;
        QHash<QString, int> positions;
        for (int i = 0; i < read.size(); ++i)
            positions.insert(read.at(i).toLower(), i);
        for (const QString& column : columns) {
            const int at = positions.value(column.toLower(), -1);
            if (at < 0) {
                columnError = QStringLiteral("表 [%1] 中没有列 [%2]（%3）").arg(table, column, EscapeControls(Connection2Path()));
                return false;
            }
            picked << at;
        }
        dateAt = positions.value(kDateColumn.toLower(), -1);
        if ((design.range || design.orderByDate) && dateAt < 0) {
            columnError = QStringLiteral("表 [%1] 中没有列 [%2]（%3）").arg(table, kDateColumn, EscapeControls(Connection2Path()));
            return false;
        }
        return true;
    };

    // Rows are filtered by the range as they arrive; only the command's texts of the rows kept
    // are held, never the whole table.
    struct Kept {
        QDateTime when;
        QStringList row;
    };
    QList<Kept> kept;
    const QDateTime from = slot.start.startOfDay();
    const QDateTime before = slot.end.addDays(1).startOfDay();
    // A range command drops rows whose CZRQ is missing, not a date, or outside [start day, day
    // after end day). Other commands keep every row, with an invalid time where CZRQ is absent.
    auto take = [&](const QVariantList& row) {
        std::optional<QDateTime> when;
        if (dateAt >= 0 && dateAt < row.size())
            when = dateTimeOf(row.at(dateAt));
        if (design.range && (!when || *when < from || *when >= before))
            return;
        QStringList texts;
        texts.reserve(picked.size());
        for (int at : picked)
            texts << (at < row.size() ? valueText(row.at(at)) : QString());
        // Only the picked texts and the time are kept, in the command's column order.
        kept << Kept{when.value_or(QDateTime()), std::move(texts)};
    };

    QStringList read;
    const DataEnv1::TableReader& reader = connection2Reader();
    // A set reader hands over the whole table at once. The columns are located once, and no row is
    // taken when that fails.
    if (reader) {
        kopr::access::Table whole;
        if (!reader(Connection2Path(), table, &whole, error))
            return false;
        if (locate(whole.columns))
            for (const QVariantList& row : std::as_const(whole.rows))
                take(row);
    } else {
        const bool ok = kopr::access::StreamTable(
            Connection2Path(), table, nullptr,
            [&](const QStringList& names, QVariantList& row) {
                // Columns are located on the first row. A failed locate returns false from the
                // callback, and its message is reported through columnError below.
                if (!located && !locate(names))
                    return false;
                take(row);
                return true;
            },
            &read, error);
        if (!ok)
            return false;
        // A table with no rows never reaches the callback, so the names the stream read are
        // checked here to still report a missing column.
        if (!located)
            locate(read);
    }
    // A column error is reported ahead of any rows, even though the read itself succeeded.
    if (!columnError.isEmpty()) {
        *error = columnError;
        return false;
    }
    // A stable sort keeps the file order among rows with equal times.
    if (design.orderByDate)
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Kept& a, const Kept& b) { return a.when < b.when; });

    out->columns = columns;
    out->rows.reserve(kept.size());
    for (Kept& k : kept)
        out->rows << std::move(k.row);
    return true;
}

}  // namespace kopr::exchange
