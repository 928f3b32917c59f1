/*
 * Runs the keldrin-cli binary at KELDRIN_CLI through posix_spawn, with standard input from
 * /dev/null and standard output and error sent to files in a temporary folder. It waits for the
 * child, then reads both files back into the result.
 */
#include "tests/cli/RunCli.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TestFiles.h"

// Passed to posix_spawn so the child gets this process's environment, including variables set with
// setenv just before the run.
extern char** environ;

namespace keldrin::testing {
namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& arguments, const std::string& folder) {
    ScopedTempDir dir;
    const std::string outPath = (dir.path() / "out").string();
    const std::string errPath = (dir.path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words{KELDRIN_CLI};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, so words must stay alive and unchanged until posix_spawn returns.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    CliRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, KELDRIN_CLI, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A signal that interrupts waitpid makes it fail with EINTR, so the wait is tried again
        // until it returns.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Status stays -1 when the spawn failed or the child ended on a signal; out and err are
        // then read as they are, empty if the files were never made.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    return run;
}

}  // namespace keldrin::testing
