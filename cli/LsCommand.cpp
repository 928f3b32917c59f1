#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/Commands.h"
#include "cli/FilterOptions.h"
#include "cli/TreeListing.h"
#include "cli/VolumeSelection.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELDRIN_LS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELDRIN_LS_SANITIZED 1
#endif
#endif

namespace keldrin::cli {
namespace {

struct LsOptions {
    VolumeArguments volume;
    bool all = false;
    std::string format = "tsv";
    FilterOptions filters;
};

int RunLs(const LsOptions& options) {
    SelectedView selected;
    // Named streams are listed with --all; the deleted-files listing stays one line per file.
    const int status = BuildSelectedView(options.volume, options.all, options.filters, selected, false);
    if (status != kExitOk) return status;
    const ListingFormat format = options.format == "json"       ? ListingFormat::kJson
                                 : options.format == "bodyfile" ? ListingFormat::kBodyfile
                                                                : ListingFormat::kTsv;
    std::ios::sync_with_stdio(false);
    const uint64_t lines = PrintTree(selected.Root(), format, std::cout);
    std::cout.flush();
    // An empty listing says so where a person reads it, so that it is not taken for a failure.
    if (lines == 0)
        std::cerr << "keldrin-cli: " << options.volume.source << ": "
                  << (options.all ? "no files found"
                                  : "no deleted or lost files found (--all lists every file)")
                  << "\n";
#if !defined(KELDRIN_LS_SANITIZED)
    // The process ends with the listing: the system takes the memory back at once, where freeing
    // the tree node by node costs milliseconds per hundred thousand files. Sanitised builds free
    // it, so that leaks still show.
    (void)selected.volume.tree.root.release();
#endif
    return std::cout ? kExitOk : kExitUnreadable;
}

}  // namespace

Command AddLsCommand(CLI::App& app) {
    auto options = std::make_shared<LsOptions>();
    CLI::App* sub =
        app.add_subcommand("ls", "List the recovered-file tree of a volume (by default its deleted files)");
    AddVolumeArguments(sub, options->volume);
    sub->add_flag("--all", options->all, "List every file and folder, not only deleted and lost ones");
    sub->add_option("--format", options->format,
                    "tsv (default), json lines, or bodyfile (for mactime -b: a timeline)")
        ->check(CLI::IsMember({"tsv", "json", "bodyfile"}));
    AddFilterOptions(sub, options->filters);
    return {sub, [options] { return RunLs(*options); }};
}

}  // namespace keldrin::cli
