#pragma once
// DataEnv1: the data environment of the date-range dialogs. Two connections of its own and six
// named commands over VC_VEHICLE01 and VC_VEHICLE:
//   Connection1  the outside server, catalog KOPR (kopr::outside::OutsideDatabase("KOPR")),
//                statements with bound values;
//   Connection2  Pondrel200503.mdb in the program folder, read through kopr::access::StreamTable;
//                the rows are filtered as they arrive and the kept ones ordered here (column
//                names without regard to case); the table is never held whole.
// One program-wide instance, made when first named and released when the program ends (never
// outlives the application object). Each command keeps its parameter values and the rows of its
// last run (its recordset rsCommandN) until the next run or the end of the program, so dialogs
// that share a command share both.
#include "AccessFile.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kopr::exchange {

// The rows of one run: the command's column names in its order and every row as texts (a NULL
// value reads as the empty text; dates as "yyyy-MM-dd HH:mm:ss").
struct CommandRows {
    QStringList columns;
    QList<QStringList> rows;
};

class DataEnv1 {
public:
    static DataEnv1& Instance();

    // Commands are numbered 1 to 6 (Command1 .. Command6).
    // The parameter values of a command with a range: the first and the last day, both included
    // (the run selects CZRQ from the start day to before the day after the end day).
    void setParameters(int command, const QDate& start, const QDate& end);
    // False until a query has set the command's values.
    bool hasParameters(int command) const;
    QDate startDay(int command) const;
    QDate endDay(int command) const;

    // The command's recordset: open after a successful run until close() or the next run.
    bool isOpen(int command) const;
    void close(int command);
    // Runs the command (with its parameter values, if it has a range) on its connection, which
    // opens on first use and stays open. On failure returns false with a description in *error
    // and the command's recordset stays closed.
    bool run(int command, QString* error);
    // The rows of the last successful run (empty when closed).
    const CommandRows& rows(int command) const;

    // The command's connection name ("Connection1" or "Connection2") and its name ("Command4").
    static QString connectionOf(int command);
    static QString commandName(int command);

    // Drops both connections and every command's values and rows (program end; tests).
    static void Release();

    // The file Connection2 reads: Pondrel200503.mdb in the program folder.
    static QString Connection2Path();
    // How Connection2 reads a table (kopr::access::StreamTable unless replaced). Tests hand it
    // rows of their own; an empty function restores the file reader.
    using TableReader = std::function<bool(const QString& filePath, const QString& table,
                                           kopr::access::Table* out, QString* error)>;
    static void SetConnection2Reader(TableReader reader);

private:
    DataEnv1();
    struct Slot;
    struct Private;
    Private* d_;  // owned; freed by Release()
};

}  // namespace kopr::exchange
