#pragma once

#include <string>
#include <vector>

#include "launch.h"

class Dustrova;

// The start as the command line asks it, read once.
struct Launch {
    int argc = 0;
    char** argv = nullptr;
    std::vector<std::string> args; // program name first
    LaunchOptions options;
};

Launch read_launch(int argc, char** argv);

// Shows the window as the start asks (or leaves it in the tray) as the user session's one copy. False when
// another copy took that place since the start looked, and was asked to show its window: the window is then
// destroyed and this start ends. `with_rights`: the process has administrator rights already.
bool open_window(Dustrova* window, const Launch& launch, bool with_rights);

// Gives the session's one copy up, before the application object goes.
void end_session();
