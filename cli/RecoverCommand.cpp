/*
 * Sets up the recover subcommand and its run: the destination is built from --out, the source and
 * --force, and checked before the volume's view is built. The run then checks either the whole
 * view or each --path node and hands the tree to RecoverCheckedFiles, which copies the checked
 * files and chooses the exit status.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string_view>

#include "cli/Commands.h"
#include "cli/FilterOptions.h"
#include "cli/FoundPath.h"
#include "cli/RecoverChecked.h"
#include "cli/VolumeSelection.h"
#include "engine/model/FileProperties.h"

namespace keldrin::cli {
namespace {

struct RecoverOptions {
    VolumeArguments volume;
    std::string out;
    bool all = false;
    bool force = false;
    bool noHashes = false;
    std::string report;
    std::vector<std::string> paths;
    FilterOptions filters;
};

int RunRecover(const RecoverOptions& options) {
    // MakeDestination fills the folder, the sources and force; hashes and report are set on the
    // result afterwards.
    Destination destination =
        MakeDestination(options.out, options.volume.source, options.volume.diskSet, options.force);
    destination.hashes = !options.noHashes;
    destination.report = options.report;
    // Before the tree is built, which can take long on a large volume.
    if (const int status = CheckDestinationPlace(destination); status != kExitOk) return status;
    SelectedView selected;
    const int status = BuildSelectedView(options.volume, options.all, options.filters, selected);
    if (status != kExitOk) return status;
    CFileSystemNode* root = selected.Root();
    // With no --path, the check is toggled on the root of the view.
    if (options.paths.empty()) {
        root->ToggleCheck(root, false);
    } else {
        for (const std::string& path : options.paths) {
            CFileNode* node = FindPath(root, path);
            if (!node) {
                std::cerr << "keldrin-cli: --path " << path << " is not in the "
                          << (options.all ? "listing" : "deleted-files view (add --all for live files)")
                          << "\n";
                // One unknown path fails the whole run with a usage status before anything is
                // checked for copying.
                return kExitUsage;
            }
            // A node already checked is not toggled again, so a path given twice is not flipped
            // back off.
            if (node->GetProperties() && node->GetProperties()->GetCheckState() != kChecked)
                root->ToggleCheck(node, false);
        }
    }
    return RecoverCheckedFiles(selected.volume.source.device.get(), root, destination);
}

}  // namespace

Command AddRecoverCommand(CLI::App& app) {
    auto options = std::make_shared<RecoverOptions>();
    CLI::App* sub =
        app.add_subcommand("recover", "Copy files of a volume out (by default its deleted files)");
    AddVolumeArguments(sub, options->volume);
    sub->add_option("--out", options->out,
                    "Destination folder (a new folder named after the volume is made in it)")
        ->required();
    sub->add_flag("--all", options->all, "Recover every file, not only deleted and lost ones");
    sub->add_option("--path", options->paths, "Only what lies under this path of the listing (repeatable)");
    sub->add_flag("--force", options->force, "Write even when the destination lies on the source");
    sub->add_flag("--no-hashes", options->noHashes,
                  "Do not write SHA256SUMS (the checksums of the files written)");
    sub->add_option("--report", options->report,
                    "Write a DFXML report of the files written (paths, sizes, times, byte runs, SHA-256)");
    AddFilterOptions(sub, options->filters);
    return {sub, [options] { return RunRecover(*options); }};
}

}  // namespace keldrin::cli
