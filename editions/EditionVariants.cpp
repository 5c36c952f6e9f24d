#include "EditionVariants.h"

#include "TessaneLists.h"

void RegisterEditionVariants()
{
    kopr::editions::RegisterTessaneLists();
}
