/*
 * Starts the helper through QProcess, its output going straight to the two files, and blocks the
 * calling thread until it ends or is killed at the timeout. The files are read back only once the
 * process has finished within its time; a failed start or a timeout returns the default outcome,
 * ended false and status -1.
 */
#include "spawn.h"

#include <fstream>
#include <iterator>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes through UTF-16, so characters outside the narrow code page survive.
QString from_path(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

} // namespace

Outcome run_to_end(const std::string& program, const std::vector<std::string>& args, const QProcessEnvironment& env,
                   std::chrono::seconds timeout, const std::filesystem::path& out, const std::filesystem::path& err) {
    QStringList arguments;
    for (const auto& a : args)
        arguments << QString::fromStdString(a);
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(arguments);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(from_path(out));
    process.setStandardErrorFile(from_path(err));

    Outcome outcome;
    process.start();
    if (!process.waitForStarted(static_cast<int>(std::chrono::milliseconds(timeout).count())))
        return outcome;
    if (!process.waitForFinished(static_cast<int>(std::chrono::milliseconds(timeout).count()))) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.gone_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // A crash counts as finished too: ended is false and status -1, but the output is still read.
    outcome.ended = process.exitStatus() == QProcess::NormalExit;
    outcome.status = outcome.ended ? process.exitCode() : -1;
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    return outcome;
}
