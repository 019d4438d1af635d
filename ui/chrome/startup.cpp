#include "startup.h"

#include <QCoreApplication>
#include <QDir>

#include "platform.h"

namespace chrome {

namespace {

std::string executable_or_own_path() {
    std::string path = platform::executable_path();
    if (path.empty() && QCoreApplication::instance() != nullptr) {
        path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
    }
    return path;
}

} // namespace

RunKeyAccess& run_key_access() {
    static RunKeyAccess access{platform::is_windows, platform::run_value_exists, platform::write_run_value,
                               platform::delete_run_value, executable_or_own_path};
    return access;
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string run_value_data(const std::string& path) {
    return quoted(path) + " " + RUN_VALUE_ARGUMENT;
}

bool startup_enabled() {
    const RunKeyAccess& run_key = run_key_access();
    if (!run_key.is_windows()) {
        return false;
    }
    return run_key.exists(RUN_VALUE_NAME);
}

void set_startup(bool enable) {
    const RunKeyAccess& run_key = run_key_access();
    if (!run_key.is_windows()) {
        return;
    }
    if (enable) {
        const std::string exe = run_key.executable();
        if (!exe.empty()) {
            run_key.write(RUN_VALUE_NAME, run_value_data(exe));
        }
    } else {
        run_key.remove(RUN_VALUE_NAME);
    }
}

} // namespace chrome
