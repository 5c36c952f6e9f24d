#pragma once
// The certificate operators: look one certificate up (by ID, barcode text or certificate number)
// in a certificate table, fill a page with its texts and barcode, and preview or print it; or
// print every certificate of an ID range. The three operators share this interface and differ in
// their page and their text tables. They only read the database.
//
// Errors: the look-ups (SetID, SetBarcode, SetCertificateNO), PreviewInfo and PrintInfo show
// their failure in a message box themselves (a look-up that finds nothing: "ID [1] 没有找到！",
// error 100; a fill without a found row ends silently, error 999). A look-up that finds nothing
// or cannot read (the file held by another program, say) leaves no row current, so a preview or
// print after it ends silently: one failure, one message. PrintMore shows nothing: on
// false its caller shows LastError().description. LastError() also tells what the last member
// met; number 0 is success.
//
// A barcode text the symbology cannot encode (a Chinese character in a CODE 128 number) stops no
// print: the preview, the single print and every such page of a batch first show the drawing's
// message ("[text] 不能生成 CODE 128 条码：含有不能编码的字符！", error 1001, kept in LastError)
// and then show or print the page without its barcode; a batch goes on with the next row.
#include "CertificateRecord.h"
#include "CertificateTexts.h"

#include <QString>

#include <memory>

namespace kopr::printing {

class ReportPage;

// The certificate table the operators read unless they are given another.
extern const char* const kCertificateTable;
// The chassis certificates' table. Given it, the chassis texts read 轴数 from 车轴数 and
// 牵引车与挂车的最大组合质量 from 最大组合质量, the names that table uses.
extern const char* const kChassisCertificateTable;

class ReportOperatorBase {
public:
    virtual ~ReportOperatorBase();

    // Nothing in the program reads barcodes from a scanner: records error 91 in LastError.
    void ScanBarcode();
    // Stores the kind (1 CODE 128, 2 QR Code); for kind 1 or 2 looks the row up by 条形码.
    void SetBarcode(short mvarBarcodeType, const QString& mvarBarcode);
    // Kind 1; looks the row up by ID.
    void SetID(const QString& mvarID);
    // Kind 1; looks the row up by Brevik编号.
    void SetCertificateNO(const QString& mvarCertificateNO);
    // Fills the page and shows its preview window (not modal).
    void PreviewInfo();
    // Prints one page for every row whose ID lies in the range, in ID order, without a dialog.
    // Both bounds must be whole numbers. false on the first failure (see LastError()); the pages
    // printed before it stay printed. A barcode that cannot be drawn is no failure (see above).
    bool PrintMore(const QString& strIDFrom, const QString& strIDTo);
    // Fills the page and prints it without a dialog.
    void PrintInfo();

    const OperatorError& LastError() const { return lastError_; }
    ReportPage& page() const { return page_; }
    QString sourceTable() const { return sourceTable_; }
    short barcodeKind() const { return barcodeKind_; }
    QString barcodeText() const { return barcode_; }
    QString certificateNumber() const { return certificateNO_; }
    // The current row (nullptr before any look-up).
    const RecordSet* currentRecord() const { return record_.get(); }

    // The three column texts of the current row, as the page receives them. They throw
    // OperatorError (91 without a result, 999 without a row, 3265 for a column the row lacks).
    QString BuildPart1Text() const;
    QString BuildPart2LeftText() const;
    QString BuildPart2RightText() const;

protected:
    ReportOperatorBase(ReportPage& page, const TextSet& texts, const QString& sourceTable);

private:
    // Fills the page from the current row. A barcode that cannot be drawn is left out and its
    // error returned (number 0 when drawn); every other failure is thrown.
    OperatorError FillReport();
    // Shows a barcode error returned by FillReport and keeps it in LastError.
    void reportBarcode(const OperatorError& barcodeError);
    void FindByBarcode();
    void FindByID();
    void FindByCertificateNO();
    void LookUp(const QString& column, const QVariant& value, const QString& notFound);
    const RecordSet& current() const;
    void report(const OperatorError& error, bool silentNoData);

    ReportPage& page_;
    TextSet texts_;
    QString sourceTable_;
    std::shared_ptr<RecordSet> record_;
    QString barcode_;
    QString certificateNO_;
    short barcodeKind_ = 0;
    QString id_;
    OperatorError lastError_;
};

// Part one on drReport.
class clsReportOperator : public ReportOperatorBase {
public:
    explicit clsReportOperator(const QString& sourceTable = QString::fromUtf8(kCertificateTable));
};

// Part two on drReport99.
class clsReportOperator888 : public ReportOperatorBase {
public:
    explicit clsReportOperator888(const QString& sourceTable = QString::fromUtf8(kCertificateTable));
};

// Both parts on drReport8899.
class clsReportOperator中 : public ReportOperatorBase {
public:
    explicit clsReportOperator中(const QString& sourceTable = QString::fromUtf8(kCertificateTable));
};

}  // namespace kopr::printing
