// One QApplication for every window test, over fixture folders the program takes as its own.
#include "window_tests_main.h"

int main(int argc, char** argv) {
    return run_window_tests(argc, argv);
}
