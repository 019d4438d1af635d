#include "session.h"

#include <QCoreApplication>
#include <QPointer>

#include "dustrova.h"
#include "elevation.h"
#include "platform.h"

namespace {

QPointer<Dustrova> g_window; // UI thread only

platform::SessionClaim claim() {
    // Called on a thread of the system's pool: it only queues the call, which looks at the window on the UI thread.
    return platform::claim_session_instance(SESSION_INSTANCE_NAME, [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (g_window)
                    g_window->bring_forward();
            },
            Qt::QueuedConnection);
    });
}

} // namespace

Launch read_launch(int argc, char** argv) {
    Launch launch{argc, argv, program_arguments(argc, argv), {}};
    launch.options = launch_options(launch.args);
    return launch;
}

bool open_window(Dustrova* window, const Launch& launch, bool with_rights) {
    g_window = window;
    if (claim() == platform::SessionClaim::running) {
        delete window;
        return false;
    }
    if (!launch.options.tray) {
        window->show();
        return true;
    }
    if (!with_rights) {
        // Opened from the tray, the window first asks for rights as a start would: the elevated copy shows its
        // own and this one ends. The name is let go first, so that copy can claim it.
        window->set_open_hand_over([window, launch] {
            platform::release_session_instance();
            const desktop::Start opened =
                desktop::start_with_rights(launch.argc, launch.argv, true, handed_over_arguments(launch.args));
            if (opened.handed_over || claim() == platform::SessionClaim::running)
                return true;
            if (!opened.note.empty())
                window->note_start(QString::fromStdString(opened.note));
            return false;
        });
    }
    window->start_in_tray();
    return true;
}

void end_session() {
    platform::release_session_instance();
}
