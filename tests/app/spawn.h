#pragma once

// Runs a helper program to its end with output to files, for the tests that watch a whole process.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QProcessEnvironment>

struct Outcome {
    bool ended = false;
    int status = -1;
    std::string out, err;
    long long gone_us = 0; // steady clock, when the process was seen gone
};

// Runs `program` with `args` and `env` up to `timeout`, its output going to `out` and `err`.
Outcome run_to_end(const std::string& program, const std::vector<std::string>& args, const QProcessEnvironment& env,
                   std::chrono::seconds timeout, const std::filesystem::path& out, const std::filesystem::path& err);
