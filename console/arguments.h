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

/// The days of the week in Task Scheduler's order of its DaysOfWeek elements' names.
enum class Weekday { sunday, monday, tuesday, wednesday, thursday, friday, saturday };

struct Options {
    Command command = Command::none;
    std::vector<std::string_view> keys; // the rows' category keys, in table order
    bool rows_given = false;
    std::int64_t older_than = 0; // seconds; 0 for every file
    std::string older_than_text; // as given ("7d"), for the schedule's command line
    bool all_profiles = false;
    bool json = false;
    bool quiet = false; // only errors, on standard error, and the exit code
    Schedule schedule = Schedule::off;
    int at_minutes = 3 * 60; // the schedule's time of day, minutes after midnight
    Weekday day = Weekday::sunday;
};

struct Parsed {
    Options options;
    std::string error; // in Indonesian; empty when the command line is right
};

/// Parses the arguments after the program name.
Parsed parse_arguments(const std::vector<std::string>& args);

/// An age such as "12h" or "7d" in seconds: a whole number from 1 and the unit h or d; nothing when malformed.
std::optional<std::int64_t> parse_age(std::string_view text);

/// A time of day "HH:MM" (24-hour clock, two digits each) in minutes after midnight; nothing when malformed.
std::optional<int> parse_time_of_day(std::string_view text);

/// A day of the week by its Indonesian ("senin") or English ("monday") name, in any case; nothing otherwise.
std::optional<Weekday> parse_weekday(std::string_view text);

/// The day's Indonesian name ("Senin") and the name of its element in a task's definition ("Monday").
std::string_view weekday_label(Weekday day);
std::string_view weekday_element(Weekday day);

/// Whether `argument` asks for the help in one of the ways Windows and Unix programs take: "--help",
/// "-h", "-?" or "/?".
bool is_help_switch(std::string_view argument);

/// The stable id of a row ("user-temp") for its category key ("user_temp"), and back.
std::string_view id_of_key(std::string_view key);
std::optional<std::string_view> key_of_id(std::string_view id);

/// The usage text, in Indonesian.
std::string usage();

} // namespace console
