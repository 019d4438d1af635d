#pragma once

// Path text taken apart, for the cheap first filter of the place rules and for joining the rows'
// folders. Nothing here decides alone: what a place is comes from opening it (place.h).

#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "locations.h"

namespace junk::text {

/// A path's root ("/", "c:", "\\server\share") and its parts, ASCII-folded on Windows. "." parts
/// are dropped; ".." parts are kept and marked.
struct PathParts {
    bool absolute = false;
    bool dotdot = false;
    std::string root;
    std::vector<std::string> parts;
};

PathParts split_path(std::string_view text, PathStyle style);

/// True when `upper` is `lower` or a folder above it; a table part ending in '*' matches every
/// name that begins with the rest of it.
bool is_same_or_above(const PathParts& upper, const PathParts& lower);

/// `base` with `parts` joined by the style's separator (empty parts left out); "" when `base` is "".
std::string joined(PathStyle style, const std::string& base, std::initializer_list<const char*> parts);
std::string joined(PathStyle style, const std::string& base, std::span<const std::string_view> parts);

std::filesystem::path path_from_utf8(const std::string& text);
std::string utf8_of(const std::filesystem::path& p);

} // namespace junk::text
