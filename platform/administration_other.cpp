#include "administration.h"

#include <cstdio>

namespace platform {

void connect_console() {}

void write_text(bool to_error, const std::string& text_utf8) {
    std::FILE* stream = to_error ? stderr : stdout;
    std::fwrite(text_utf8.data(), 1, text_utf8.size(), stream);
    std::fflush(stream);
}

bool report_event(const std::string&, std::uint32_t, bool, const std::string&) {
    return false;
}

bool register_task(const std::string&, const std::string&) {
    return false;
}

bool delete_task(const std::string&) {
    return false;
}

bool task_exists(const std::string&) {
    return false;
}

std::string task_definition(const std::string&) {
    return {};
}

std::vector<ProfileRecord> profile_list() {
    return {};
}

} // namespace platform
