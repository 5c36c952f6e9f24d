#include "EditionVariants.h"

#include "Edition.h"
#include "ImportDialog.h"
#include "ImportSubmits.h"
#include "TessaneLists.h"

namespace {

// "保存数据" of 导EXCALL表AA: the earlier edition stores the path and asks no restart question.
void savePath(const QString& path)
{
    if (kopr::IsTessane())
        kopr::exchange::SavePathWithoutRestart(path);
    else
        kopr::exchange::SavePathStep(path);
}

// "向整车维护表提交数据" of 导入查空: the earlier edition copies the staged rows and fills nothing.
void submitVehicles()
{
    if (kopr::IsTessane())
        kopr::exchange::SubmitVehicleRowsWithoutFill();
    else
        kopr::exchange::SubmitVehicleRows();
}

}  // namespace

void RegisterEditionVariants()
{
    kopr::exchange::SetPathSaveStep(savePath);
    kopr::exchange::SetVehicleSubmitStep(submitVehicles);
    kopr::editions::RegisterTessaneLists();
}
