#pragma once
// frmTavel公告参数作废证AB: the editor of one voided certificate (a row of 作废证), opened by the
// list of voided certificates. Its user modifies and deletes the row; the add, print, batch and
// offset controls are present but hidden, and it has no void button.
#include "CertificateEditor.h"

#include <QPointer>

// (No Q_OBJECT: the meta-object compiler cannot read the class name.)
class frmTavel公告参数作废证AB : public kopr::editors::CertificateEditor {
public:
    // The single instance, created (empty, not shown) when first named.
    static frmTavel公告参数作废证AB* Instance();
    // The instance if it exists, else nullptr.
    static frmTavel公告参数作废证AB* Existing();
    // Closes and releases the instance.
    static void Unload();
    // Binds the row `id` of 作废证 and shows the editor (what the list's edit step does).
    static bool BindAndShow(qint64 id, QString* error);

private:
    explicit frmTavel公告参数作废证AB(QWidget* parent = nullptr);
    static QPointer<frmTavel公告参数作废证AB> instance_;
};
