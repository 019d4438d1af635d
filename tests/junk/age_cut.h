#pragma once

// Linux keeps a status-change time that no program can set back: a file made now is young by it,
// whatever its last write says. An age rule's cut in a test therefore lies between the files it made
// first ("old", their last write also set back) and those it makes after the cut ("young").

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/// The status-change second of `path` itself (a link is not followed); 0 when it cannot be read.
inline std::int64_t status_changed_at(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_ctim.tv_sec) : 0;
}

/// A cut after everything made so far: the second after `last_made` changed. Returns once a file made
/// in `probe_dir` (a folder outside what the test walks) changes in that second or later, so every file
/// made afterwards is young by the cut. Waits on the file system's own clock, at most ten seconds.
inline std::int64_t cut_after(const std::filesystem::path& last_made, const std::filesystem::path& probe_dir) {
    const std::int64_t cut = status_changed_at(last_made) + 1;
    const std::string probe = (probe_dir / ".dustrova-clock-probe").string();
    for (int tries = 0; tries < 1000; ++tries) {
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        const std::int64_t now = status_changed_at(probe);
        ::unlink(probe.c_str());
        if (now >= cut)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cut;
}
