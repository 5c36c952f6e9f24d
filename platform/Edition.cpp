/*
 * Keeps the running edition in one variable, Brevik until SetEdition changes it.
 */
#include "Edition.h"

namespace kopr {

namespace {
Edition g_edition = Edition::Brevik;
}

Edition CurrentEdition()
{
    return g_edition;
}

void SetEdition(Edition edition)
{
    g_edition = edition;
}

}  // namespace kopr
