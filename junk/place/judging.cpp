// Judging a place: the protected table turned into marks on the place's way up, from its text
// (the first filter) or from the identities of the folders opened on the way (the decision).

#include "place_rules.h"

#include <algorithm>
#include <system_error>

#include "place.h"

namespace fs = std::filesystem;

namespace junk {

namespace {

// Drops a trailing separator so "/a/b/" and "/a/b" compare equal component by component.
fs::path without_trailing_separator(const fs::path& p) {
    if (!p.has_filename() && p.has_relative_path())
        return p.parent_path();
    return p;
}

// Enough for any real tree; a longer way up is treated as one that never reached the root.
constexpr std::size_t MAX_LEVELS = 4096;

bool holds(const std::vector<PlaceId>& ids, const PlaceId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void add(std::vector<PlaceId>& ids, const PlaceId& id) {
    if (id.known() && !holds(ids, id))
        ids.push_back(id);
}

// A table entry whose last part ends in '*' stands for every entry of its folder that begins so.
std::vector<fs::path> expand(const std::string& entry) {
    const fs::path path = text::path_from_utf8(entry);
    const std::string last = text::utf8_of(path.filename());
    if (last.empty() || last.back() != '*')
        return {path};
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = text::utf8_of(it->path().filename());
        if (name.compare(0, last.size() - 1, last, 0, last.size() - 1) == 0)
            found.push_back(it->path());
    }
    return found;
}

// `location` without its last `levels` parts, for naming the folder a rule met; never shorter than
// its root ("/", "C:\\").
std::string ancestor_text(std::string_view location, std::size_t levels, PathStyle style) {
    const auto separator = [&](char c) { return c == '/' || (style == PathStyle::windows && c == '\\'); };
    const bool drive = style == PathStyle::windows && location.size() >= 2 && location[1] == ':';
    const std::size_t root = std::min(location.size(), drive ? std::size_t{3} : std::size_t{1});
    std::size_t end = location.size();
    for (; levels > 0 && end > root; --levels) {
        while (end > root && separator(location[end - 1]))
            --end;
        while (end > root && !separator(location[end - 1]))
            --end;
        while (end > root && separator(location[end - 1]))
            --end;
    }
    return std::string(location.substr(0, end));
}

} // namespace

MarksVerdict judge_marks(const std::vector<unsigned>& marks, bool reached_root) {
    if (marks.empty())
        return {PlaceState::missing, rule::ABSENT, 0};
    if (marks[0] & MARK_PROTECTED)
        return {PlaceState::refused, rule::PROTECTED, 0};
    if (marks[0] & MARK_HOLDS_PROTECTED)
        return {PlaceState::refused, rule::HOLDS_PROTECTED, 0};
    if (marks.size() == 1)
        return {PlaceState::refused, rule::ROOT, 0};
    if (!reached_root)
        return {PlaceState::refused, rule::WAY_UP, marks.size() - 1};
    bool excused = false;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i] & MARK_TREE_OPENING)
            excused = true;
        if (marks[i] & MARK_SYSTEM_TREE) {
            if (!excused)
                return {PlaceState::refused, rule::SYSTEM_TREE, i};
            excused = false;
        }
    }
    return {};
}

PlaceState judge(std::string_view location, const ProtectedTable& table) {
    return judge_text(location, table).state;
}

Verdict judge_text(std::string_view location, const ProtectedTable& table) {
    if (location.empty())
        return {PlaceState::missing, rule::UNSET, {}};
    const std::string whole(location);
    const text::PathParts p = text::split_path(location, table.style);
    if (p.dotdot) // never resolved as text: "/x/missing/../victim" is not "/x/victim"
        return {PlaceState::refused, rule::DOT_PART, whole};
    if (!p.absolute) // names no folder of its own ("C:\Windows" off Windows)
        return {PlaceState::missing, rule::NOT_ABSOLUTE, whole};
    if (table.style == PathStyle::windows && p.root.starts_with("\\\\"))
        return {PlaceState::refused, rule::SHARE, whole}; // the elevated program never empties one
    auto parts_of = [&](const std::vector<std::string>& list) {
        std::vector<text::PathParts> out;
        for (const std::string& entry : list)
            out.push_back(text::split_path(entry, table.style));
        return out;
    };
    const auto folders = parts_of(table.folders), trees = parts_of(table.system_trees),
               openings = parts_of(table.tree_openings);
    auto equal = [](const text::PathParts& a, const text::PathParts& b) {
        return a.parts.size() == b.parts.size() && text::is_same_or_above(a, b);
    };
    auto any_equal = [&](const std::vector<text::PathParts>& list, const text::PathParts& q) {
        return std::any_of(list.begin(), list.end(), [&](const text::PathParts& e) { return equal(e, q); });
    };
    // The place, then each folder above it by dropping its last part, down to the root.
    std::vector<unsigned> marks;
    text::PathParts q = p;
    for (;;) {
        unsigned m = 0;
        if (any_equal(folders, q))
            m |= MARK_PROTECTED;
        if (std::any_of(folders.begin(), folders.end(),
                        [&](const text::PathParts& f) { return text::is_same_or_above(q, f); }))
            m |= MARK_HOLDS_PROTECTED;
        if (any_equal(trees, q))
            m |= MARK_SYSTEM_TREE;
        if (any_equal(openings, q))
            m |= MARK_TREE_OPENING;
        marks.push_back(m);
        if (q.parts.empty())
            break;
        q.parts.pop_back();
    }
    const MarksVerdict verdict = judge_marks(marks, true);
    if (verdict.state == PlaceState::found)
        return {};
    return {verdict.state, verdict.rule, ancestor_text(location, verdict.at, table.style)};
}

IdentityTable::IdentityTable(const ProtectedTable& table) {
    // The table names many folders twice (the system's answer, the variable, the usual place).
    std::vector<text::PathParts> seen;
    auto first_time = [&](const std::string& entry) {
        text::PathParts parts = text::split_path(entry, table.style);
        for (const text::PathParts& s : seen)
            if (s.root == parts.root && s.parts == parts.parts)
                return false;
        seen.push_back(std::move(parts));
        return true;
    };
    // Most system trees are protected folders too: each is opened once.
    std::vector<std::pair<fs::path, PlaceId>> opened;
    for (const std::string& entry : table.folders) {
        if (!first_time(entry))
            continue;
        for (const fs::path& folder : expand(entry)) {
            OpenPlace place = OpenPlace::open_resolved(folder);
            if (!place.is_open())
                continue;
            opened.emplace_back(folder, place.id());
            add(_protected, place.id());
            // Every folder above a protected one holds it; the way up ends where an earlier one met it.
            OpenPlace up = place.parent();
            for (std::size_t level = 0; up.is_open() && level < MAX_LEVELS; ++level) {
                if (holds(_holds_protected, up.id()))
                    break;
                add(_holds_protected, up.id());
                up = up.parent();
            }
        }
    }
    seen.clear();
    for (const std::string& entry : table.system_trees) {
        if (!first_time(entry))
            continue;
        for (const fs::path& tree : expand(entry)) {
            const auto known =
                std::find_if(opened.begin(), opened.end(), [&](const auto& o) { return o.first == tree; });
            if (known != opened.end()) {
                add(_trees, known->second);
                continue;
            }
            const OpenPlace place = OpenPlace::open_resolved(tree);
            if (place.is_open())
                add(_trees, place.id());
        }
    }
    // An opening counts only as itself: one that is a link excuses nothing.
    for (const std::string& entry : table.tree_openings) {
        const OpenPlace place = OpenPlace::open_location(text::path_from_utf8(entry));
        if (place.is_open())
            add(_openings, place.id());
    }
}

unsigned IdentityTable::mark(const PlaceId& id) const {
    unsigned m = 0;
    if (holds(_protected, id))
        m |= MARK_PROTECTED;
    if (holds(_holds_protected, id))
        m |= MARK_HOLDS_PROTECTED;
    if (holds(_trees, id))
        m |= MARK_SYSTEM_TREE;
    if (holds(_openings, id))
        m |= MARK_TREE_OPENING;
    return m;
}

Verdict IdentityTable::judge(const OpenPlace& place, std::vector<PlaceId>& above, OpenPlace& below_root) const {
    above.clear();
    below_root = OpenPlace();
    if (!place.is_open())
        return {PlaceState::missing, rule::ABSENT, {}};
    if (place.remote())
        return {PlaceState::refused, rule::SHARE, place.final_path()}; // the elevated program never empties one
    std::vector<unsigned> marks{mark(place.id())};
    std::vector<std::string> paths{place.final_path()};
    bool reached_root = place.is_root();
    OpenPlace below; // the folder met just before `up`; none while `up` is the place's own parent
    OpenPlace up = place.parent();
    for (std::size_t level = 0; up.is_open() && level < MAX_LEVELS; ++level) {
        above.push_back(up.id());
        marks.push_back(mark(up.id()));
        paths.push_back(up.final_path());
        reached_root = up.is_root();
        if (reached_root) {
            below_root = std::move(below);
            break;
        }
        OpenPlace next = up.parent();
        below = std::move(up);
        up = std::move(next);
    }
    const MarksVerdict verdict = judge_marks(marks, reached_root);
    if (verdict.state == PlaceState::found)
        return {};
    return {verdict.state, verdict.rule, verdict.at < paths.size() ? paths[verdict.at] : std::string()};
}

namespace {

// Text may spell an opening otherwise (a short name; a case of a non-ASCII letter, which the text
// rules do not fold, and Wine's final paths keep): trees with openings are judged by identity alone.
ProtectedTable without_opened_trees(ProtectedTable table) {
    const ProtectedTable whole = table;
    std::erase_if(table.system_trees, [&](const std::string& tree) {
        const text::PathParts t = text::split_path(tree, whole.style);
        return std::any_of(whole.tree_openings.begin(), whole.tree_openings.end(), [&](const std::string& opening) {
            return text::is_same_or_above(t, text::split_path(opening, whole.style));
        });
    });
    return table;
}

} // namespace

PlaceJudge::PlaceJudge(const ProtectedTable& table)
    : _first_filter(without_opened_trees(table)), _identities(table), _system_filter(_first_filter),
      _system_table(table) {}

PlaceJudge::PlaceJudge(const ProtectedTable& table, const ProtectedTable& system_table,
                       std::vector<std::string> user_folders)
    : _first_filter(without_opened_trees(table)), _identities(table),
      _system_filter(without_opened_trees(system_table)), _system_table(system_table),
      _user_folders(std::move(user_folders)) {}

const IdentityTable& PlaceJudge::system_identities() const {
    std::call_once(_system_opened, [this] { _system_identities.emplace(_system_table); });
    return *_system_identities;
}

const std::vector<PlaceJudge::UserFolder>& PlaceJudge::user_folders() const {
    std::call_once(_user_folders_opened, [this] {
        for (const std::string& folder : _user_folders) {
            const OpenPlace opened = OpenPlace::open_resolved(text::path_from_utf8(folder));
            if (opened.is_open())
                _user_folder_chains.push_back({opened.id(), opened.final_path()});
        }
    });
    return _user_folder_chains;
}

void PlaceJudge::leave_user_folders_whole(FolderPlace& place) const {
    const text::PathParts row = text::split_path(place.resolved, _first_filter.style);
    for (const UserFolder& folder : user_folders()) {
        if (folder.id == place.pin.id || holds(place.pin.skip, folder.id))
            continue;
        // The final paths tell which may lie inside (a first filter); the way up from the folder, by
        // identity, says whether it does.
        const text::PathParts inside = text::split_path(folder.final_path, _first_filter.style);
        if (inside.parts.size() <= row.parts.size() || !text::is_same_or_above(row, inside))
            continue;
        const OpenPlace opened = OpenPlace::open_resolved(text::path_from_utf8(folder.final_path));
        if (!opened.is_open() || !(opened.id() == folder.id))
            continue;
        OpenPlace up = opened.parent();
        for (std::size_t level = 0; up.is_open() && level < MAX_LEVELS; ++level) {
            if (up.id() == place.pin.id) {
                // Inside the row's folder: the walk leaves it whole.
                place.skip.push_back(text::path_from_utf8(folder.final_path));
                place.pin.skip.push_back(folder.id);
                break;
            }
            up = up.parent();
        }
    }
}

FolderPlace PlaceJudge::judge(const std::string& asked, RowOwner owner, const platform::TokenAccounts* user) const {
    const bool system_row = owner == RowOwner::system;
    const ProtectedTable& first_filter = system_row ? _system_filter : _first_filter;
    FolderPlace place;
    place.asked = asked;
    const auto take = [&](Verdict verdict) {
        place.state = verdict.state;
        place.rule = verdict.rule;
        place.rule_folder = std::move(verdict.folder);
    };
    take(judge_text(asked, first_filter));
    if (place.state != PlaceState::found)
        return place;
    // Links in the text are resolved once, here; the folder then opens only when no link is left on
    // its way, and the opened object is what is judged and kept.
    std::error_code ec;
    const fs::path resolved = without_trailing_separator(fs::weakly_canonical(text::path_from_utf8(asked), ec));
    const OpenPlace opened = ec ? OpenPlace() : OpenPlace::open_location(resolved);
    if (!opened.is_open()) {
        take({PlaceState::missing, rule::ABSENT, asked});
        return place;
    }
    take(judge_text(opened.final_path(), first_filter));
    OpenPlace below_root;
    if (place.state == PlaceState::found)
        take((system_row ? system_identities() : _identities).judge(opened, place.above, below_root));
    if (place.state == PlaceState::found)
        take(system_vouches(opened, owner, below_root, user));
    if (place.state == PlaceState::found) {
        place.resolved = opened.final_path();
        place.pin.id = opened.id();
        place.pin.mount = opened.mount();
        if (system_row)
            leave_user_folders_whole(place);
    }
    return place;
}

} // namespace junk
