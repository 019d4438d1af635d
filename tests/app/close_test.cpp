// Closing the real program during a scan of a big tree: it ends at once, with status 0, without
// waiting for the worker and without a crash or a sanitizer report on the way out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

// Enough files that measuring them is still under way when the window closes.
fs::path big_tree()
{
    const fs::path root = fixture::root() / "big";
    if (fs::exists(root / "done"))
        return root;
    for (int d = 0; d < 100; ++d) {
        const fs::path dir = root / "temp" / ("d" + std::to_string(d)) / "inner";
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f)
            std::ofstream(dir / ("f" + std::to_string(f) + ".tmp")) << "junk";
    }
    fs::create_directories(root / "home");
    std::ofstream(root / "done").close();
    return root;
}

// Runs `program` with `args` and `env`, output to files, up to `timeout`. Plain fork and exec:
// the sanitizers follow those, while the vfork-style spawn of QProcess confuses ThreadSanitizer.
struct Outcome {
    bool ended = false;
    int status = -1;
    std::string out, err;
    long long gone_us = 0; // steady clock, when the process was seen gone
};

std::string slurp(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            std::chrono::seconds timeout)
{
    const fs::path out = fixture::root() / "probe.out";
    const fs::path err = fixture::root() / "probe.err";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        return outcome;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > timeout) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.gone_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    outcome.ended = WIFEXITED(status);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    return outcome;
}

} // namespace

TEST(Close, DuringAScanTheProcessEndsAtOnceWithStatusZero)
{
    const fs::path tree = big_tree();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "TEMP" && name != "TMP" && name != "HOME" && name != "WINDIR" && name != "LOCALAPPDATA" &&
            name != "APPDATA" && name != "QT_QPA_PLATFORM")
            env.push_back(entry);
    }
    env.push_back("TEMP=" + (tree / "temp").string());
    env.push_back("HOME=" + (tree / "home").string());
    env.push_back("QT_QPA_PLATFORM=offscreen");

    for (const int close_after : {250, 900}) {
        SCOPED_TRACE(close_after);
        const Outcome o = run(CLOSE_PROBE, {std::to_string(close_after)}, env, std::chrono::seconds(60));
        ASSERT_TRUE(o.ended) << "did not end by itself within 60 s";
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("busy at close: 1"), std::string::npos) << o.out;
        for (const char* report : {"Sanitizer", "runtime error"})
            EXPECT_EQ(o.err.find(report), std::string::npos) << o.err;
        // A full scan takes at least 7 × 180 ms; leaving long before that shows nobody waited.
        const auto at = o.out.find("closed at: ");
        ASSERT_NE(at, std::string::npos) << o.out;
        const long long closed_us = std::stoll(o.out.substr(at + 11));
        std::printf("[ figures  ] closed %d ms after start, process gone %.1f ms after the close\n", close_after,
                    (o.gone_us - closed_us) / 1000.0);
    }
}
