#pragma once

// The scheduled clean: a task in Task Scheduler that runs the installed program with --clean.

#include <string>

#include "arguments.h"
#include "platform/platform.h"

namespace console {

/// The task's name in the root folder of Task Scheduler.
inline constexpr const char* TASK_NAME = "Dustrova";

/// The task's XML: `program` with --clean and the options' rows, age and profiles, daily or weekly on the
/// options' day, at the options' time of day from `first_day` ("2027-01-02"), as SYSTEM with the highest rights, a
/// missed start run as soon as it can be. Pure.
std::string task_xml(const std::string& program, const Options& options, const std::string& first_day);

/// Whether the program file at `program_final_path` (the final path of the running program's file) is a copy
/// installed under Program Files: its folder, walked up by identity, reaches the folder the system names
/// Program Files.
bool installed_copy(const std::string& program_final_path);

/// What the task may run: the final path of the running program's file when that file and every folder to it
/// vouch for it (`platform::judge_program_file`), else why not, in the words said on standard error.
struct TaskProgram {
    std::string path;    ///< the final path, UTF-8; empty when refused
    std::string refusal; ///< empty when `path` may be scheduled
};
TaskProgram task_program(const platform::ProgramFileVerdict& verdict, bool installed);

/// Registers or removes the task and says so; the exit code.
int schedule(const Options& options);

} // namespace console
