#include "EndProgram.h"

#include <QCoreApplication>

namespace kopr {
namespace {
int g_calls = 0;
}

void EndProgram()
{
    ++g_calls;
    QCoreApplication::exit(0);
}

int EndProgramCalls()
{
    return g_calls;
}
}  // namespace kopr
