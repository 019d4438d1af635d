#include <QApplication>
#include <QStringList>

#include "appearance.h"
#include "console.h"
#include "dustrova.h"
#include "elevation.h"
#include "junk/locations.h"
#include "launch.h"
#include "platform.h"
#include "session.h"
#include "startup.h"

int main(int argc, char** argv) {
    // Console arguments: the console form runs instead of the window, and never asks for rights.
    if (const std::vector<std::string> args = console::arguments(argc, argv); console::wanted(args, {TRAY_ARGUMENT}))
        return console::run(args);
    // The junk locations are worked out from the environment once, now, before any run can start.
    junk::locations();
    // One copy per user session: a later start asks the running one to show its window, and ends. Asked
    // before rights, so it never prompts for nothing; the name is claimed only by the copy that runs the
    // window (open_window), so a start that hands over below leaves it free for its elevated copy.
    const Launch launch = read_launch(argc, argv);
    if (platform::signal_session_instance(SESSION_INSTANCE_NAME))
        return 0;
    // Both inert off Windows. An elevated copy that started takes over; a refused prompt runs on without rights.
    // The start from the Run value asks nothing: it waits in the tray until the user opens the window.
    desktop::set_process_identity();
    const desktop::Start start = desktop::start_with_rights(argc, argv, !launch.options.tray);
    if (start.handed_over)
        return 0;
    // With rights and something of the user's still steering the process: nothing is shown or cleaned.
    if (start.stop)
        return 1;

    // With rights, Qt's plugins come from the program's folder alone: before the application exists
    // for the platform plugin, and again after, when Qt has added the folders it works out itself.
    const QStringList own_folder = {program_folder()};
    if (start.locked_down) {
        ignore_logging_rules();
        QCoreApplication::setLibraryPaths(own_folder);
    }
    // The user's arguments went to the elevated copy above, and Qt sees none of them.
    ToolkitArguments toolkit = toolkit_arguments(argc, argv);
    ui::FontConfigurationLoad fonts;
    QApplication app(toolkit.argc, toolkit.argv);
    fonts.join();
    if (start.locked_down)
        QCoreApplication::setLibraryPaths(own_folder);
    prepare_application();
    quit_on_first_frame_if_asked(start.locked_down);

    auto* window = new Dustrova; // destroys itself when closed
    if (!start.note.empty())
        window->note_start(QString::fromStdString(start.note), !start.refusal.empty());
    // Hidden or not, once the window is gone the program is done.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    if (!open_window(window, launch, start.locked_down))
        return 0;
    app.exec();
    end_session();
    // A run still going is not waited for; its thread ends with the process.
    return 0;
}
