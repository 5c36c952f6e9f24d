#pragma once
// Reading outside Access files (.mdb written by other programs, such as the quality-certificate
// file with its table H_CL). The file is read from its path in the child process kopr-mdbread
// (tools/kopr-mdbread.cpp: libmdb's pages, its own catalog, rows and values), so that a damaged
// file that makes the reader crash or hang costs a message, never the program. No connection
// string is ever built from the path, and the path reaches the reader as one argument, never
// through a shell.
#include "ChildReader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace kopr::access {

struct Table {
    QStringList columns;       // column names in the table's order
    QList<QVariantList> rows;  // every row, one value per column, in the file's order
};

// Reads every row of `table` (its name compared without regard to case) from the Access file
// at `filePath`, in the order of its row slots (a row an update moved to another page in its old
// place). Text and memo columns give QString (converted from the file's UTF-16, or for old Jet 3
// files from the code page their header names, the Chinese one where it names none; a memo
// whole), binary, OLE and kinds the format does not define their bytes as hex text ("00FF…"),
// whole numbers (the large number too) qlonglong, floating numbers double, currency and decimal
// their decimal text, GUIDs "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", yes/no bool, dates (the
// extended kind too) their text "yyyy-MM-dd HH:mm:ss" (years 100 to 9999), a calculated column
// the value of its result kind; a NULL column, or one the row does not store, gives a null
// QVariant (QVariant().isNull() is true), never an empty text (a yes/no column false).
// On failure returns false, leaves *out empty and puts a description naming the file or table
// into *error: a missing file, not an Access file, a file encrypted with a password
// ("数据库 … 已用密码加密，无法读取", with the encryption and what the clerk can do; a Jet 4 file
// with only a database password reads), or no such table ("数据库 … 中没有表 …", only when the
// file's whole catalog was read). A damaged file gives "无法读取文件 [filePath]：" followed by the
// reason: cut short ("文件不完整，已被截断", a page the catalog or the table needs lies past its
// end), a damaged catalog ("表目录已损坏") or definition, damaged rows (a page of the table is no
// data page of it, a row lies outside its page or moved to no row, fewer rows can be read than
// the table's definition counts, or a value is no value of its kind or leads to a damaged memo),
// a reader that passes its processor-time limit ("读取用尽了处理器时间上限…"), or one that
// crashes (also past its memory limit), stalls for kReaderQuietLimitMs, gives output cut short
// or malformed, or passes what the table can hold (OutputCap). Waits until the reader ends (on
// the GUI thread with the windows painting, user input dropped and, after a while, the progress
// window, see ChildReader.h); safe to call from several threads at once. A reading the clerk
// stopped gives child::CancelledText().
bool ReadTable(const QString& filePath, const QString& table, Table* out, QString* error);

// A reading by key: the rows whose `column` (its name compared without regard to case) holds
// `value` (Contains) or is `value` (Equals), letters compared without regard to case; a NULL
// value reads as the empty text. The reader makes the selection, so the program receives only
// those rows; its comparison may let a few more through but never fewer (platform/
// ReaderProtocol.h), so the caller keeps its own test of each row. A column the table lacks
// selects no row.
struct KeyFilter {
    enum Match { Contains, Equals };
    QString column;
    QString value;
    Match match = Equals;
};

// Hands the rows of `table` (values as ReadTable gives them), or with a filter the rows it
// selects, to onRow one by one as they arrive, in the file's order, and holds none of them; the
// program's memory stays flat whatever the file's size. onRow returns false to stop the reading
// there (the reader is ended; the result is true). *columns (when given) receives the table's
// column names, also when no row came. Failures as ReadTable; rows handed before a failure are
// the caller's to drop.
bool StreamTable(const QString& filePath, const QString& table, const KeyFilter* filter,
                 const child::RowHandler& onRow, QStringList* columns, QString* error);

// The first row, in the file's order, whose `column` holds `text` with letters compared without
// regard to case (QString::contains, Qt::CaseInsensitive), a NULL value never matching; the
// reading stops there. found is false when no row holds it, or the table lacks the column
// (then `columns` lacks it too). Failures as ReadTable.
struct FoundRow {
    QStringList columns;
    QVariantList row;
    bool found = false;
};
bool FindFirstContaining(const QString& filePath, const QString& table, const QString& column,
                         const QString& text, FoundRow* out, QString* error);

// The most output a reading of any table of an Access file of fileSize bytes may give before its
// reader is taken for a runaway: every row the file's pages can hold, each with 255 columns it
// does not store (a NULL's tag, a yes/no's tag and value), and each byte the rows and long values
// store 15 times over (a value's tag and length, UTF-8 of UTF-16, a date's text). The reader
// lowers it to what the table it reads can give (its data pages and definition), before it
// writes anything (ReaderProtocol.h).
qint64 OutputCap(qint64 fileSize);

// How long a reader may go without writing anything or using processor time before it is ended
// (a stall: a file on a share that no longer answers), in milliseconds. A reading as a whole may
// take as long as its file needs: a reader that loops is ended by its own processor-time limit
// (sized on the rows the file can hold), one that writes without end by OutputCap.
constexpr int kReaderQuietLimitMs = 10000;

// The reader program ReadTable starts: by default kopr-mdbread in the running executable's
// folder (build/programs next to Brevik and Tessane). Tests and benches, whose executables live
// elsewhere, name the built one; an empty path restores the default.
void SetReaderProgram(const QString& path);
QString ReaderProgram();

}  // namespace kopr::access
