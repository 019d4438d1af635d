// Measuring and emptying folders on Windows, safe against a local user who swaps folders for
// junctions or links while an elevated clean runs. The location is opened once by its path and
// checked to be what was resolved at start; every other object is opened relative to its parent's
// handle without following a reparse point, and what the opened handle itself says decides what
// happens to it. No reparse point is ever entered, so a walk cannot loop or leave the location.
// A location with more than one top folder is walked by two threads taking its top folders in turn:
// each keeps its own stack of folders, so the order of work in a tree stays that of one thread.

#include "walk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <cwchar>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "byte_count.h"
#include "nt_files_win.h"
#include "place/place.h"
#include "platform/platform.h"
#include "platform/wide_text.h"
#include "walk_shared.h"
#include "walk_tree.h"

namespace fs = std::filesystem;
using junk::race_hook::Point;

namespace junk {

namespace {

// Folders kept open on the way down; above them only every `_stride`-th folder (a checkpoint) stays
// open and the others are found again from the nearest open one by their names, so a deep tree needs
// few handles. A run of folders found again stays open until the climb has passed it, so each
// closed folder is opened again once per climb: a chain costs time linear in its depth.
constexpr std::size_t OPEN_FRAMES = 16;
constexpr std::size_t MAX_CHECKPOINTS = 32;
constexpr std::size_t FIRST_STRIDE = 16;
constexpr int FILES_PER_CLOCK_CHECK = 64;
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(50);

using Mode = detail::WalkMode;

// The listing's signed sizes, as the shared rule wants them; a negative one (never valid) counts 0.
std::int64_t occupied(std::int64_t end_of_file, std::int64_t allocation) {
    return counted_size(static_cast<std::uint64_t>(std::max<std::int64_t>(end_of_file, 0)),
                        static_cast<std::uint64_t>(std::max<std::int64_t>(allocation, 0)));
}

// File systems without stable 64-bit ids list 0 or all ones; those entries are judged by their handle alone.
bool known(std::uint64_t index) {
    return index != 0 && index != ~std::uint64_t{0};
}

bool is_reparse(std::uint32_t attributes) {
    return attributes & nt::ATTRIBUTE_REPARSE_POINT;
}

// Directly inside a location only a symbolic link goes: a junction there may be the user's own way
// into another folder. Deeper down every reparse point goes with its folder's tree, never its target.
bool removable_reparse(std::uint32_t tag, bool directly_inside) {
    return !directly_inside || tag == nt::TAG_SYMLINK || tag == nt::TAG_LX_SYMLINK;
}

void hook(Point point, std::wstring_view name) {
    if (detail::hook_function.load(std::memory_order_relaxed))
        detail::at(point, -1, platform::detail::to_utf8(name).c_str());
}

// Opens the location and checks it is the folder resolved at start: not a reparse point itself, and
// reached by no reparse point on the way (its final path is its canonical path). nullptr otherwise.
nt::Handle open_checked(const fs::path& path, nt::Facts& facts) {
    const std::wstring native = fs::path(path).make_preferred().native();
    hook(Point::open_location, native);
    if (path.empty() || !path.is_absolute())
        return nullptr;
    for (const fs::path& part : path.relative_path())
        if (part == ".." || part == ".")
            return nullptr; // a canonical path has none; refuse rather than resolve them
    const nt::Handle handle = nt::open_location(native);
    if (!handle)
        return nullptr;
    if (!nt::facts(handle, facts, nt::VOLUME) || is_reparse(facts.attributes) ||
        !(facts.attributes & nt::ATTRIBUTE_DIRECTORY) ||
        !nt::same_path_text(nt::final_path(handle), nt::long_path(native))) {
        nt::close(handle);
        return nullptr;
    }
    return handle;
}

// What the walkers of one walk share: the book of the files met, the bytes so far and their reports,
// and the location's top folders still to walk.
struct Shared {
    explicit Shared(const detail::WalkPlan& plan)
        : names(plan.options.names ? plan.options.names : &own_names), progress(plan.options.progress) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    NameBook own_names;
    NameBook* const names; // measuring: a file with a known index counts at its first meeting
    // The part of a file index that names a file alone while it exists: on NTFS the record number (the
    // low 48 bits; the high 16 count the record's reuses), elsewhere all of it.
    std::uint64_t index_mask = ~std::uint64_t{0};
    std::atomic<std::int64_t> bytes{0};
    const Progress& progress;
    std::mutex report_mutex;
    std::int64_t reported = 0;                                                            // under `report_mutex`
    std::chrono::steady_clock::time_point last_report = std::chrono::steady_clock::now(); // the same
    std::vector<std::wstring> tops;
    std::vector<std::uint64_t> top_indexes;
    std::atomic<std::size_t> next_top{0};
};

class Walker final {
public:
    Walker(const detail::WalkPlan& plan, std::uint32_t volume, Shared& shared)
        : _plan(plan), _mode(plan.mode), _volume(volume), _skip(plan.skip), _shared(shared),
          _rule(plan.options.top_name_rule), _before(file_time(plan.files_before)),
          _keep_files(plan.options.keep_files) {}
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // Walks the tree below `root` (which it closes) and returns what it measured or freed. With more
    // than one top folder, a second thread takes them in turn with this one.
    WalkResult run(nt::Handle root, std::uint64_t index) {
        push(root, nt::Open::folder, {}, index);
        Frame& top = _stack[0];
        if (std::min(detail::walk_threads(), 2) == 2 && !top.lost && top.subdir_indexes.size() >= 2) {
            for (std::size_t at = 0; at < top.subdirs.size();) {
                const std::size_t length = std::wcslen(top.subdirs.c_str() + at);
                _shared.tops.emplace_back(top.subdirs, at, length);
                at += length + 1;
            }
            _shared.top_indexes = std::move(top.subdir_indexes);
            top.subdirs.clear();
            top.subdir_indexes.clear();
            WalkResult helped;
            std::thread helper;
            try {
                helper = std::thread([&] {
                    Walker other(_plan, _volume, _shared);
                    helped = other.take_tops(root);
                });
            } catch (const std::system_error&) {
                // No second thread: this one takes every top folder.
            }
            take_tops_here();
            if (helper.joinable())
                helper.join();
            _tally.add(helped);
        }
        while (_depth > 0)
            step();
        _tally.bytes = _shared.bytes.load();
        return _tally;
    }

private:
    // A second walker's share: `root`, still the first walker's, is its frame 0.
    WalkResult take_tops(nt::Handle root) {
        if (_stack.empty())
            _stack.emplace_back();
        _stack[0] = Frame{};
        _stack[0].handle = root;
        _depth = 1;
        take_tops_here();
        _stack[0].handle = nullptr; // the first walker closes it
        _depth = 0;
        return _tally;
    }

    void take_tops_here() {
        for (;;) {
            const std::size_t i = _shared.next_top.fetch_add(1);
            if (i >= _shared.tops.size())
                return;
            descend(0, _shared.tops[i], _shared.top_indexes[i]);
            while (_depth > 1)
                step();
        }
    }

    void step() {
        Frame& top = _stack[_depth - 1];
        if (!top.lost && top.next_index < top.subdir_indexes.size()) {
            // A closed folder is found again only when there is more to walk in it.
            if (!top.handle)
                reopen(_depth - 1);
            if (top.lost)
                return;
            const std::size_t length = std::wcslen(top.subdirs.c_str() + top.next);
            _name.assign(top.subdirs, top.next, length);
            top.next += length + 1;
            descend(_depth - 1, _name, top.subdir_indexes[top.next_index++]);
        } else {
            finish_top();
        }
    }

    // The age rule of `Pin::files_before` (seconds since 1970), as the file times' 100 ns since 1601.
    static std::int64_t file_time(std::int64_t unix_seconds) {
        return unix_seconds == 0 ? 0 : (unix_seconds + 11'644'473'600) * 10'000'000;
    }

    struct Frame {
        nt::Handle handle = nullptr; // nullptr while closed to bound the handles, or when lost
        std::wstring name;           // within the parent
        std::uint64_t index = 0;
        std::wstring subdirs; // sub-folder names still to visit, each ended by '\0'
        std::vector<std::uint64_t> subdir_indexes;
        std::size_t next = 0;
        std::size_t next_index = 0;
        nt::Open how = nt::Open::folder; // the access it was opened with, and is opened again with
        bool lost = false;               // could not be found again: the rest of it is left alone
    };

    void push(nt::Handle handle, nt::Open how, std::wstring_view name, std::uint64_t index) {
        if (_stack.size() == _depth)
            _stack.emplace_back();
        Frame& frame = _stack[_depth++];
        frame.handle = handle;
        frame.how = how;
        frame.name.assign(name);
        frame.index = index;
        frame.subdirs.clear();
        frame.subdir_indexes.clear();
        frame.next = 0;
        frame.next_index = 0;
        frame.lost = false;
        bound_handles();
        list(_depth - 1);
    }

    bool checkpoint(std::size_t i) const { return i == 0 || i % _stride == 0; }

    void close_frame(std::size_t i) {
        nt::close(_stack[i].handle);
        _stack[i].handle = nullptr;
    }

    // The frame that just left the window of open frames is closed unless it is a checkpoint, and so
    // are open frames right above it that a reopen left open; when the checkpoints grow too many,
    // every other one is closed.
    void bound_handles() {
        if (_depth < OPEN_FRAMES + 2)
            return;
        const std::size_t left = _depth - 1 - OPEN_FRAMES;
        for (std::size_t i = left; !checkpoint(i) && _stack[i].handle; --i)
            close_frame(i);
        while (left / _stride > MAX_CHECKPOINTS) {
            for (std::size_t i = _stride; i <= left; i += 2 * _stride)
                close_frame(i);
            _stride *= 2;
        }
    }

    // Opens frame `k` again from the nearest open frame above it, by the stored names and with the
    // access each was first opened with, accepting each folder only if it is still the one walked
    // before. The frames opened stay open for the climb.
    void reopen(std::size_t k) {
        std::size_t from = k;
        while (from > 0 && !_stack[from].handle)
            --from;
        for (std::size_t i = from + 1; i <= k; ++i) {
            Frame& frame = _stack[i];
            frame.handle = nt::open_child(_stack[i - 1].handle, frame.name, frame.how);
            if (!frame.handle || !same_folder(frame.handle, frame.index)) {
                close_frame(i);
                for (std::size_t j = i; j <= k; ++j)
                    _stack[j].lost = true;
                return;
            }
        }
    }

    // Whether `handle` is still the folder of file index `index`. A measuring walk asks one query:
    // another object (a link's target, as Wine opens it) has another index, and the same folder made
    // a reparse point in place is refused where the query tells it. A clean reads the attributes too.
    bool same_folder(nt::Handle handle, std::uint64_t index) const {
        if (_mode == Mode::measure && known(index)) {
            std::uint64_t now = 0;
            bool reparse = false;
            return nt::index_and_reparse(handle, now, reparse) && now == index && !reparse;
        }
        nt::Facts facts;
        return nt::facts(handle, facts, 0) && !is_reparse(facts.attributes) &&
               (facts.attributes & nt::ATTRIBUTE_DIRECTORY) && (!known(index) || facts.index == index);
    }

    void list(std::size_t at) {
        if (!_listing.start(_stack[at].handle))
            return; // a listing that cannot be read leaves the folder as it is
        nt::Entry entry;
        while (_listing.next(entry)) {
            // The rule names the entries of the root that are walked; nothing deeper is.
            if (_rule && !_rule(platform::detail::to_utf8(entry.name)))
                continue;
            if (is_reparse(entry.attributes)) {
                if (_mode == Mode::clean)
                    remove_link(at, entry);
            } else if (entry.attributes & nt::ATTRIBUTE_DIRECTORY) {
                if (_rule)
                    continue;
                Frame& frame = _stack[at];
                frame.subdirs.append(entry.name).push_back(L'\0');
                frame.subdir_indexes.push_back(entry.index);
            } else {
                file(at, entry);
            }
        }
    }

    bool old_enough(std::int64_t created, std::int64_t written) const {
        return detail::old_enough(_before, written, created);
    }

    // Whether the file of index `index` on the walk's volume is one an update still needs.
    // The identities were read with FILE_ID_INFO: a 64-bit volume serial, whose low half is the one the walk
    // knows its volume by, and a 128-bit file ID. A 128-bit ID's low half is matched against the listing's index
    // alone: a file kept that need not be is the safe mistake.
    bool kept_by_identity(std::uint64_t index) const {
        if (!_keep_files || !known(index))
            return false;
        return std::any_of(_keep_files->begin(), _keep_files->end(), [&](const PlaceId& keep) {
            return static_cast<std::uint32_t>(keep.volume) == _volume && keep.file_low == index;
        });
    }

    void file(std::size_t at, const nt::Entry& entry) {
        if (kept_by_identity(entry.index))
            return; // an update's, renamed or deleted at the next restart: neither counted nor removed
        if (_mode == Mode::measure) {
            if (!old_enough(entry.created, entry.written))
                return; // younger than the age rule: not counted

            // A file listed under several names counts once, as a clean frees it once: the listing has no
            // link count, so the book notes every file met, one bit each.
            if (!known(entry.index) || _shared.names->first_meeting({_volume, 0, entry.index & _shared.index_mask})) {
                ++_tally.files;
                count(occupied(entry.end_of_file, entry.allocation));
            }
            return;
        }
        nt::Refused why = nt::Refused::other;
        const nt::Handle handle = nt::open_child(_stack[at].handle, entry.name, nt::Open::entry_for_removal, &why);
        if (!handle) {
            // In use without delete sharing, or not ours to delete: kept, with what the listing says.
            // A read-only file refused is kept for its attribute, whatever the refusal's code.
            if (why != nt::Refused::other && (entry.attributes & nt::ATTRIBUTE_READONLY))
                why = nt::Refused::read_only;
            if (old_enough(entry.created, entry.written))
                keep(why, occupied(entry.end_of_file, entry.allocation));
            return;
        }
        nt::Facts facts;
        bool gone = false, at_once = false, tried = false;
        if (nt::facts(handle, facts, nt::SIZES | (_before != 0 ? nt::TIMES : 0))) {
            if (is_reparse(facts.attributes)) {
                // Swapped for a link since the listing: the link itself may go; it frees nothing.
                if (removable_reparse(facts.reparse_tag, at == 0))
                    nt::remove(handle);
            } else if (!(facts.attributes & nt::ATTRIBUTE_DIRECTORY) &&
                       (!known(entry.index) || facts.index == entry.index) && !kept_by_identity(facts.index) &&
                       old_enough(facts.created, facts.written)) {
                // A read-only file stays: its attribute is never cleared. Another object under the
                // listed name (the opened one is not what was listed) is left alone.
                if (facts.attributes & nt::ATTRIBUTE_READONLY) {
                    why = nt::Refused::read_only;
                } else {
                    gone = nt::remove(handle, &at_once, &why);
                }
                tried = true;
            }
        }
        nt::close(handle);
        // Without POSIX semantics the file goes when its handle closes, and only if the system can still
        // do it then (Wine removes it by the name it was opened by, which a renamed folder no longer
        // holds): counted only when the name no longer opens to the same file. One still there is
        // another program's to close: delete pending, in use.
        if (gone && !at_once) {
            const nt::Handle again = nt::open_child(_stack[at].handle, entry.name, nt::Open::identity);
            nt::Facts still;
            if (again && nt::facts(again, still, 0) && still.index == facts.index) {
                gone = false;
                why = nt::Refused::in_use;
            }
            if (again)
                nt::close(again);
        }
        // Another name keeps the data on the disk: the last name to go counts it.
        const std::int64_t bytes = facts.links <= 1 ? occupied(facts.end_of_file, facts.allocation) : 0;
        if (gone && facts.links <= 1) {
            ++_tally.files;
            count(bytes);
        } else if (tried && !gone) {
            keep(why, bytes);
        }
    }

    void keep(nt::Refused why, std::int64_t bytes) {
        switch (why) {
        case nt::Refused::in_use:
            _tally.keep(KeptReason::in_use, bytes);
            break;
        case nt::Refused::read_only:
            _tally.keep(KeptReason::read_only, bytes);
            break;
        case nt::Refused::no_right:
            _tally.keep(KeptReason::no_right, bytes);
            break;
        case nt::Refused::other:
            break; // gone meanwhile, or nothing that tells of the file
        }
    }

    // A reparse point in the listing. It goes only when the opened handle is that reparse point
    // itself; a handle to anything else (Wine opens the target of a Unix link) is left alone.
    void remove_link(std::size_t at, const nt::Entry& entry) {
        const nt::Handle handle = nt::open_child(_stack[at].handle, entry.name, nt::Open::entry_for_removal);
        if (!handle)
            return;
        nt::Facts facts;
        if (nt::facts(handle, facts, 0) && is_reparse(facts.attributes) &&
            removable_reparse(facts.reparse_tag, at == 0))
            nt::remove(handle);
        nt::close(handle);
    }

    // Measuring opens a folder, checks it is the one listed by one query and reads its listing; the
    // volume is asked only of a folder that may be another row's. Every other volume lies behind a
    // mount point, a reparse point, which is never entered.
    void descend_to_measure(std::size_t at, std::wstring_view name, std::uint64_t listed) {
        const nt::Handle handle = nt::open_child(_stack[at].handle, name, nt::Open::folder);
        if (!handle)
            return;
        std::uint64_t index = listed;
        const bool listed_folder = known(listed) ? same_folder(handle, listed) : checked_index(handle, index);
        if (!listed_folder || skipped(handle, index)) {
            nt::close(handle);
            return;
        }
        push(handle, nt::Open::folder, name, index);
    }

    // The index of a folder the listing gave none for, when it is a folder and no reparse point.
    bool checked_index(nt::Handle handle, std::uint64_t& index) const {
        nt::Facts facts;
        if (!nt::facts(handle, facts, 0) || is_reparse(facts.attributes) ||
            !(facts.attributes & nt::ATTRIBUTE_DIRECTORY))
            return false;
        index = facts.index;
        return true;
    }

    // Whether the folder of `handle`, of file index `index`, is another row's. Its full identity is
    // read only when the index could be one (a 64-bit index is the low half of a file ID that fits in
    // 64 bits, the only kind NTFS has); a folder whose identity cannot be read then is left alone.
    bool skipped(nt::Handle handle, std::uint64_t index) const {
        if (std::none_of(_skip.begin(), _skip.end(),
                         [&](const PlaceId& s) { return s.file_high != 0 || s.file_low == index; }))
            return false;
        PlaceId id;
        return !detail::identity_of_handle(handle, id) || std::find(_skip.begin(), _skip.end(), id) != _skip.end();
    }

    void descend(std::size_t at, std::wstring_view name, std::uint64_t listed) {
        hook(Point::descend, name);
        if (_mode == Mode::measure) {
            descend_to_measure(at, name, listed);
            return;
        }
        nt::Open how = nt::Open::folder_for_removal;
        nt::Handle handle = nt::open_child(_stack[at].handle, name, how);
        if (!handle) {
            how = nt::Open::folder; // what goes inside still goes
            handle = nt::open_child(_stack[at].handle, name, how);
        }
        if (!handle) {
            // No longer a folder: perhaps swapped for a link to a file, which may go itself.
            remove_link(at, nt::Entry{name, nt::ATTRIBUTE_REPARSE_POINT, listed, 0, 0, 0, 0});
            return;
        }
        nt::Facts facts;
        if (!nt::facts(handle, facts, 0)) {
            nt::close(handle);
            return;
        }
        if (is_reparse(facts.attributes)) {
            // Swapped for a junction or link since the listing: never entered.
            if (removable_reparse(facts.reparse_tag, at == 0))
                nt::remove(handle);
            nt::close(handle);
            return;
        }
        if (!(facts.attributes & nt::ATTRIBUTE_DIRECTORY) || !nt::volume_serial(handle, facts.volume)) {
            nt::close(handle);
            return;
        }
        const bool same_object = !known(listed) || facts.index == listed;
        if (!same_object || facts.volume != _volume || skipped(handle, facts.index)) {
            nt::close(handle); // another object than the listed folder, another volume, or another row's
            return;
        }
        push(handle, how, name, facts.index);
    }

    void finish_top() {
        const std::size_t k = --_depth;
        Frame& frame = _stack[k];
        // Removed through a handle to the folder walked: it goes only if nothing stayed inside. A
        // measuring walk has nothing left to do with a folder it climbs out of.
        if (_mode == Mode::clean && k > 0 && !frame.lost) {
            if (!frame.handle)
                reopen(k);
            if (frame.handle)
                nt::remove(frame.handle);
        }
        close_frame(k);
    }

    // Adds to the walk's bytes and, at most every PROGRESS_INTERVAL, tells the total: one report at a
    // time, never a smaller figure after a larger one.
    void count(std::int64_t bytes) {
        std::int64_t sum = _shared.bytes.load(std::memory_order_relaxed);
        while (bytes > 0 && !_shared.bytes.compare_exchange_weak(sum, add_saturated(sum, bytes)))
            ;
        if (_mode != Mode::clean || !_shared.progress.report || ++_files_unchecked < FILES_PER_CLOCK_CHECK)
            return;
        _files_unchecked = 0;
        std::unique_lock lock(_shared.report_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        const auto now = std::chrono::steady_clock::now();
        const std::int64_t total = _shared.bytes.load();
        if (now - _shared.last_report >= PROGRESS_INTERVAL && total > _shared.reported) {
            _shared.last_report = now;
            _shared.reported = total;
            _shared.progress(total);
        }
    }

    const detail::WalkPlan& _plan;
    const Mode _mode;
    const std::uint32_t _volume;
    const std::vector<PlaceId> _skip;
    Shared& _shared;
    bool (*const _rule)(std::string_view name);
    nt::Listing _listing;
    std::vector<Frame> _stack; // frames [0, _depth) are live; the rest keep their buffers for reuse
    std::size_t _depth = 0;
    std::size_t _stride = FIRST_STRIDE;
    std::wstring _name;
    WalkResult _tally;                             // files, and what stayed; the bytes go by `_shared.bytes`
    const std::int64_t _before;                    // the age rule in file-time ticks; 0 for every file
    const std::vector<PlaceId>* const _keep_files; // files left alone by identity (may be null)
    int _files_unchecked = 0;
};

} // namespace

namespace detail {

struct WalkRoot {
    nt::Handle handle = nullptr;
    nt::Facts facts;
};

void WalkRootClose::operator()(WalkRoot* root) const {
    nt::close(root->handle);
    delete root;
}

WalkRootPtr open_walk_root(const fs::path& path) {
    WalkRootPtr root(new WalkRoot);
    root->handle = open_checked(path, root->facts);
    return root->handle ? std::move(root) : nullptr;
}

PlaceId walk_root_id(const WalkRoot& root) {
    PlaceId id;
    return identity_of_handle(root.handle, id) ? id : PlaceId{};
}

std::uint64_t walk_root_mount(const WalkRoot&) {
    return 0;
}

int usable_cpus() {
    return platform::process_cpu_count();
}

void walk_tree(WalkRootPtr root, const WalkPlan& plan, WalkResult& result) {
    Shared shared(plan);
    if (plan.mode == Mode::measure && nt::numbers_files_by_record(root->handle))
        shared.index_mask = 0x0000'FFFF'FFFF'FFFF;
    Walker walker(plan, root->facts.volume, shared);
    result.add(walker.run(std::exchange(root->handle, nullptr), root->facts.index));
}

} // namespace detail

} // namespace junk
