#pragma once

// The Windows calls of the console form: its console, the Event Log, Task Scheduler and the system's
// list of profiles. Win32 code in *_win.cpp; administration_other.cpp gives the neutral answers.
// Qt-free.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// Makes standard output and error reach a console: handles the process was given (a redirection,
/// a pipe, a console program's own console) are kept; a window program without them attaches to the
/// console of the process that started it, when it has one. Does nothing off Windows.
void connect_console();

/// Writes UTF-8 text to standard output (or error): to a console as UTF-16 (WriteConsoleW), to a
/// file or pipe as the UTF-8 bytes. Off Windows the C streams' bytes.
void write_text(bool to_error, const std::string& text_utf8);

/// Writes one event to the Application log under `source` (RegisterEventSourceW, ReportEventW):
/// `text` its one insertion string, `warning` its type (else information). False on failure and
/// off Windows.
bool report_event(const std::string& source_utf8, std::uint32_t event_id, bool warning, const std::string& text_utf8);

/// Registers the task `name` in the root folder of Task Scheduler from its XML definition
/// (ITaskService, replacing a task of that name), to run as SYSTEM. False on failure and off Windows.
bool register_task(const std::string& name_utf8, const std::string& xml_utf8);

/// Deletes the task `name` from the root folder; a task that is not there counts as success.
/// False on any other failure and off Windows.
bool delete_task(const std::string& name_utf8);

/// Whether the root folder holds the task `name`; false on failure and off Windows.
bool task_exists(const std::string& name_utf8);

/// The definition of the task `name` in the root folder as Task Scheduler keeps it (IRegisteredTask's XML);
/// empty when there is none, on failure and off Windows.
std::string task_definition(const std::string& name_utf8);

/// One local profile as the system's profile list (HKLM ...\ProfileList) records it.
struct ProfileRecord {
    std::string sid;    ///< "S-1-5-21-…"
    std::string folder; ///< ProfileImagePath, UTF-8
};

/// The profiles of local and domain accounts (S-1-5-21-…): the service profiles (SYSTEM, LOCAL
/// SERVICE, NETWORK SERVICE) are left out, and so is a path with an environment variable other
/// than %SystemDrive% (taken from the Windows folder, never from the environment). Empty off Windows.
std::vector<ProfileRecord> profile_list();

} // namespace platform
