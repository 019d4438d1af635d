#pragma once

// The console's command line, parsed without touching anything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

enum class Command { none, scan, clean, schedule, help, version };
enum class Schedule { daily, weekly, off };

struct Options {
    Command command = Command::none;
    std::vector<std::string_view> keys; // the rows' category keys, in table order
    bool rows_given = false;
    std::int64_t older_than = 0; // seconds; 0 for every file
    std::string older_than_text; // as given ("7d"), for the schedule's command line
    bool all_profiles = false;
    bool json = false;
    Schedule schedule = Schedule::off;
};

struct Parsed {
    Options options;
    std::string error; // in Indonesian; empty when the command line is right
};

/// Parses the arguments after the program name.
Parsed parse_arguments(const std::vector<std::string>& args);

/// An age such as "12h" or "7d" in seconds: a whole number from 1 and the unit h or d; nothing when malformed.
std::optional<std::int64_t> parse_age(std::string_view text);

/// The stable id of a row ("user-temp") for its category key ("user_temp"), and back.
std::string_view id_of_key(std::string_view key);
std::optional<std::string_view> key_of_id(std::string_view id);

/// The usage text, in Indonesian.
std::string usage();

} // namespace console
