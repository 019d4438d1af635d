// Dustrova.com: the console form alone, built for the console subsystem, so cmd and PowerShell wait
// for it and see its exit code. Without arguments it shows the help.
#include "console.h"

int main(int argc, char** argv) {
    std::vector<std::string> args = console::arguments(argc, argv);
    if (args.size() < 2)
        args = {args.empty() ? std::string("Dustrova") : args[0], "--help"};
    return console::run(args);
}
