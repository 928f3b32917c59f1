// `carve --check-scripts`: every user file-type script of the script folders, accepted or refused
// with the line that fails, so a user can mend a script before a long scan ignores it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace keldrin::cli {

// One line per "*.fhs" script of folders, in the order the scan reads them: "accepted PATH
// (.EXT, N signatures)" or "refused PATH: line N: TEXT: why". The number of refused scripts.
int CheckScripts(const std::vector<std::string>& folders, std::ostream& out);

}  // namespace keldrin::cli
