#include "cli/VolumeSelection.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/BuildProgress.h"
#include "cli/Commands.h"
#include "cli/SectorSizeOption.h"
#include "engine/devices/PartitionSelect.h"
#include "engine/fat/OemCodePage.h"
#include "engine/identify/IdentifyVolume.h"
#include "shared/ScanSettings.h"

namespace keldrin::cli {

namespace {

// A negative sector or partition number is a mistake, never "none" (-1 means "no partition" only
// inside): refused as it is typed, before the source is opened.
const CLI::Validator kNotNegative(
    [](std::string& text) {
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] != '-') return std::string();
        return "must be 0 or more, not " + text;
    },
    "", "not negative");

const CLI::Validator kCodePage(
    [](std::string& text) {
        if (fat::IsKnownCodePage(text)) return std::string();
        return "unknown code page " + text + " (iconv -l lists the names)";
    },
    "NAME", "code page");

}  // namespace

void AddCodePageOption(CLI::App* sub) {
    sub->add_option("--codepage",
                    "Code page of FAT short names and labels (default CP850; CP437, CP866, ...)")
        ->check(kCodePage)
        ->each([](const std::string& name) { GetScanSettings().fatCodePage = name; });
}

void AddVolumeArguments(CLI::App* sub, VolumeArguments& out) {
    CLI::Option* source = sub->add_option("SOURCE", out.source, "Disk image file or block device");
    AddDiskSetArguments(sub, out.diskSet, source);
    CLI::Option* offset =
        sub->add_option("--offset", out.offset, "First sector of the volume on the source (default 0)")
            ->check(kNotNegative);
    CLI::Option* partition =
        sub->add_option("--partition", out.partition, "The volume is partition N of the source (see info)")
            ->check(kNotNegative)
            ->excludes(offset);
    CLI::Option* scan =
        sub->add_flag("--scan", out.scan,
                      "Scan every sector of the source and build the trees of the file systems found, with "
                      "the files found by their signatures")
            ->excludes(offset)
            ->excludes(partition);
    sub->add_option("--state", out.state,
                    "Build the trees from a scan-state file (scan --save) of SOURCE instead of scanning")
        ->excludes(offset)
        ->excludes(partition)
        ->excludes(scan);
    sub->add_option("--candidate", out.candidates,
                    "With --scan or --state: build file system N as scan numbers them (repeatable; default "
                    "the selected ones)")
        ->check(CLI::PositiveNumber);
    AddCodePageOption(sub);
    AddSectorSizeOption(sub);
}

int BuildSelectedVolume(const VolumeArguments& arguments, bool allEntries, SelectedVolume& out) {
    if (arguments.scan || !arguments.state.empty()) return BuildScannedVolume(arguments, out);
    if (!arguments.candidates.empty()) {
        std::cerr << "keldrin-cli: --candidate needs --scan or --state\n";
        return kExitUsage;
    }
    if (!SourceGiven(arguments.source, arguments.diskSet)) return kExitUsage;
    std::string error;
    out.source = OpenSourceOrVolume(arguments.source, arguments.diskSet, error);
    if (!out.source.device) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUnreadable;
    }
    IStorageDevice& device = *out.source.device;
    out.firstSector = arguments.offset;
    if (arguments.partition >= 0) {
        int64_t count = 0;
        if (!FindBasicPartition(&device, arguments.partition, IdentifyVolume, out.firstSector, count,
                                SectorSizeOption())) {
            std::cerr << "keldrin-cli: " << arguments.Name() << " has no partition " << arguments.partition
                      << " (keldrin-cli info lists them)\n";
            return kExitUnreadable;
        }
    }
    if (out.firstSector < 0 || out.firstSector >= device.GetTotalSectors()) {
        std::cerr << "keldrin-cli: --offset " << out.firstSector << " lies outside " << arguments.Name()
                  << " (" << device.GetTotalSectors() << " sectors)\n";
        return kExitUsage;
    }
    BuildProgress progress;
    out.tree = BuildVolumeTree(device, out.firstSector, allEntries, progress);
    if (progress.WasCancelled()) {
        std::cerr << "keldrin-cli: cancelled\n";
        return kExitUnreadable;
    }
    if (!out.tree.root) {
        std::cerr << "keldrin-cli: " << arguments.Name() << ": " << out.tree.error << "\n";
        return kExitUnreadable;
    }
    return kExitOk;
}

int BuildSelectedView(const VolumeArguments& arguments, bool all, const FilterOptions& filters,
                      SelectedView& out, bool streams) {
    std::string error;
    if (!OptionalCriteria(filters, out.criteria, error)) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUsage;
    }
    const int status = BuildSelectedVolume(arguments, all, out.volume);
    if (status != kExitOk) return status;
    out.view.emplace(out.volume.tree.root.get(), all, out.criteria, streams);
    if (!out.Root()) {
        std::cerr << "keldrin-cli: out of memory while filtering the tree\n";
        return kExitUnreadable;
    }
    return kExitOk;
}

}  // namespace keldrin::cli
