// The crash handler in a child process that crashes on purpose: its report, marker, message and status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CrashHandler.h"

extern char** environ;

namespace keldrin::platform {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CrashHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a "/": one folder per test, removed whole at the end.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        root_ = fs::temp_directory_path() / ("crash-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(root_);
        fs::create_directories(home());
        fs::create_directories(run());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path home() const { return root_ / "home"; }
    fs::path run() const { return root_ / "run"; }
    fs::path log() const { return root_ / "Ostrevan.log"; }

    // Runs crash_child MODE; returns its wait status, its standard error in stderr_.
    int Run(const std::string& mode) {
        std::vector<std::string> env{"KELDRIN_HOME=" + home().string(), "XDG_RUNTIME_DIR=" + run().string(),
                                     "ASAN_OPTIONS=allocator_may_return_null=1:handle_segv=0:handle_sigbus=0:"
                                     "handle_sigill=0:handle_sigfpe=0:handle_abort=0"};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("KELDRIN_HOME=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                entry.rfind("ASAN_OPTIONS=", 0) != 0)
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = CRASH_CHILD, modeArg = mode, logArg = log().string();
        char* argv[] = {program.data(), modeArg.data(), logArg.data(), nullptr};

        const fs::path errPath = root_ / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        stderr_ = ReadFile(errPath);
        return status;
    }

    fs::path root_;
    std::string stderr_;
};

struct CrashCase {
    const char* mode;
    int signal;                       // the status the process must end with
    std::vector<const char*> report;  // lines the report must hold
    const char* marker;
    const char* message;  // on standard error; null for none
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.mode;
}

class CrashKindTest : public CrashHandlerTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashKindTest, ReportsMarksAndEndsWithTheSignal) {
    const CrashCase& c = GetParam();
    const int status = Run(c.mode);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << stderr_;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const std::string report = ReadFile(home() / "QZdump0.dmp");
    ASSERT_FALSE(report.empty()) << stderr_;
    EXPECT_FALSE(fs::exists(home() / "QZdump1.dmp"));
    for (const char* line : {"Keldrin crash report\n", "Program: crash_child ",
                             "Backtrace of the crashing thread", "crash_child about to ", "End of report\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    for (const char* line : c.report)
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;

    // Exactly the one marker, naming the process; the event in the log.
    const std::string other = c.marker == std::string(kCrashMarker) ? kMemoryCrashMarker : kCrashMarker;
    EXPECT_EQ(ReadFile(run() / c.marker).rfind("pid ", 0), 0u);
    EXPECT_FALSE(fs::exists(run() / other));
    EXPECT_NE(ReadFile(log()).find(std::string("] T ____---heventName") + c.marker + "\n"),
              std::string::npos);

    if (c.message) {
        EXPECT_NE(stderr_.find(c.message), std::string::npos) << stderr_;
    } else {
        EXPECT_EQ(stderr_.find("memory"), std::string::npos) << stderr_;
    }
}

const char kRawMessage[] =
    "Failed to allocate the memory. Please untick \"Recover RAW file\" in RAW of \"Option\" and try again. ";
const char kMemoryMessage[] =
    "Keldrin has encountered a memory problem and needs to close.\nWe are sorry for the inconvenience.\n"
    "You can enlarge your virtual memory and try again.";

std::vector<CrashCase> Cases() {
    std::vector<CrashCase> cases = {
        {"segv",
         SIGSEGV,
         {"Reason: fatal signal", "Signal: 11 SIGSEGV", "(address not mapped)", "Address: 0x0\n",
          "CrashBySegv"},
         kCrashMarker,
         nullptr},
        {"bus", SIGBUS, {"Signal: 7 SIGBUS", "CrashByBus"}, kCrashMarker, nullptr},
        {"abort",
         SIGABRT,
         {"Signal: 6 SIGABRT", "(sent by the process itself)", "Sender: pid "},
         kCrashMarker,
         nullptr},
        // Only an alternate stack leaves room to report a stack overflow.
        {"overflow", SIGSEGV, {"Signal: 11 SIGSEGV", "Recurse"}, kCrashMarker, nullptr},
        {"throw",
         SIGABRT,
         {"Reason: uncaught exception std::runtime_error: the volume went away", "Signal: none"},
         kCrashMarker,
         nullptr},
        {"oom-raw",
         SIGABRT,
         {"Reason: out of memory while RAW recovery was on", "RaiseOutOfMemory"},
         kMemoryCrashMarker,
         kRawMessage},
        {"oom-noraw", SIGABRT, {"Reason: out of memory\n"}, kCrashMarker, kMemoryMessage},
    };
#if defined(__x86_64__)
    cases.push_back({"ill", SIGILL, {"Signal: 4 SIGILL", "rip 0x", "CrashByIll"}, kCrashMarker, nullptr});
    cases.push_back({"fpe",
                     SIGFPE,
                     {"Signal: 8 SIGFPE", "(integer divide by zero)", "CrashByFpe"},
                     kCrashMarker,
                     nullptr});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashKindTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.mode;
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
});

TEST_F(CrashHandlerTest, SecondReportOfAProcessGetsTheNextNumber) {
    // An earlier run's report is replaced, not appended to.
    std::ofstream(home() / "QZdump0.dmp") << "stale\n";
    const int status = Run("twice");
    ASSERT_TRUE(WIFSIGNALED(status)) << stderr_;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string first = ReadFile(home() / "QZdump0.dmp");
    const std::string second = ReadFile(home() / "QZdump1.dmp");
    EXPECT_EQ(first.find("stale"), std::string::npos);
    EXPECT_NE(first.find("Reason: first report"), std::string::npos) << first;
    EXPECT_NE(second.find("Signal: 11 SIGSEGV"), std::string::npos) << second;
}

}  // namespace
}  // namespace keldrin::platform
