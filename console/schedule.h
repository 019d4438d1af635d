#pragma once

// The scheduled clean: a task in Task Scheduler that runs the installed program with --clean.

#include <string>

#include "arguments.h"

namespace console {

/// The task's name in the root folder of Task Scheduler.
inline constexpr const char* TASK_NAME = "Dustrova";

/// The task's XML: `program` with --clean and the options' rows, age and profiles, daily or weekly on the
/// options' day, at the options' time of day from `first_day` ("2027-01-02"), as SYSTEM with the highest rights, a
/// missed start run as soon as it can be. Pure.
std::string task_xml(const std::string& program, const Options& options, const std::string& first_day);

/// Whether the running program is the copy installed under Program Files: its folder, walked up by
/// identity, reaches the folder the system names Program Files.
bool installed_copy();

/// Registers or removes the task and says so; the exit code.
int schedule(const Options& options);

} // namespace console
