/*
 * Registers the subsystems' forms, runs the event loop only if StartApplication succeeds, then
 * calls EndApplication.
 */
#include "StartApplication.h"
#include "Wiring.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    WireSubsystems();
    if (!StartApplication())
        return 0;
    const int status = application.exec();
    EndApplication();
    return status;
}
