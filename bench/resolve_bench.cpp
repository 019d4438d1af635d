// How long the program's start spends working out and judging its locations: the environment's
// folders opened, the protected folders and trees opened once and walked up by handle. Prints the
// median and slowest of a number of rounds, and the rows' states.
//
// Usage: resolve_bench [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "locations.h"
#include "platform/platform.h"
#include "row_outcome.h"
#include "rows.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto env = [](const char* name) { return platform::environment_variable(name).value_or(std::string()); };
    std::vector<double> ms;
    junk::Locations last;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        last = junk::resolve_safe_locations(env, junk::system_folders());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::string states;
    for (const junk::FolderPlace& place : last.places)
        states.push_back("fmrs"[static_cast<int>(place.state)]);
    std::printf("resolve: %d rounds, median %.1f ms, slowest %.1f ms, rows %s\n", rounds, ms[ms.size() / 2], ms.back(),
                states.c_str());
    return 0;
}
