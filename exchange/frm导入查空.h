#pragma once
// 导入查空, the import review screen: shows one staging table (公告参数A or Korlan特商底盘A) in a
// read-only grid, deletes staged rows by the key in Text1, and submits the staged rows into the
// record tables with their "-" fills. The chassis buttons and the separate vehicle fill button are
// part of the design but hidden. One top-level window; closed, it is released and opens afresh,
// empty. The grid holds copies of the rows: no connection stays open behind it.
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;

namespace kopr::exchange {
class StagingGridModel;
}

// moc cannot name a class spelled with Chinese letters; the form has no signals or slots.
class 导入查空 : public QWidget {
public:
    static 导入查空* Instance();
    static 导入查空* Existing();
    // Creates it if needed, shows it modeless without an owner and brings it forward.
    static 导入查空* Show();
    static void Unload();

    // The button actions, as their Click runs them.
    void RefreshVehicles();  // Command4 "整车刷新"
    void RefreshChassis();   // Command1 "底盘刷新"
    void DeleteVehicles();   // Command6 "整车删除"
    void DeleteChassis();    // Command2 "底盘删除"

    QTableView* Grid() const { return grid_; }
    QLineEdit* Text1() const { return text1_; }
    QLineEdit* Text2() const { return text2_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    导入查空();
    void refresh(const QString& table);
    void fitColumns();
    void deleteRows(bool chassis);
    void rowSelected();
    QPushButton* button(const char* name, const QString& caption, int left, int top, int width,
                        bool shown);

    static QPointer<导入查空> instance_;
    kopr::exchange::StagingGridModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
};
