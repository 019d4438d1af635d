// Plain fork and exec: the sanitizers follow those, while the vfork-style spawn of QProcess confuses
// ThreadSanitizer.
#include "spawn.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

Outcome run_to_end(const std::string& program, const std::vector<std::string>& args, const QProcessEnvironment& env,
                   std::chrono::seconds timeout, const std::filesystem::path& out, const std::filesystem::path& err) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The strings must all be in place before the next loop takes pointers into them: a growing
    // vector moves its strings, and a short string holds its characters inside itself.
    std::vector<std::string> entries;
    for (const QString& e : env.toStringList())
        entries.push_back(e.toStdString());
    std::vector<char*> envp;
    for (auto& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    // The child allocates nothing: after a fork in a process with threads, an allocation could
    // hang on a lock that another thread held. So both arrays are built before the fork.
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails; the caller then sees a normal end with status 127.
        _exit(127);
    }
    if (pid < 0)
        return outcome;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > timeout) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so that no zombie stays; the outcome keeps its defaults,
            // with no output read.
            waitpid(pid, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.gone_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // A child ended by a signal gives ended false and status -1, yet its time and output are still
    // filled in.
    outcome.ended = WIFEXITED(status);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    return outcome;
}
