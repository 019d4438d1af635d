#pragma once

// The fixture folders the window tests run over. main() points TEMP, HOME, WINDIR, LOCALAPPDATA
// and APPDATA at them before the program resolves its locations, so nothing else is ever touched.

#include <cstdint>
#include <filesystem>
#include <string>

namespace fixture {

std::filesystem::path root();

// The folder each category measures, under root(); "recycle" has none off Windows.
std::filesystem::path user_temp();
std::filesystem::path windows_temp();
std::filesystem::path prefetch();
std::filesystem::path wu_cache();
std::filesystem::path explorer();
std::filesystem::path recent();

// Empties every category folder (they stay).
void reset();

// A file of `bytes` bytes; large ones are sparse, so tier-sized fixtures cost no disk.
void write_file(const std::filesystem::path& path, std::uintmax_t bytes);

// Sets the file's last write time `days` days back (Wine's creation time follows it).
void age(const std::filesystem::path& path, int days);

// Sum of the sizes of the regular files under `dir`.
std::uintmax_t bytes_under(const std::filesystem::path& dir);

// Points the environment at the fixture; call before anything reads the locations.
void set_up_environment();
void tear_down();

} // namespace fixture
