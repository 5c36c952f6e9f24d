/*
 * Carries a certificate from look-up to printed page. Each Set call clears LastError and runs a
 * look-up that replaces record_ with every matching row, then takes barcode_ and certificateNO_
 * from the first of them. PreviewInfo and PrintInfo run FillReport, which writes the three column
 * texts and the barcode picture into the shared page before the print service shows or prints it.
 * PrintMore reads a whole ID range into record_ and repeats the fill and print for each row.
 * Failures travel as thrown OperatorError values and end in LastError and, except in PrintMore, in
 * a message box.
 */
#include "ReportOperators.h"

#include "Barcode.h"
#include "Database.h"
#include "PrintService.h"
#include "ReportPage.h"
#include "Services.h"

#include <QSqlQuery>

namespace kopr::printing {

const char* const kCertificateTable = "Tavel公告参数B";
const char* const kChassisCertificateTable = "一致性证书特商";

namespace {

const QString kNoData = QStringLiteral("没有发现数据");

// A key compared as a number when it is one; any other text finds no row.
QVariant KeyValue(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are dropped only when the rest parses: " 42 " binds as the integer 42,
    // while "4a" is bound unchanged as text.
    const qlonglong number = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(number) : QVariant(text);
}

// The rows of a look-up, with the spellings of the source table mapped to those of the texts.
std::shared_ptr<RecordSet> ReadRows(QSqlQuery& query, const QString& sourceTable)
{
    std::shared_ptr<RecordSet> rows = RecordSet::FromQuery(query);
    // Aliases are added only for the chassis table, and addAlias leaves any column the table
    // really has untouched.
    if (sourceTable == QString::fromUtf8(kChassisCertificateTable)) {
        rows->addAlias(QStringLiteral("轴数"), QStringLiteral("车轴数"));
        rows->addAlias(QStringLiteral("牵引车与挂车的最大组合质量"), QStringLiteral("最大组合质量"));
    }
    return rows;
}

}  // namespace

ReportOperatorBase::ReportOperatorBase(ReportPage& page, const TextSet& texts, const QString& sourceTable)
    : page_(page), texts_(texts), sourceTable_(sourceTable)
{
}

ReportOperatorBase::~ReportOperatorBase() = default;

void ReportOperatorBase::report(const OperatorError& error, bool silentNoData)
{
    lastError_ = error;
    // Error 999 is still kept in LastError, but no box appears when the caller asks for silence
    // (preview and print); the look-ups pass false and show every error.
    if (silentNoData && error.number == 999)
        return;
    kopr::MsgBox(error.description);
}

void ReportOperatorBase::ScanBarcode()
{
    lastError_ = OperatorError{91, QStringLiteral("对象变量或 With 块变量没有设置")};
}

void ReportOperatorBase::SetBarcode(short mvarBarcodeType, const QString& mvarBarcode)
{
    lastError_ = OperatorError();
    barcodeKind_ = mvarBarcodeType;
    // Any other kind is stored but looks nothing up, so the previous row stays current, and
    // FillReport then draws no barcode.
    if (mvarBarcodeType != 1 && mvarBarcodeType != 2)
        return;
    barcode_ = mvarBarcode;
    try {
        FindByBarcode();
    } catch (const OperatorError& e) {
        report(e, false);
    }
}

void ReportOperatorBase::SetID(const QString& mvarID)
{
    lastError_ = OperatorError();
    // The kind is set to 1 before the look-up, so a QR kind chosen earlier through SetBarcode is
    // replaced.
    barcodeKind_ = 1;
    id_ = mvarID;
    try {
        FindByID();
    } catch (const OperatorError& e) {
        report(e, false);
    }
}

void ReportOperatorBase::SetCertificateNO(const QString& mvarCertificateNO)
{
    lastError_ = OperatorError();
    // A certificate found by its number prints its CODE 128 barcode like one found by ID.
    barcodeKind_ = 1;
    certificateNO_ = mvarCertificateNO;
    try {
        FindByCertificateNO();
    } catch (const OperatorError& e) {
        report(e, false);
    }
}

void ReportOperatorBase::PreviewInfo()
{
    lastError_ = OperatorError();
    try {
        // The barcode error is shown before the preview opens; a thrown error skips the preview
        // entirely.
        reportBarcode(FillReport());
        kopr::Printing().showPreview(page_);
    } catch (const OperatorError& e) {
        report(e, true);
    }
}

void ReportOperatorBase::PrintInfo()
{
    lastError_ = OperatorError();
    try {
        reportBarcode(FillReport());
        QString error;
        if (!kopr::Printing().printPage(page_, &error))
            throw OperatorError{1002, error};
    } catch (const OperatorError& e) {
        report(e, true);
    }
}

bool ReportOperatorBase::PrintMore(const QString& strIDFrom, const QString& strIDTo)
{
    lastError_ = OperatorError();
    try {
        bool fromOk = false;
        bool toOk = false;
        const qlonglong from = strIDFrom.trimmed().toLongLong(&fromOk);
        const qlonglong to = strIDTo.trimmed().toLongLong(&toOk);
        // Both bounds are checked before the database is opened; "10" and "x" fail with 13 and
        // nothing prints.
        if (!fromOk || !toOk)
            throw OperatorError{13, QStringLiteral("开始ID和结束ID必须是整数！")};

        QString error;
        kopr::db::ConnectionPtr connection = kopr::db::OpenKopr(&error);
        if (!connection)
            throw OperatorError{3001, error};
        {
            // BETWEEN includes both bounds, so 5 to 7 prints IDs 5, 6 and 7; a reversed range such
            // as 7 to 5 matches no row and ends with error 100.
            const QString sql = QStringLiteral("SELECT * FROM %1 WHERE \"ID\" BETWEEN ? AND ? ORDER BY \"ID\"")
                                    .arg(kopr::db::QuoteIdent(sourceTable_));
            bool ok = false;
            QSqlQuery query = connection->query(sql, {from, to}, &ok);
            if (!ok)
                throw OperatorError{3001, connection->lastError()};
            // The query object ends with this block, before any page prints; the rows live on in
            // record_.
            record_ = ReadRows(query, sourceTable_);
        }
        if (record_->atEnd())
            throw OperatorError{100, QStringLiteral("ID [%1 - %2] 没有找到！").arg(strIDFrom, strIDTo)};
        barcodeKind_ = 1;
        // Each row supplies its own barcode and number. A print failure (1002) stops the loop, and
        // the pages already printed stay printed.
        while (!record_->atEnd()) {
            barcode_ = record_->text(QStringLiteral("条形码"));
            certificateNO_ = record_->text(QStringLiteral("Brevik编号"));
            // A number the barcode cannot carry: its message, then the page without the barcode,
            // and the batch goes on.
            reportBarcode(FillReport());
            if (!kopr::Printing().printPage(page_, &error))
                throw OperatorError{1002, error};
            record_->moveNext();
        }
        return true;
    } catch (const OperatorError& e) {
        // No message box here: on false the caller shows LastError.
        lastError_ = e;
        return false;
    }
}

void ReportOperatorBase::reportBarcode(const OperatorError& barcodeError)
{
    // Number 0 means the barcode was drawn, or none was asked for.
    if (barcodeError.number == 0)
        return;
    lastError_ = barcodeError;
    kopr::MsgBox(barcodeError.description);
}

const RecordSet& ReportOperatorBase::current() const
{
    // record_ is null only before the first look-up. After a failed look-up it holds an empty
    // result, which FillReport turns into 999 instead of 91.
    if (!record_)
        throw OperatorError{91, QStringLiteral("对象变量或 With 块变量没有设置")};
    return *record_;
}

QString ReportOperatorBase::BuildPart1Text() const
{
    return kopr::printing::BuildPart1Text(texts_, current());
}

QString ReportOperatorBase::BuildPart2LeftText() const
{
    return kopr::printing::BuildPart2LeftText(texts_, current());
}

QString ReportOperatorBase::BuildPart2RightText() const
{
    return kopr::printing::BuildPart2RightText(texts_, current());
}

OperatorError ReportOperatorBase::FillReport()
{
    const RecordSet& record = current();
    if (record.atEnd())
        throw OperatorError{999, kNoData};
    // The page never keeps another certificate's barcode, not even when this fill fails.
    PictureBox* box = FormBarcode::Instance()->picBarcode();
    box->Cls();
    page_.setBarcodeImage(box->Image());

    // Each column is built and set in turn. A 3265 thrown while building a later column leaves the
    // earlier columns already replaced and the barcode cleared.
    page_.setPart1Info(BuildPart1Text());
    page_.setPart2LeftInfo(BuildPart2LeftText());
    page_.setPart2RightInfo(BuildPart2RightText());

    OperatorError barcodeError;
    try {
        // Any other kind draws nothing and leaves the box empty.
        if (barcodeKind_ == 1)
            clsBarcodeCreater().CreateBCImage(barcode_);
        else if (barcodeKind_ == 2)
            cls2DBarcodeCreater().CreateBCImage(barcode_);
    } catch (const OperatorError& e) {
        // Only a text the symbology cannot encode leaves the page without its barcode; the
        // creator has left the box empty.
        if (e.number != 1001)
            throw;
        barcodeError = e;
    }
    // The height follows the kind: 1800 twips (the QR creator's square side) for kind 2, otherwise
    // the page's designed height. Switching back from a QR certificate therefore restores the
    // original height.
    if (PageControl* image = page_.control(QStringLiteral("imgBarcode")))
        image->rect.setHeight(barcodeKind_ == 2 ? 1800 : page_.barcodeDesignHeight());
    // The box's picture is taken again after drawing, since Image returns a copy of the box's
    // image; after a 1001 error the box is still empty.
    page_.setBarcodeImage(box->Image());
    return barcodeError;
}

void ReportOperatorBase::LookUp(const QString& column, const QVariant& value, const QString& notFound)
{
    // Until the row is read no row is current: a look-up that cannot read leaves the empty result
    // that finding nothing leaves, never the row of an earlier look-up, so what follows it ends
    // without a message of its own.
    record_ = std::make_shared<RecordSet>();
    QString error;
    kopr::db::ConnectionPtr connection = kopr::db::OpenKopr(&error);
    if (!connection)
        throw OperatorError{3001, error};
    {
        // Table and column are quoted identifiers and the value is a bound parameter; every
        // matching row is read, and the first becomes current.
        const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                .arg(kopr::db::QuoteIdent(sourceTable_), kopr::db::QuoteIdent(column));
        bool ok = false;
        QSqlQuery query = connection->query(sql, {value}, &ok);
        if (!ok)
            throw OperatorError{3001, connection->lastError()};
        record_ = ReadRows(query, sourceTable_);
    }
    // The empty result stays in record_, so a later fill ends silently with 999.
    if (record_->atEnd())
        throw OperatorError{100, notFound};
}

void ReportOperatorBase::FindByID()
{
    LookUp(QStringLiteral("ID"), KeyValue(id_), QStringLiteral("ID [%1] 没有找到！").arg(id_));
    // Both fields come from the first matching row and replace what an earlier look-up left.
    certificateNO_ = record_->text(QStringLiteral("Brevik编号"));
    barcode_ = record_->text(QStringLiteral("条形码"));
}

void ReportOperatorBase::FindByBarcode()
{
    // The barcode text is bound as given, without KeyValue's conversion to a number.
    LookUp(QStringLiteral("条形码"), barcode_, QStringLiteral("条码 [%1] 没有找到！").arg(barcode_));
    certificateNO_ = record_->text(QStringLiteral("Brevik编号"));
}

void ReportOperatorBase::FindByCertificateNO()
{
    LookUp(QStringLiteral("Brevik编号"), certificateNO_,
           QStringLiteral("Brevik编号 [%1] 没有找到！").arg(certificateNO_));
    barcode_ = record_->text(QStringLiteral("条形码"));
}

// Each operator is bound to one page singleton and one text set, so every operator of a kind fills
// the same page and overwrites what another filled.
clsReportOperator::clsReportOperator(const QString& sourceTable)
    : ReportOperatorBase(drReport::Instance(), kPartOneTexts, sourceTable)
{
}

clsReportOperator888::clsReportOperator888(const QString& sourceTable)
    : ReportOperatorBase(drReport99::Instance(), kPartTwoTexts, sourceTable)
{
}

clsReportOperator中::clsReportOperator中(const QString& sourceTable)
    : ReportOperatorBase(drReport8899::Instance(), kAllPartsTexts, sourceTable)
{
}

}  // namespace kopr::printing
