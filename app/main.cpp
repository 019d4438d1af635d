#include <QApplication>

#include "dustrova.h"
#include "startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    prepare_application();

    auto* window = new Dustrova; // destroys itself when closed
    // Hidden or not, once the window is gone the program is done.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    window->show();
    app.exec();
    // A run still going is not waited for; its thread ends with the process.
    return 0;
}
