#pragma once
// ChassisEntryForm: the chassis entry form 底盘输入, a top-level window of fixed size. From it a
// clerk keeps chassis records of Korlan特商底盘 (增加维护一致性证书, 修改, 删除), issues a chassis
// certificate into 一致性证书特商 numbered from six code boxes (增加新一致性证书), fills part of the
// form from an imported quality certificate of 合格证数据表A (导数据), picks gear ratios from 速比
// (Combo13), and opens the chassis code-table forms, whose additions append to its lists.
//
// The form exists once. Instance() creates and loads it without showing it (a code-table refill
// does this); Show() also shows it, on a screen too small for it fitted to the screen with its
// contents scrolling. Closing it (关闭 or the close box) releases it, and with it
// the items appended to its lists.
//
// A failing step shows its description with the critical icon, as the editors do (the certificate
// form's failures show none); a key of txtFields(0) must be digits only, blanks around allowed.
#include "FormBuilder.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace kopr::chassis {

class ChassisEntryForm : public QWidget {
    Q_OBJECT
public:
    static ChassisEntryForm* Instance();
    static ChassisEntryForm* Existing();
    static ChassisEntryForm* Show();
    static void Unload();

    // The vehicle model that the model-dependent lists (Combo5, Combo11, combo7, Combo8, Combo9,
    // combo12) are read for, taken when the form loads. Empty (the default): those lists stay
    // empty.
    static void SetVehicleModel(const QString& model);
    static QString VehicleModel();

    ~ChassisEntryForm() override;

    const forms::FormControls& controls() const { return controls_; }

    // The steps, run by their buttons (public so callers and tests run them like clicks).
    void IssueCertificate();  // XPButton1 "增加新一致性证书"
    void AddRecord();         // XPButton2 "增加维护一致性证书"
    void UpdateRecord();      // XPButton3 "修改"
    void DeleteRecord();      // XPButton4 "删除"
    void ImportCertificate(); // XPButton12 "导数据"
    void PickGearRatio();     // an item of Combo13 picked by the operator

    // Appends items at the end of the named list, in order, without clearing and without
    // changing the list's text. False when the form has no list of that name.
    bool AppendToList(const QString& list, const QStringList& items);

    // The read of the form's creation: the lists of LoadedLists from KOPR.mdb, each in place of
    // what it holds and keeping the text it shows. A read that fails says why and leaves the
    // form as it was, marked (SetLoadFailed); one that succeeds clears the mark. Opened by name
    // while marked, the form runs it again where it stands.
    void ReadLists();

private:
    ChassisEntryForm();
    void build();
    void connectButtons();
    void load();
    bool recordKey(qint64* key) const;

    forms::FormControls controls_;
};

}  // namespace kopr::chassis
