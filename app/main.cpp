#include <QApplication>
#include <QPointer>
#include <QStringList>

#include "dustrova.h"
#include "elevation.h"
#include "junk/locations.h"
#include "launch.h"
#include "platform.h"
#include "startup.h"

int main(int argc, char** argv)
{
    // The junk locations are worked out from the environment once, now, before any run can start.
    junk::locations();
    const std::vector<std::string> args = program_arguments(argc, argv);
    const LaunchOptions options = launch_options(args);
    // One copy per user session: a later start asks the running one to show its window, and ends. Asked
    // before rights, so that it never prompts; a copy that hands over below never claims, so its elevated
    // copy finds the name free.
    if (platform::signal_session_instance(SESSION_INSTANCE_NAME))
        return 0;
    // Both inert off Windows. An elevated copy that started takes over; a refused prompt runs on without rights.
    // The start from the Run value asks nothing: it waits in the tray until the user opens the window.
    desktop::set_process_identity();
    const desktop::Start start = desktop::start_with_rights(argc, argv, !options.tray);
    if (start.handed_over)
        return 0;

    // With rights, Qt's plugins come from the program's folder alone: before the application exists
    // for the platform plugin, and again after, when Qt has added the folders it works out itself.
    const QStringList own_folder = {program_folder()};
    if (start.locked_down)
        QCoreApplication::setLibraryPaths(own_folder);
    // The user's arguments went to the elevated copy above, and Qt sees none of them.
    ToolkitArguments toolkit = toolkit_arguments(argc, argv);
    QApplication app(toolkit.argc, toolkit.argv);
    if (start.locked_down)
        QCoreApplication::setLibraryPaths(own_folder);
    prepare_application();

    auto* window = new Dustrova; // destroys itself when closed
    if (!start.note.empty())
        window->note_start(QString::fromStdString(start.note));
    // Hidden or not, once the window is gone the program is done.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    const QPointer<Dustrova> shown = window;
    const auto claim = [&] {
        return platform::claim_session_instance(SESSION_INSTANCE_NAME, [&app, &shown] {
            QMetaObject::invokeMethod(&app, [&shown] { if (shown) shown->bring_forward(); }, Qt::QueuedConnection);
        });
    };
    // Another start may have come between asking and claiming; it runs, and this one ends.
    if (claim() == platform::SessionClaim::running) {
        delete window;
        return 0;
    }
    if (options.tray && !start.locked_down) {
        // Opened from the tray, the window first asks for rights as a normal start would: the elevated copy
        // shows its own, and this one ends. The name is let go first so that copy can claim it.
        window->set_open_hand_over([&] {
            platform::release_session_instance();
            const desktop::Start opened = desktop::start_with_rights(argc, argv, true, handed_over_arguments(args));
            if (opened.handed_over)
                return true;
            if (claim() == platform::SessionClaim::running)
                return true;
            if (!opened.note.empty())
                window->note_start(QString::fromStdString(opened.note));
            return false;
        });
    }
    if (options.tray)
        window->start_in_tray();
    else
        window->show();
    app.exec();
    platform::release_session_instance();
    // A run still going is not waited for; its thread ends with the process.
    return 0;
}
