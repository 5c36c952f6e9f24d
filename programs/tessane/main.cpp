/*
 * Sets the Tessane edition before wiring the subsystems, runs the event loop only if
 * StartApplication succeeds, and otherwise returns 0.
 */
#include "Edition.h"
#include "StartApplication.h"
#include "Wiring.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kopr::SetEdition(kopr::Edition::Tessane);
    WireSubsystems();
    if (!StartApplication())
        return 0;
    const int status = application.exec();
    EndApplication();
    return status;
}
