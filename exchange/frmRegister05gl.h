#pragma once
// frmRegister05gl "作废合格证管理": one voided quality certificate (a row of VC_VEHICLE01 on the
// outside server's catalog KOPR) laid out like the printed certificate. A caller puts the row's
// values into the boxes and its ID into Text42 and shows the form; "修改作废合格证" (Command2)
// writes the 49 boxes back into that row, as typed.
#include "QualityCertificateForm.h"

class frmRegister05gl : public SingleQualityForm<frmRegister05gl> {
    Q_OBJECT
    friend class SingleQualityForm<frmRegister05gl>;

public:

    // The columns of VC_VEHICLE01 the save writes, in its order, with the box each comes from.
    struct SavedColumn {
        const char* column;
        int box;
    };
    static const QList<SavedColumn>& SavedColumns();

    // Command2: behind the administrator gate, updates the row whose ID is Text42 and tells
    // whether a row changed; a failure shows its description.
    void Save();

private:
    frmRegister05gl();
};
