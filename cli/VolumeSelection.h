// The volume a listing or recovery command works on: the SOURCE opened read-only, the volume's first
// sector from --offset or --partition, and its tree built with a progress bar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/DiskSet.h"
#include "cli/FilterOptions.h"
#include "cli/ListingView.h"
#include "cli/Source.h"
#include "cli/VolumeTree.h"

namespace CLI {
class App;
}

namespace keldrin::cli {

struct VolumeArguments {
    std::string source;
    int64_t offset = 0;
    int partition = -1;
    // Scan every sector of the source and build the trees of the file systems found instead.
    bool scan = false;
    std::vector<int> candidates;  // numbered from 1 as scan prints them; empty: the selected ones
    // Build the trees from this scan-state file ("scan --save") instead of scanning.
    std::string state;
    // --disk and --volume: a dynamic volume of these disks instead of SOURCE.
    DiskSetArguments diskSet;

    // SOURCE, or the volume of the disk set, for messages.
    std::string Name() const { return SourceName(source, diskSet); }
};

struct SelectedVolume {
    OpenedSource source;
    int64_t firstSector = 0;
    VolumeTree tree;
};

// Adds SOURCE, --offset, --partition, --codepage, --scan, --state, --candidate, --disk and --volume.
void AddVolumeArguments(CLI::App* sub, VolumeArguments& out);

// Adds --codepage, which sets the scan settings' code page of FAT short names as it is parsed; a
// name iconv does not know is a usage error.
void AddCodePageOption(CLI::App* sub);

// Opens the source and builds the tree of the chosen volume. On failure the message is printed
// and the exit status returned; kExitOk otherwise.
int BuildSelectedVolume(const VolumeArguments& arguments, bool allEntries, SelectedVolume& out);

// With --scan: the full sector scan of the source (progress and Ctrl+C as in scan), then the
// tree of each chosen candidate with its "Raw Files", each a folder named as its file-system
// node ("1 NTFS") under one root; with no candidate at all, the RAW files alone. The same exit
// statuses as BuildSelectedVolume. With --state the scan's results come from the file instead.
int BuildScannedVolume(const VolumeArguments& arguments, SelectedVolume& out);

// The built tree and the part of it a command works on: the deleted-files view or everything,
// narrowed by the filter options. Not to be moved once built: the view refers to the criteria.
struct SelectedView {
    SelectedVolume volume;
    std::optional<SearchCriteria> criteria;
    std::optional<ListingView> view;

    CFileSystemNode* Root() const { return view ? view->Root() : nullptr; }
};

// BuildSelectedVolume, then the view; the same exit statuses, kExitUsage for a wrong filter.
// streams: whether the deleted-files view keeps named NTFS streams (see ListingView).
int BuildSelectedView(const VolumeArguments& arguments, bool all, const FilterOptions& filters,
                      SelectedView& out, bool streams = true);

}  // namespace keldrin::cli
