// Runs the real keldrin-cli binary, as a user or a script would, and keeps what it printed.
#pragma once

#include <string>
#include <vector>

namespace keldrin::testing {

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// keldrin-cli with arguments, standard input closed, in folder when one is given.
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& folder = {});

// Runs a shell command line; true when it exited with 0. For the tools that make test volumes.
bool Shell(const std::string& command);
// The same, answering what it printed on standard output (without the last newline); empty when
// it failed.
std::string Capture(const std::string& command);

// Whether a program is on the PATH.
bool HaveTool(const std::string& name);

}  // namespace keldrin::testing
