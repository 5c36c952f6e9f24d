#pragma once
// frmTavel公告参数: the editor of one announcement-parameter record (table Tavel公告参数). It issues
// a certificate record into Tavel公告参数B (XPButton1 "增加证书"), adds the shown values as a new
// parameter record (XPButton4 "维护证书"), updates and deletes the stored record whose key is in
// box 0 (XPButton2 "修改证书", XPButton3 "删除证书"), fills boxes from the quality-certificate
// file by VIN (Text1 + Command5 "VIN"; the file's path in the hidden Text2) and carries the
// shared side panel. Shown from the menu it starts empty; the parameter list binds a record
// with BindRecord and then shows it.
#include "EditorFormBase.h"

#include <QPointer>

class QLineEdit;
class QPushButton;
class XPButton;

// (No Q_OBJECT: the meta-object compiler cannot read the class name; the form declares no
// signals or slots of its own.)
class frmTavel公告参数 : public kopr::editors::EditorFormBase {
public:
    // The single instance, created (empty, not shown) when first named.
    static frmTavel公告参数* Instance();
    // The instance if it exists, else nullptr.
    static frmTavel公告参数* Existing();
    // Closes and releases the instance.
    static void Unload();

    // Binds the record `id` of Tavel公告参数 as the parameter list does before it shows the
    // editor: Text2 receives 路径 of row 1 of table 路径, the grid the 大箱 presets of the
    // record's 车型系列名称代号, the 160 boxes the record's columns, the three combos its 排量,
    // 发动机制造商 and 发动机型号; the series code becomes ListSeriesCode(). Does not show the
    // form (call ShowEditor()). False with a description when the record does not exist or the
    // database fails; the form is then unchanged.
    bool BindRecord(qint64 id, QString* error);

    QLineEdit* Text1() const { return text1_; }  // VIN text
    QLineEdit* Text2() const { return text2_; }  // path of the quality-certificate file (hidden)

    // Button handlers (run by their buttons; public so callers can run them like clicks).
    void IssueCertificate();        // XPButton1 "增加证书"
    void AddParameterRecord();      // XPButton4 "维护证书"
    void UpdateParameterRecord();   // XPButton2 "修改证书"
    void DeleteParameterRecord();   // XPButton3 "删除证书"
    void LookUpVehicleByVin();      // Command5 "VIN"
    void ChooseExternalDatabase();  // Command6 "选数据库" (hidden)

    // The fixed texts the VIN look-up writes into box 2 and box 14.
    static QString MakerName();
    static QString MakerNameAndAddress();

protected:
    QString cargoBoxModel() const override;

private:
    explicit frmTavel公告参数(QWidget* parent = nullptr);
    void addRecord(const QString& table);

    static QPointer<frmTavel公告参数> instance_;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QString chooserFileName_;
    bool chooserUsed_ = false;
};
