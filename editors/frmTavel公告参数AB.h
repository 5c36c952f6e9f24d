#pragma once
// frmTavel公告参数AB: the editor of one issued certificate (a row of Tavel公告参数B), opened by
// the list of issued certificates. It adds, modifies, deletes, prints and voids the certificate.
#include "CertificateEditor.h"

#include <QPointer>

// (No Q_OBJECT: the meta-object compiler cannot read the class name; the form declares no
// signals or slots of its own.)
class frmTavel公告参数AB : public kopr::editors::CertificateEditor {
public:
    // The single instance, created (empty, not shown) when first named.
    static frmTavel公告参数AB* Instance();
    // The instance if it exists, else nullptr.
    static frmTavel公告参数AB* Existing();
    // Closes and releases the instance.
    static void Unload();
    // Binds the row `id` of Tavel公告参数B and shows the editor (what the list's edit step does).
    static bool BindAndShow(qint64 id, QString* error);

private:
    explicit frmTavel公告参数AB(QWidget* parent = nullptr);
    static QPointer<frmTavel公告参数AB> instance_;
};
