#include "AppForms.h"

void RegisterAppForms() {}
