#pragma once

// Runs a piece of a test in a forked child, so it can drop root rights or enter a mount namespace
// of its own without changing the test process. The child reports one number back.

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr uid_t NOBODY = 65534;

/// Runs `body` in a child process and returns the text it returned; nothing when the child failed
/// before it could answer (for example when `as_nobody` is set and the rights could not be dropped).
inline std::optional<std::string> in_child_text(const std::function<std::string()>& body, bool as_nobody = false) {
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
        const std::string result = body();
        std::size_t written = 0;
        while (written < result.size()) {
            const ssize_t n = ::write(fds[1], result.data() + written, result.size() - written);
            if (n <= 0)
                ::_exit(3);
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

/// The same for a number.
inline std::optional<std::int64_t> in_child(const std::function<std::int64_t()>& body, bool as_nobody = false) {
    const auto text = in_child_text(
        [&] {
            const std::int64_t result = body();
            return std::string(reinterpret_cast<const char*>(&result), sizeof result);
        },
        as_nobody);
    if (!text || text->size() != sizeof(std::int64_t))
        return std::nullopt;
    std::int64_t result = 0;
    std::memcpy(&result, text->data(), sizeof result);
    return result;
}

/// In a forked child: gives it a mount namespace of its own (inside a user namespace of its own
/// when not root), so it may mount without touching the system. False when the system refuses.
inline bool enter_private_mounts() {
    if (::geteuid() != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        auto write_file = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        write_file("/proc/self/setgroups", "deny");
        if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
