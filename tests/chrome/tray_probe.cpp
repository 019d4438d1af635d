// The chrome on a window of its own, for tray tests that need a separate process: started with a folder,
// it looks for the icon file there.
#include <QApplication>

#include "appearance.h"
#include "chrome/resources.h"
#include "chrome_host.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::set_dark_appearance();
    ui::install_font_fallbacks();
    if (argc > 1) {
        chrome::set_resource_folder_for_testing(QString::fromLocal8Bit(argv[1]));
    }
    ChromeHost host([] { QCoreApplication::exit(0); });
    host.show();
    return QApplication::exec();
}
