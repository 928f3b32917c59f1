// Runs the real keldrin-cli binary, as a user or a script would, and keeps what it printed.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ImageTools.h"  // Shell, Capture, HaveTool

namespace keldrin::testing {

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// keldrin-cli with arguments, standard input closed, in folder when one is given.
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& folder = {});

}  // namespace keldrin::testing
