// Times two whole processes side by side for the start-up benchmarks (bench/start.sh): A, B, A, B…,
// each from the spawn to its end, with the CPU it used (user + system, from wait4).
//
//   start_pair PAIRS -- A [ARGS…] -- B [ARGS…]
//
// Both inherit this program's environment and CPU affinity (pin it with taskset); their output goes
// to /dev/null. Two untimed runs
// of each come first (warm cache). Prints one line per command, "<label> <median ms> <median CPU ms>",
// then "ratio <median of per-pair wall ratios A/B> <median of per-pair CPU ratios A/B>". Fails when
// a run does not end with status 0.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct Timing {
    double wall_ms = 0;
    double cpu_ms = 0;
};

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

bool run(const std::vector<char*>& argv, Timing& out) {
    const double start = now_ms();
    // What the commands print is not this program's to show; their errors are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "start_pair: cannot start %s: %s\n", argv[0], std::strerror(failed));
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    out.wall_ms = now_ms() - start;
    out.cpu_ms = ms_of(usage.ru_utime) + ms_of(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "start_pair: %s ended with status %d\n", argv[0], status);
        return false;
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: start_pair PAIRS -- A [ARGS...] -- B [ARGS...]\n");
        return 2;
    }
    const int pairs = std::max(1, std::atoi(argv[1]));
    std::vector<char*> a, b;
    std::vector<char*>* into = &a;
    for (int i = 3; i < argc; ++i) {
        if (into == &a && std::strcmp(argv[i], "--") == 0)
            into = &b;
        else
            into->push_back(argv[i]);
    }
    if (a.empty() || b.empty()) {
        std::fprintf(stderr, "start_pair: two commands are needed\n");
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);

    Timing t;
    for (int i = 0; i < 2; ++i)
        if (!run(a, t) || !run(b, t))
            return 1;
    std::vector<double> a_wall, a_cpu, b_wall, b_cpu, wall_ratio, cpu_ratio;
    for (int i = 0; i < pairs; ++i) {
        Timing ta, tb;
        if (!run(a, ta) || !run(b, tb))
            return 1;
        a_wall.push_back(ta.wall_ms);
        a_cpu.push_back(ta.cpu_ms);
        b_wall.push_back(tb.wall_ms);
        b_cpu.push_back(tb.cpu_ms);
        wall_ratio.push_back(ta.wall_ms / tb.wall_ms);
        if (tb.cpu_ms > 0)
            cpu_ratio.push_back(ta.cpu_ms / tb.cpu_ms);
    }
    std::printf("A %.3f %.3f\n", median(a_wall), median(a_cpu));
    std::printf("B %.3f %.3f\n", median(b_wall), median(b_cpu));
    std::printf("ratio %.4f %.4f\n", median(wall_ratio), cpu_ratio.empty() ? 0.0 : median(cpu_ratio));
    return 0;
}
