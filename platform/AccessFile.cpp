#include "AccessFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace kopr::access {
namespace {

struct HandleCloser {
    void operator()(MdbHandle* handle) const
    {
        if (handle)
            mdb_close(handle);
    }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Old (Jet 3) files store text in the writer's code page; for this program's users that is the
// simplified-Chinese one. Jet 4 files store Unicode and are unaffected. libmdb reads the setting
// when a file is opened.
void preferChineseCodePage()
{
    if (qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"))
        qputenv("MDB_JET3_CHARSET", "CP936");
}

QVariant convert(int type, const char* text, bool isNull)
{
    if (type == MDB_BOOL)
        return QVariant(!isNull);  // a yes/no value lives in the row's null mask
    if (isNull)
        return QVariant();
    const QString value = QString::fromUtf8(text);
    switch (type) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        return ok ? QVariant(number) : QVariant(value);
    }
    case MDB_FLOAT:
    case MDB_DOUBLE: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? QVariant(number) : QVariant(value);
    }
    default:
        return QVariant(value);
    }
}

}  // namespace

bool ReadTable(const QString& filePath, const QString& table, Table* out, QString* error)
{
    if (out) {
        out->columns.clear();
        out->rows.clear();
    }
    if (filePath.isEmpty())
        return fail(error, QStringLiteral("没有指定数据库文件"));
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        return fail(error, QStringLiteral("找不到数据库文件 %1").arg(filePath));
    if (!info.isReadable())
        return fail(error, QStringLiteral("无法读取数据库文件 %1").arg(filePath));

    preferChineseCodePage();
    const QByteArray nativePath = QFile::encodeName(info.absoluteFilePath());
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(nativePath.constData(), MDB_NOFLAGS));
    if (!mdb)
        return fail(error, QStringLiteral("%1 不是可读的 Access 数据库文件").arg(filePath));
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        return fail(error, QStringLiteral("无法读取 %1 的表目录").arg(filePath));

    QByteArray tableName = table.toUtf8();
    std::unique_ptr<MdbTableDef, TableFreer> def(
        mdb_read_table_by_name(mdb.get(), tableName.data(), MDB_TABLE));
    if (!def)
        return fail(error, QStringLiteral("数据库 %1 中没有表 %2").arg(filePath, table));
    if (!mdb_read_columns(def.get()))
        return fail(error, QStringLiteral("无法读取表 %1 的列").arg(table));

    const unsigned int columnCount = def->num_cols;
    const size_t bindSize = mdb->bind_size ? mdb->bind_size : MDB_BIND_SIZE;
    std::vector<std::vector<char>> buffers(columnCount, std::vector<char>(bindSize + 1, '\0'));
    std::vector<int> lengths(columnCount, 0);
    std::vector<int> types(columnCount, 0);
    Table result;
    for (unsigned int i = 0; i < columnCount; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        result.columns << QString::fromUtf8(column->name);
        types[i] = column->col_type;
        mdb_bind_column(def.get(), int(i) + 1, buffers[i].data(), &lengths[i]);
    }

    // The bound text of a NULL column is the empty text, so the null mask is read from the row
    // itself: after a fetch the row just read is cur_row - 1 of the page in pg_buf.
    std::vector<MdbField> fields(columnCount > 0 ? columnCount : 1);
    mdb_rewind_table(def.get());
    while (mdb_fetch_row(def.get())) {
        std::vector<bool> nulls(columnCount, false);
        int rowStart = 0;
        size_t rowSize = 0;
        if (def->cur_row > 0
            && mdb_find_row(mdb.get(), int(def->cur_row) - 1, &rowStart, &rowSize) == 0) {
            const int cracked = mdb_crack_row(def.get(), rowStart, rowSize, fields.data());
            for (int f = 0; f < cracked && f < int(columnCount); ++f) {
                const int index = fields[f].colnum;
                if (index >= 0 && index < int(columnCount))
                    nulls[index] = fields[f].is_null != 0;
            }
        }
        QVariantList row;
        row.reserve(int(columnCount));
        for (unsigned int i = 0; i < columnCount; ++i)
            row << convert(types[i], buffers[i].data(), nulls[i]);
        result.rows << row;
    }
    if (out)
        *out = std::move(result);
    return true;
}

}  // namespace kopr::access
