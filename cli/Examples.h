// The examples at the end of each subcommand's --help: one line a user can copy and adapt.
#pragma once

namespace CLI {
class App;
}

namespace keldrin::cli {

// Sets the footer of every subcommand of app (and of theirs) that has an example.
void AddExamples(CLI::App& app);

}  // namespace keldrin::cli
