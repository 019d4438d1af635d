// The program's own start-up and exit, with a scan started at once and the window closed while
// it runs: `close_probe <ms before close>`. Prints whether the run was still going at the close,
// and when (steady clock, microseconds).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include "dustrova.h"
#include "probe.h"
#include "startup.h"

int main(int argc, char** argv) {
    const int close_after = argc > 1 ? std::atoi(argv[1]) : 300;
    QApplication app(argc, argv);
    prepare_application();

    auto* window = new Dustrova;
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    window->show();
    QTimer::singleShot(0, window, [window] { window->start_scan(); });
    QTimer::singleShot(close_after, window, [window] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("busy at close: %d\nclosed at: %lld\n", DustrovaProbe{*window}.busy() ? 1 : 0,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
        std::fflush(stdout);
        window->close();
    });
    app.exec();
    return 0;
}
