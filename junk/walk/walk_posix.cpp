// Measuring and emptying folders on Linux, safe against a local user who swaps folders for links
// while a privileged clean runs. The location's path is opened once, refusing any link on the way;
// from there every step is relative to an open folder and never follows a link. The walk stays on
// the location's mount and holds a bounded number of descriptors at any depth.
//
// Counting: a file counts min(size, allocated bytes), and only when its last name goes, since
// the data of a file with another name stays on the disk. A clean reads the link count of the
// file it holds open around each unlink (bench/counting.md); a scan predicts that by counting a file with several names
// once, when the walk has met all of them (only such files are remembered). Sums stop at INT64_MAX.

#include "walk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "byte_count.h"
#include "place/mounts_posix.h"
#include "place/place.h"
#include "walk_shared.h"
#include "walk_tree.h"

namespace fs = std::filesystem;
using junk::race_hook::Point;

namespace junk {

namespace {

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders a thread keeps open on its way down; those above are closed and found again through
// "..", so a tree of any depth needs a bounded number of descriptors.
constexpr std::size_t OPEN_FRAMES = 16;
// A walk stays on the calling thread until it has met this many folders: a small folder is done
// before a thread would have started.
constexpr int FOLDERS_BEFORE_THREADS = 8;
constexpr std::size_t LISTING_BUFFER = 32 * 1024;
// A clean hands half of a piece of a listing to another thread when the piece holds at least this
// many files: the lookups, reads and final releases of one wide folder then go on two threads (the
// unlinks themselves take the folder's lock one at a time).
constexpr std::size_t FILES_TO_SPLIT = 256;
// A clean with a progress callback looks at the clock once per this many files of a thread.
constexpr unsigned FILES_PER_CLOCK_CHECK = 64;
constexpr std::chrono::milliseconds PROGRESS_INTERVAL{20};

// Set once a kernel without statx has been met; stat then stands in, without mount ids.
std::atomic<bool> statx_missing{false};

using Mode = detail::WalkMode;

void close_fd(int fd) {
    if (fd >= 0)
        ::close(fd);
}

// What the walk knows of a file-system object, read without following a link.
struct Identity {
    mode_t mode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    nlink_t links = 1;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
    std::uint64_t mount_id = 0; // 0 when the kernel gives none
    bool mount_root = false;
    std::int64_t written = 0;     // last write, seconds since 1970
    std::uint64_t attributes = 0; // STATX_ATTR_* the kernel tells; 0 without statx
};

// The age rule on Linux reads the last write alone: a birth time, where the file system keeps one,
// can never be set back, so it would keep every restored or unpacked file young.
bool old_enough(std::int64_t before, const Identity& id) {
    return detail::old_enough(before, id.written, id.written);
}

// Whether `id` lies on the mount of `root` and is not itself the root of a mount inside: by mount id
// where the kernel gives one, so the files of an overlay (whose device numbers are those of its
// layers) still count; by device number otherwise.
bool on_mount_of(const Identity& root, const Identity& id) {
    if (id.mount_root)
        return false;
    if (root.mount_id != 0 && id.mount_id != 0)
        return id.mount_id == root.mount_id;
    return id.dev == root.dev;
}

constexpr unsigned STATX_WANTED = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS |
                                  detail::STATX_MOUNT_WANTED | STATX_MTIME;

// `name` relative to `dirfd`, or the open object itself when `name` is "".
bool identify_at(int dirfd, const char* name, Identity& id) {
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    if (!statx_missing.load(std::memory_order_relaxed)) {
        struct statx stx {};
        if (::statx(dirfd, name, flags, STATX_WANTED, &stx) == 0) {
            id.mode = stx.stx_mode;
            id.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
            id.ino = stx.stx_ino;
            id.links = stx.stx_nlink;
            id.size = stx.stx_size;
            id.allocated = (stx.stx_mask & STATX_BLOCKS) ? stx.stx_blocks * 512 : stx.stx_size;
            id.mount_id = (stx.stx_mask & detail::STATX_MOUNT_WANTED) ? stx.stx_mnt_id : 0;
            // A bind mount keeps the device number; only this attribute shows its root.
            id.mount_root =
                (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
            // A time the file system does not give keeps the file young: the age rule leaves it.
            id.written = (stx.stx_mask & STATX_MTIME) ? stx.stx_mtime.tv_sec : INT64_MAX;
            id.attributes = stx.stx_attributes & stx.stx_attributes_mask;
            return true;
        }
        if (errno != ENOSYS)
            return false;
        statx_missing.store(true, std::memory_order_relaxed);
    }
    struct stat st {};
    if (::fstatat(dirfd, name, &st, flags) != 0)
        return false;
    id.mode = st.st_mode;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.links = st.st_nlink;
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;
    id.mount_id = 0;
    id.mount_root = false;
    id.written = st.st_mtim.tv_sec;
    id.attributes = 0;
    return true;
}

bool identify(int fd, Identity& id) {
    return identify_at(fd, "", id);
}

// Removes the name `name` of the file `held` (open, identified as `id`) and returns what that gave
// back to the disk: the file's bytes only when no name of it is left after, so the count is of the
// object the walk holds, not of what the listing said. A name swapped for another object since it was
// opened removes that object, which is not counted, while the file held keeps its name. -1 when the
// unlink failed (errno tells why); `last` says whether the file held has no name left.
std::int64_t unlink_held(int dirfd, const char* name, int held, const Identity& id, bool& last) {
    last = false;
    if (::unlinkat(dirfd, name, 0) != 0)
        return -1;
    struct stat after {};
    last = ::fstat(held, &after) == 0 && after.st_nlink == 0;
    return last ? counted_size(id.size, id.allocated) : 0;
}

// Why an unlink of a file that `id` describes, in the folder `dirfd`, failed with `error`; nothing
// when the file went another way meanwhile.
std::optional<KeptReason> kept_reason(int error, const Identity& id, int dirfd) {
    constexpr std::uint64_t UNCHANGEABLE = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    switch (error) {
    case EBUSY:
    case ETXTBSY:
        return KeptReason::in_use;
    case EROFS:
        return KeptReason::read_only;
    case EACCES:
        return KeptReason::no_right;
    case EPERM: {
        // An immutable or append-only file, or one in such a folder, cannot lose its name even for root.
        Identity folder;
        if ((id.attributes & UNCHANGEABLE) || (identify(dirfd, folder) && (folder.attributes & UNCHANGEABLE)))
            return KeptReason::read_only;
        return KeptReason::no_right;
    }
    default:
        return std::nullopt;
    }
}

// Opens ".." of `fd` and accepts it only if it is still `expected_dev`/`expected_ino`: a folder
// moved elsewhere during the walk must not lead the walk out of the location.
int climb(int fd, dev_t expected_dev, ino_t expected_ino) {
    if (fd < 0)
        return -1;
    detail::at(Point::climb, fd, "..");
    const int up = ::openat(fd, "..", DIR_FLAGS);
    if (up < 0)
        return -1;
    struct stat st {};
    if (::fstat(up, &st) != 0 || st.st_dev != expected_dev || st.st_ino != expected_ino) {
        ::close(up);
        return -1;
    }
    return up;
}

// A folder met by the walk. It lives until it and everything below it are done, so whichever
// thread finishes its last piece can remove it from its parent.
struct Node {
    Node* parent;
    std::string name; // within the parent
    dev_t dev;
    ino_t ino;
    // The folder's own listing plus each sub-folder not yet finished.
    std::atomic<int> pending{1};
};

struct Task {
    Node* node;
    int fd;
    std::string files; // when not empty: only these files of the folder (names each ended by '\0')
};

class Walk;

// One thread's share of a walk: a depth-first stack of folders and one reused listing buffer.
class Worker final {
public:
    explicit Worker(Walk& walk);
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void run(Task task);

private:
    struct Frame {
        Node* node = nullptr;
        int fd = -1;         // -1 while closed to bound the descriptors, or when lost
        std::string subdirs; // sub-folder names still to visit, each ended by '\0'
        std::size_t next = 0;
        std::size_t left = 0; // of those names, how many are still to visit
        bool lost = false;    // could not be found again: the rest of it is left alone
    };

    void walk(const Task& task);
    void remove_files(const Task& task);
    void push_frame(Node* node, int fd);
    void add_subdir(Frame& frame, const char* name) {
        frame.subdirs.append(name).push_back('\0');
        ++frame.left;
        ++_pending;
    }
    void list(Frame& frame);
    void entry(Frame& frame, const char* name, unsigned char type);
    void file(Frame& frame, const char* name, const Identity& id, int held);
    void keep(Frame& frame, const Identity& id, int error);
    void unlink_listed_file(Frame& frame, const char* name);
    void freed(std::int64_t bytes);
    void descend(Frame& frame, const char* name);
    void finish_top();
    void complete(Node* node, int fd, Frame* parent_frame);

    Walk& _walk;
    std::unique_ptr<char[]> _buffer{new char[LISTING_BUFFER]};
    std::vector<const struct dirent64*> _batch; // a clean's piece of the listing, into inode order
    std::vector<Frame> _stack;                  // frames [0, _depth) are live; the rest keep their buffers for reuse
    std::size_t _depth = 0;
    std::size_t _lowest_open = 1; // frames [1, _lowest_open) are closed; frame 0 never is
    std::size_t _pending = 0;     // sub-folders of the live frames still to visit
    std::int64_t _bytes = 0;
    WalkResult _tally; // files, and what stayed; the bytes go by `_bytes`
    unsigned _files_since_clock = 0;
};

// A folder the walk leaves alone: another row's location inside this one.
struct Skipped {
    dev_t dev;
    ino_t ino;
};

class Walk final {
public:
    // On an overlay the figures on the way mean nothing (the disk tells the freed bytes at the end),
    // and its files' link counts are the overlay's: each is looked at before it goes.
    Walk(const detail::WalkPlan& plan, const Identity& root, std::vector<Skipped> skipped, bool overlay)
        : mode(plan.mode), files_before(plan.files_before), top_name_rule(plan.options.top_name_rule),
          unlink_first(plan.mode == Mode::clean && plan.files_before == 0 && !overlay && !plan.options.keep_files),
          keep_files(plan.options.keep_files), _threads(detail::walk_threads()), _root(root),
          _skipped(std::move(skipped)),
          _progress(!overlay && plan.options.progress.report ? &plan.options.progress : nullptr),
          _names(plan.options.names ? plan.options.names : &_own_names) {}
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    const Mode mode;
    const std::int64_t files_before;                    // the age rule of `Pin::files_before`
    bool (*const top_name_rule)(std::string_view name); // only these entries of the root, none deeper
    const bool unlink_first;                            // a clean with no age rule: see unlink_listed_file
    const std::vector<PlaceId>* const keep_files;       // files left alone by identity (may be null)

    // The walk stays on the location's mount; the root of any mount inside is left alone.
    bool on_location_mount(const Identity& id) const { return on_mount_of(_root, id); }
    bool kept_by_identity(const Identity& id) const {
        if (!keep_files)
            return false;
        const PlaceId place{static_cast<std::uint64_t>(id.dev), 0, static_cast<std::uint64_t>(id.ino)};
        return std::find(keep_files->begin(), keep_files->end(), place) != keep_files->end();
    }
    const Identity& root() const { return _root; }

    bool skipped(const Identity& id) const {
        for (const Skipped& s : _skipped)
            if (s.dev == id.dev && s.ino == id.ino)
                return true;
        return false;
    }

    // A scan counts a file with several names once, when the last of them is met; a name outside
    // the walk keeps it from counting at all, as it keeps the data on the disk after a clean.
    bool last_name_met(const Identity& id) {
        return _names->last_name_met({static_cast<std::uint64_t>(id.dev), 0, static_cast<std::uint64_t>(id.ino)},
                                     id.links);
    }

    bool reports_progress() const { return _progress != nullptr; }

    // Adds a thread's bytes to the total and, at most every PROGRESS_INTERVAL, tells the total.
    // One report at a time, and never a smaller figure after a larger one.
    void progress_tick(std::int64_t bytes) {
        add_bytes(bytes);
        const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        if (now - _last_report.load(std::memory_order_relaxed) < PROGRESS_TICKS)
            return;
        std::unique_lock lock(_report_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return; // another thread is reporting right now
        _last_report.store(now, std::memory_order_relaxed);
        const std::int64_t total = _bytes.load();
        if (total > _reported) {
            _reported = total;
            (*_progress)(total);
        }
    }

    // Walks the tree below `fd` (which it closes) and returns what it found or did.
    WalkResult run(Node& root, int fd) {
        {
            Worker caller(*this);
            caller.run({&root, fd, {}});
            serve(caller);
        }
        for (std::thread& helper : _helpers)
            helper.join();
        WalkResult result = _tally;
        result.bytes = _bytes.load();
        return result;
    }

    // A thread's files and what stayed, once its task is done.
    void add_tally(const WalkResult& part) {
        std::lock_guard lock(_mutex);
        _tally.add(part);
    }

    // Called on the calling thread for each folder until helpers have started.
    void note_folder() {
        if (_parallel || ++_folders < FOLDERS_BEFORE_THREADS)
            return;
        start_helpers();
    }

    // Called on the calling thread, or once helpers run (when it does nothing).
    void start_helpers() {
        if (_parallel || _threads < 2)
            return;
        _parallel = true;
        try {
            for (int i = 1; i < _threads; ++i)
                _helpers.emplace_back([this] {
                    Worker worker(*this);
                    serve(worker);
                });
        } catch (const std::system_error&) {
            // No more threads: the ones running, or the caller alone, take the queue.
        }
    }

    // Hands a folder to another thread, through a queue a little longer than the threads, but only
    // when the caller has other folders of its own to walk: a thread never gives away the one folder
    // it would go into next, so a chain of single folders stays on one thread instead of waking
    // another for every folder. False means "walk it yourself".
    bool share(Node* node, int fd, bool more_of_its_own) {
        if (!_parallel || !more_of_its_own ||
            _queued.load(std::memory_order_relaxed) >= static_cast<std::size_t>(_threads))
            return false;
        {
            std::lock_guard lock(_mutex);
            _queue.push_back({node, fd, {}});
            _queued.fetch_add(1, std::memory_order_relaxed);
        }
        _wake.notify_one();
        return true;
    }

    // Hands the files of `node` named in `files` to another thread, through a dup of the folder's
    // descriptor; false means "remove them yourself".
    bool share_files(Node* node, int fd, std::string&& files) {
        if (!_parallel || _queued.load(std::memory_order_relaxed) >= static_cast<std::size_t>(_threads))
            return false;
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return false;
        node->pending.fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard lock(_mutex);
            _queue.push_back({node, copy, std::move(files)});
            _queued.fetch_add(1, std::memory_order_relaxed);
        }
        _wake.notify_one();
        return true;
    }

    void root_done() {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _wake.notify_all();
    }

    void add_bytes(std::int64_t bytes) {
        std::int64_t sum = _bytes.load(std::memory_order_relaxed);
        while (bytes > 0 && !_bytes.compare_exchange_weak(sum, add_saturated(sum, bytes)))
            ;
    }

private:
    static constexpr std::int64_t PROGRESS_TICKS =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(PROGRESS_INTERVAL).count();

    void serve(Worker& worker) {
        for (;;) {
            Task task{};
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _done || !_queue.empty(); });
                if (_queue.empty())
                    return;
                task = std::move(_queue.back());
                _queue.pop_back();
                _queued.fetch_sub(1, std::memory_order_relaxed);
            }
            worker.run(task);
        }
    }

    const int _threads;
    int _folders = 0;
    bool _parallel = false; // written by the calling thread before any helper exists
    std::vector<std::thread> _helpers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Task> _queue;
    std::atomic<std::size_t> _queued{0};
    bool _done = false;
    std::atomic<std::int64_t> _bytes{0};
    WalkResult _tally; // under `_mutex`
    const Identity _root;
    const std::vector<Skipped> _skipped;
    const Progress* const _progress; // null when nobody listens
    NameBook _own_names;
    NameBook* const _names;
    std::mutex _report_mutex;
    std::atomic<std::int64_t> _last_report{0};
    std::int64_t _reported = 0;
};

Worker::Worker(Walk& walk) : _walk(walk) {}

void Worker::run(Task task) {
    if (!task.files.empty()) {
        remove_files(task);
    } else {
        walk(task);
    }
    _walk.add_bytes(_bytes);
    _bytes = 0;
    _walk.add_tally(_tally);
    _tally = {};
}

// Files of one folder another thread listed; a folder swapped in for one of them stays for the next
// clean. The last piece of the folder to finish removes it.
void Worker::remove_files(const Task& task) {
    Frame frame;
    frame.node = task.node;
    frame.fd = task.fd;
    for (std::size_t at = 0; at < task.files.size();) {
        const char* name = task.files.c_str() + at;
        at += std::strlen(name) + 1;
        unlink_listed_file(frame, name);
    }
    _pending -= frame.left;
    if (task.node->pending.fetch_sub(1, std::memory_order_acq_rel) != 1)
        close_fd(task.fd);
    else
        complete(task.node, task.fd, nullptr);
}

void Worker::walk(const Task& task) {
    _depth = 0;
    _lowest_open = 1;
    push_frame(task.node, task.fd);
    while (_depth > 0) {
        Frame& top = _stack[_depth - 1];
        if (!top.lost && top.next < top.subdirs.size()) {
            const char* name = top.subdirs.c_str() + top.next;
            top.next += std::strlen(name) + 1;
            --top.left;
            --_pending;
            descend(top, name);
        } else {
            finish_top();
        }
    }
}

void Worker::push_frame(Node* node, int fd) {
    if (_lowest_open < _depth && _depth - _lowest_open >= OPEN_FRAMES) {
        Frame& oldest = _stack[_lowest_open++];
        close_fd(oldest.fd);
        oldest.fd = -1;
    }
    if (_stack.size() == _depth)
        _stack.emplace_back();
    Frame& frame = _stack[_depth++];
    frame.node = node;
    frame.fd = fd;
    frame.subdirs.clear();
    frame.next = 0;
    frame.left = 0;
    frame.lost = false;
    list(frame);
}

// A clean takes each piece of the listing in inode order: the file systems keep their inodes in
// that order, so removing them so touches their tables in sequence (unlinking a large folder in
// listing order costs measurably more).
void Worker::list(Frame& frame) {
    const bool by_inode = _walk.mode == Mode::clean;
    for (;;) {
        const ssize_t got = ::getdents64(frame.fd, _buffer.get(), LISTING_BUFFER);
        if (got <= 0)
            return; // the end, or a listing that failed: what was read so far stands
        _batch.clear();
        for (ssize_t offset = 0; offset < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(_buffer.get() + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (by_inode)
                _batch.push_back(d);
            else
                entry(frame, name, d->d_type);
        }
        std::sort(_batch.begin(), _batch.end(),
                  [](const struct dirent64* a, const struct dirent64* b) { return a->d_ino < b->d_ino; });
        std::size_t own = _batch.size();
        // Only a whole walk is split: a name rule picks its files in `entry`, which a shared half skips.
        if (_walk.unlink_first && !_walk.top_name_rule && _batch.size() >= FILES_TO_SPLIT) {
            // The upper half by inode goes to another thread, if one can take it; its folders stay here.
            _walk.start_helpers();
            std::string files;
            const std::size_t half = _batch.size() / 2;
            for (std::size_t i = half; i < _batch.size(); ++i)
                if (_batch[i]->d_type == DT_REG)
                    files.append(_batch[i]->d_name).push_back('\0');
            if (!files.empty() && _walk.share_files(frame.node, frame.fd, std::move(files))) {
                for (std::size_t i = half; i < _batch.size(); ++i)
                    if (_batch[i]->d_type != DT_REG)
                        entry(frame, _batch[i]->d_name, _batch[i]->d_type);
                own = half;
            }
        }
        for (std::size_t i = 0; i < own; ++i)
            entry(frame, _batch[i]->d_name, _batch[i]->d_type);
    }
}

void Worker::entry(Frame& frame, const char* name, unsigned char type) {
    const bool by_rule = _walk.top_name_rule != nullptr;
    if (by_rule && !_walk.top_name_rule(name))
        return; // the rule names the entries of the root that are walked; nothing deeper is
    if (type == DT_DIR) {
        if (by_rule)
            return;
        add_subdir(frame, name);
        return;
    }
    if (type == DT_REG && _walk.unlink_first) {
        unlink_listed_file(frame, name);
        return;
    }
    if (type == DT_REG || type == DT_UNKNOWN) {
        // Looked at again even when the listing says "file": the entry may have changed since. A clean
        // holds it open while it looks, so what it counts is the object its unlink removes.
        const bool clean = _walk.mode == Mode::clean;
        const int held = clean ? ::openat(frame.fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
        Identity id;
        if (clean ? held < 0 || !identify(held, id) : !identify_at(frame.fd, name, id)) {
            close_fd(held);
            return;
        }
        if (S_ISREG(id.mode)) {
            file(frame, name, id, held);
            close_fd(held);
            return;
        }
        close_fd(held);
        if (S_ISDIR(id.mode)) {
            if (!by_rule)
                add_subdir(frame, name);
            return;
        }
        if (S_ISSOCK(id.mode) || S_ISFIFO(id.mode))
            return;
    }
    // Sockets and pipes belong to running programs, whatever their age: they stay, and hold no bytes.
    if (type == DT_SOCK || type == DT_FIFO)
        return;
    // Links and device nodes hold no bytes of their own: removed, counted 0. unlinkat removes a link
    // itself, never what it points to.
    if (_walk.mode == Mode::clean)
        ::unlinkat(frame.fd, name, 0);
}

void Worker::file(Frame& frame, const char* name, const Identity& id, int held) {
    if (!_walk.on_location_mount(id))
        return; // a file mounted over this one, from this file system or another: it stays
    if (_walk.kept_by_identity(id))
        return; // an update's, renamed or deleted at the next restart: neither counted nor removed
    if (!old_enough(_walk.files_before, id))
        return; // younger than the age rule: neither counted nor removed
    if (_walk.mode == Mode::measure) {
        if (id.links <= 1 || _walk.last_name_met(id)) {
            _bytes = add_saturated(_bytes, counted_size(id.size, id.allocated));
            ++_tally.files;
        }
        return;
    }
    bool last = false;
    const std::int64_t gone = unlink_held(frame.fd, name, held, id, last);
    if (gone < 0) {
        keep(frame, id, errno);
        return;
    }
    if (last)
        ++_tally.files;
    freed(gone); // 0 when another name keeps the data
}

// A clean without an age rule removes a listed file first and reads what it was after, from the
// descriptor it holds: the object its unlink removed, if it is still the one the name led to, and
// counted only when no name of it is left. What the look before the unlink guarded, the kernel
// refuses itself: a folder swapped in (EISDIR), a file mounted over this one (EBUSY). Four calls per
// file instead of five.
void Worker::unlink_listed_file(Frame& frame, const char* name) {
    const int held = ::openat(frame.fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0)
        return;
    Identity id;
    if (::unlinkat(frame.fd, name, 0) == 0) {
        // A link, pipe or socket swapped in since the listing went as any does, counting 0.
        if (identify(held, id) && S_ISREG(id.mode) && id.links == 0) {
            ++_tally.files;
            freed(counted_size(id.size, id.allocated));
        }
    } else {
        const int error = errno;
        if (identify(held, id)) {
            if (S_ISDIR(id.mode)) {
                if (!_walk.top_name_rule)
                    add_subdir(frame, name); // a folder now: walked as one
            } else if (S_ISREG(id.mode) && _walk.on_location_mount(id))
                keep(frame, id, error);
        }
    }
    ::close(held);
}

// A file the measure counts that its unlink could not remove. One with another name holds no bytes
// of its own: its data stays either way.
void Worker::keep(Frame& frame, const Identity& id, int error) {
    if (const std::optional<KeptReason> reason = kept_reason(error, id, frame.fd))
        _tally.keep(*reason, id.links <= 1 ? counted_size(id.size, id.allocated) : 0);
}

void Worker::freed(std::int64_t bytes) {
    _bytes = add_saturated(_bytes, bytes);
    if (_walk.reports_progress() && ++_files_since_clock >= FILES_PER_CLOCK_CHECK) {
        _files_since_clock = 0;
        _walk.progress_tick(_bytes);
        _bytes = 0;
    }
}

void Worker::descend(Frame& frame, const char* name) {
    detail::at(Point::descend, frame.fd, name);
    const int fd = ::openat(frame.fd, name, DIR_FLAGS);
    if (fd < 0) {
        // Listed as a folder, now a link or a file: someone swapped it. Remove the entry itself.
        if (_walk.mode == Mode::clean && (errno == ELOOP || errno == ENOTDIR))
            ::unlinkat(frame.fd, name, 0);
        // A folder that may not be listed (mode 0, 0333) goes as `rm -rf` takes it when it is empty;
        // rmdir fails harmlessly otherwise. Only a folder on this mount, and never another row's.
        Identity id;
        if (_walk.mode == Mode::clean && errno == EACCES && identify_at(frame.fd, name, id) && S_ISDIR(id.mode) &&
            _walk.on_location_mount(id) && !_walk.skipped(id))
            ::unlinkat(frame.fd, name, AT_REMOVEDIR);
        return;
    }
    Identity id;
    if (!identify(fd, id) || !_walk.on_location_mount(id) || _walk.skipped(id)) {
        ::close(fd); // a mount point, or another row's folder: neither entered nor removed
        return;
    }
    Node* child = new Node{frame.node, name, id.dev, id.ino};
    frame.node->pending.fetch_add(1, std::memory_order_relaxed);
    _walk.note_folder();
    if (!_walk.share(child, fd, _pending > 0))
        push_frame(child, fd);
}

void Worker::finish_top() {
    Frame& frame = _stack[--_depth];
    _pending -= frame.left; // a lost folder's rest is left alone
    Node* node = frame.node;
    const int fd = frame.fd;
    Frame* parent_frame = nullptr;
    if (_depth > 0) {
        parent_frame = &_stack[_depth - 1];
        if (_depth - 1 < _lowest_open && _depth - 1 >= 1) {
            // Its descriptor was closed on the way down: find it again through "..".
            _lowest_open = _depth - 1;
            parent_frame->fd = climb(fd, parent_frame->node->dev, parent_frame->node->ino);
            parent_frame->lost = parent_frame->fd < 0;
        }
    }
    if (node->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        close_fd(fd); // sub-folders still being walked elsewhere; the last of them finishes this one
        return;
    }
    complete(node, fd, parent_frame);
}

// `node` and all below it are done: remove it from its parent (when cleaning) and, if it was the
// parent's last piece, finish the parent too, up the tree.
void Worker::complete(Node* node, int fd, Frame* parent_frame) {
    for (;;) {
        Node* up = node->parent;
        if (!up) {
            close_fd(fd);
            _walk.root_done();
            return;
        }
        int up_fd = -1;
        bool own_up_fd = false;
        if (parent_frame) {
            up_fd = parent_frame->fd;
        } else if (_walk.mode == Mode::clean) {
            up_fd = climb(fd, up->dev, up->ino);
            own_up_fd = true;
        }
        close_fd(fd);
        if (_walk.mode == Mode::clean && up_fd >= 0)
            ::unlinkat(up_fd, node->name.c_str(), AT_REMOVEDIR); // fails harmlessly when something stayed
        delete node;
        // A parent on this thread's stack still holds the count of its own listing, so it never
        // finishes here.
        if (up->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) {
            if (own_up_fd)
                close_fd(up_fd);
            return;
        }
        node = up;
        fd = up_fd;
        parent_frame = nullptr;
    }
}

// Free bytes of the file system that holds `fd`'s data; -1 when unknown.
std::int64_t free_bytes(int fd) {
    struct statfs s {};
    if (::fstatfs(fd, &s) != 0)
        return -1;
    return static_cast<std::int64_t>(s.f_bfree) * static_cast<std::int64_t>(s.f_bsize);
}

bool on_overlay(int fd) {
    struct statfs s {};
    return ::fstatfs(fd, &s) == 0 && s.f_type == OVERLAYFS_SUPER_MAGIC;
}

// On an overlay a file whose data lies in a lower layer gives nothing back when its name goes (the
// upper layer records that it is gone instead), and nothing the overlay shows of a file tells which
// layer holds its data. So a clean there counts at most what the file system holding the upper layer
// gained, whose free space is what the overlay reports. `clean` runs the walk, reporting no progress.
template <typename Clean> WalkResult clean_counted_by_disk(int fd, Clean clean) {
    const int watch = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); // the walk closes `fd`
    const std::int64_t before = watch < 0 ? -1 : free_bytes(watch);
    WalkResult result = clean();
    const std::int64_t after = watch < 0 ? -1 : free_bytes(watch);
    close_fd(watch);
    result.bytes = before < 0 || after < 0 ? 0 : std::clamp<std::int64_t>(after - before, 0, result.bytes);
    return result;
}

} // namespace

namespace detail {

int usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

struct WalkRoot {
    int fd = -1;
    Identity id;
};

void WalkRootClose::operator()(WalkRoot* root) const {
    close_fd(root->fd);
    delete root;
}

WalkRootPtr open_walk_root(const fs::path& path) {
    WalkRootPtr root(new WalkRoot);
    root->fd = detail::open_without_links(path, O_RDONLY);
    if (root->fd < 0 || !identify(root->fd, root->id) || !S_ISDIR(root->id.mode))
        return nullptr;
    return root;
}

PlaceId walk_root_id(const WalkRoot& root) {
    return {static_cast<std::uint64_t>(root.id.dev), 0, static_cast<std::uint64_t>(root.id.ino)};
}

std::uint64_t walk_root_mount(const WalkRoot& root) {
    return root.id.mount_id != 0 ? root.id.mount_id : detail::unique_mount_of(root.fd);
}

void walk_tree(WalkRootPtr root, const WalkPlan& plan, WalkResult& result) {
    const int fd = std::exchange(root->fd, -1); // the walk closes it
    const Identity id = root->id;
    std::vector<Skipped> skipped;
    for (const PlaceId& s : plan.skip)
        skipped.push_back({static_cast<dev_t>(s.volume), static_cast<ino_t>(s.file_low)});
    // The same walk everywhere, with every rule of the plan; on an overlay only its figure is another.
    const auto run = [&](bool overlay) {
        Node top{nullptr, {}, id.dev, id.ino};
        Walk walk(plan, id, std::move(skipped), overlay);
        return walk.run(top, fd);
    };
    result.add(plan.mode == Mode::clean && on_overlay(fd) ? clean_counted_by_disk(fd, [&] { return run(true); })
                                                          : run(false));
}

} // namespace detail

} // namespace junk
