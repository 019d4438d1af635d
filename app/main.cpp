#include <QApplication>

#include "dustrova.h"
#include "elevation.h"
#include "junk/locations.h"
#include "startup.h"

int main(int argc, char** argv)
{
    // The junk locations are worked out from the environment once, now, before any run can start.
    junk::locations();
    // Both inert off Windows. An elevated copy that started takes over; a refused prompt runs on without rights.
    desktop::set_process_identity();
    if (!desktop::is_admin() && desktop::elevate(argc, argv))
        return 0;

    // The user's arguments went to the elevated copy above, and Qt sees none of them.
    ToolkitArguments toolkit = toolkit_arguments(argc, argv);
    QApplication app(toolkit.argc, toolkit.argv);
    prepare_application();

    auto* window = new Dustrova; // destroys itself when closed
    // Hidden or not, once the window is gone the program is done.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    window->show();
    app.exec();
    // A run still going is not waited for; its thread ends with the process.
    return 0;
}
