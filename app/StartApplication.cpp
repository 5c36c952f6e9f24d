#include "StartApplication.h"

bool StartApplication()
{
    return false;
}
