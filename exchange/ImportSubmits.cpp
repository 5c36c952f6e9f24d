#include "ImportSubmits.h"

#include "Database.h"
#include "Globals.h"
#include "Services.h"
#include "SubmitColumns.h"

namespace kopr::exchange {
namespace {

const QString kVehicleTable = QStringLiteral("Tavel公告参数");
const QString kVehicleStaging = QStringLiteral("公告参数A");
const QString kChassisTable = QStringLiteral("Korlan特商底盘");
const QString kChassisStaging = QStringLiteral("Korlan特商底盘A");
const QString kFillValue = QStringLiteral("-");

// The question both submits ask before copying.
MsgResult askSubmit()
{
    return MsgBox(QStringLiteral("你确定此操作吗？\r\n导合格证数据表表，请细心，不可恢复！\r\n"),
                  MsgIcon::Warning, MsgButtons::OkCancel, QStringLiteral("提示"));
}

// Runs work inside one transaction on connection: rolled back when any step fails, with that
// step's description in *error.
bool inTransaction(db::Connection& connection, const std::function<bool()>& work, QString* error)
{
    if (connection.transaction(work))
        return true;
    *error = connection.lastError();
    return false;
}

bool copyRows(const QString& target, const QString& source, const QStringList& columns,
              QString* error)
{
    const db::WriteStep writing;
    db::ConnectionPtr connection = db::OpenKopr(error);
    if (!connection)
        return false;
    if (!HasColumns(*connection, source, columns, error) ||
        !HasColumns(*connection, target, columns, error))
        return false;
    const QString statement = CopyStatement(target, source, columns);
    return inTransaction(*connection, [&] { return connection->exec(statement); }, error);
}

bool fillColumns(db::Connection& connection, const QString& table, const QStringList& columns,
                 QString* error)
{
    if (!HasColumns(connection, table, columns, error))
        return false;
    // One pass over the table instead of a scan per column; the result is the same, as every
    // column's NULL becomes "-" and every other value stays.
    QVariantList values;
    values.reserve(columns.size());
    for (int i = 0; i < columns.size(); ++i)
        values << kFillValue;
    return inTransaction(
        connection, [&] { return connection.exec(FillAllStatement(table, columns), values); }, error);
}

std::function<void()>& vehicleSubmitStep()
{
    static std::function<void()> step;
    return step;
}


// Copies the staged vehicle rows after the question; false when the copy failed (its
// description shown). Cancel copies nothing and returns true.
bool copyVehicleRowsAsked()
{
    if (askSubmit() != MsgResult::Ok)
        return true;
    QString error;
    if (!copyRows(kVehicleTable, kVehicleStaging, VehicleStagingColumns(), &error)) {
        MsgBox(error, MsgIcon::Critical);
        return false;
    }
    // The firm name that stood before "公告参数" is gone from this text.
    MsgBox(QStringLiteral("公告参数整车数据表成功!"));
    return true;
}

}  // namespace

void SubmitVehicleRows()
{
    if (!PassGate({8, 0, 6, 4, 28}))
        return;
    if (!copyVehicleRowsAsked())
        return;
    FillVehicleColumns();
}

void SubmitVehicleRowsWithoutFill()
{
    if (!PassGate({8, 0, 6, 4, 28}))
        return;
    copyVehicleRowsAsked();
}

bool FillVehicleColumns()
{
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection || !fillColumns(*connection, kVehicleTable, VehicleFillColumns(), &error)) {
        MsgBox(error, MsgIcon::Critical);
        return false;
    }
    connection.reset();
    MsgBox(QStringLiteral("整车维护ok!"));
    return true;
}

void SubmitChassisRows()
{
    if (!PassGate({8, 0, 6, 4, 28}))
        return;
    if (askSubmit() != MsgResult::Ok)
        return;
    QString error;
    if (!copyRows(kChassisTable, kChassisStaging, ChassisStagingColumns(), &error)) {
        MsgBox(error, MsgIcon::Critical);
        return;
    }
    MsgBox(QStringLiteral("底盘维护数据表成功!"));
}

bool FillChassisColumns()
{
    const db::WriteStep writing;
    QString error;
    if (!ReopenSharedConnection(&error)) {
        MsgBox(error, MsgIcon::Critical);
        return false;
    }
    const bool done = fillColumns(*SharedConnection, kChassisTable, ChassisFillColumns(), &error);
    SharedConnection->close();
    if (!done) {
        MsgBox(error, MsgIcon::Critical);
        return false;
    }
    MsgBox(QStringLiteral("底盘维护ok!"));
    return true;
}

void SetVehicleSubmitStep(std::function<void()> step)
{
    vehicleSubmitStep() = std::move(step);
}

void RunVehicleSubmitStep()
{
    if (const std::function<void()>& step = vehicleSubmitStep())
        step();
    else
        SubmitVehicleRows();
}

}  // namespace kopr::exchange
