// The program's entry takes no options: Qt is handed the program's name alone, so its own
// options (-platform, -platformpluginpath, -style, -reverse…) given on the command line do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "launch.h"
#include "startup.h"

namespace {

TEST(ToolkitArguments, OnlyTheProgramNameReachesQt) {
    const std::vector<std::vector<std::string>> cases = {
        {"Dustrova"},
        {"C:\\Program Files\\Dustrova\\Dustrova.exe", "-reverse"},
        {"Dustrova", "-platformpluginpath", "C:\\Users\\x\\plugins", "-platform", "evil"},
        {"Dustrova", "-style", "fusion", "-stylesheet", "x.qss", "-qwindowgeometry", "1x1+0+0"},
        {"Dustrova", "--", "a b", ""},
    };
    for (const auto& args : cases) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const ToolkitArguments toolkit = toolkit_arguments(static_cast<int>(args.size()), argv.data());
        EXPECT_EQ(toolkit.argc, 1) << args.size() << " arguments";
        EXPECT_EQ(toolkit.argv[0], argv[0]) << "the name is the caller's own string";
        EXPECT_EQ(toolkit.argv[1], nullptr) << "Qt's list must end after the name";
    }
}

TEST(ToolkitArguments, AMissingNameIsReplaced) {
    char* none[] = {nullptr};
    for (const ToolkitArguments& toolkit :
         {toolkit_arguments(0, none), toolkit_arguments(0, nullptr), toolkit_arguments(1, none)}) {
        EXPECT_EQ(toolkit.argc, 1);
        ASSERT_NE(toolkit.argv[0], nullptr);
        EXPECT_STREQ(toolkit.argv[0], "Dustrova");
        EXPECT_EQ(toolkit.argv[1], nullptr);
    }
}

TEST(LaunchOptions, OnlyTheTrayArgumentCountsAndTheCopyThatTakesOverIsNotToldIt) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool tray;
        std::vector<std::string> handed_over;
    };
    const Case cases[] = {
        {"no arguments", {"Dustrova.exe"}, false, {"Dustrova.exe"}},
        {"from the Run value", {"C:\\P\\Dustrova.exe", "--tray"}, true, {"C:\\P\\Dustrova.exe"}},
        {"unknown ones are kept and ignored", {"D", "--scan", "--tray", "x y"}, true, {"D", "--scan", "x y"}},
        {"the program's own name is never an argument", {"--tray"}, false, {"--tray"}},
        {"only the exact text",
         {"D", "--TRAY", "-tray", "--tray=1", "tray"},
         false,
         {"D", "--TRAY", "-tray", "--tray=1", "tray"}},
        {"nothing at all", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(launch_options(c.args).tray, c.tray);
        EXPECT_EQ(handed_over_arguments(c.args), c.handed_over);
    }
}

// The real program, told by its environment to use a platform that does not exist and by its
// command line to use one that does. Qt lets -platform win over the environment, so a program that
// hands Qt its arguments runs (and is stopped here after a minute); one that does not stops at once
// because the platform is missing, naming the one from the environment.
TEST(Entry, QtOptionsOnTheCommandLineAreIgnored) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a missing platform plugin makes Qt on Windows wait in a message box, so the run never ends";
#else
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("dustrova-no-such-platform"));
    env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("0"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(DUSTROVA_EXE),
                  {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse")});
    ASSERT_TRUE(program.waitForStarted(30'000)) << program.errorString().toStdString();
    const bool ended = program.waitForFinished(60'000);
    if (!ended) {
        program.kill();
        program.waitForFinished(10'000);
    }
    const std::string errors = program.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << "the program ran on the platform its command line named";
    EXPECT_FALSE(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0);
    EXPECT_NE(errors.find("dustrova-no-such-platform"), std::string::npos) << errors;
#endif
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
