#pragma once

// Runs a piece of a test in a forked child, so it can drop root rights or enter a mount namespace
// of its own without changing the test process. The child reports one number back.

#include <cstdint>
#include <functional>
#include <optional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr uid_t NOBODY = 65534;

/// Runs `body` in a child process and returns what it returned; nothing when the child failed
/// before it could answer (for example when `as_nobody` is set and the rights could not be dropped).
inline std::optional<std::int64_t> in_child(const std::function<std::int64_t()>& body, bool as_nobody = false) {
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        if (as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
            ::_exit(2);
        const std::int64_t result = body();
        const bool written = ::write(fds[1], &result, sizeof result) == sizeof result;
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    std::int64_t result = 0;
    const bool got = ::read(fds[0], &result, sizeof result) == sizeof result;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}
