// keldrin-cli partitions: the lost-partition search of a disk or disk image.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/DiskSet.h"
#include "cli/ProgressLine.h"
#include "cli/SectorSizeOption.h"
#include "cli/Source.h"
#include "cli/TreeListing.h"
#include "engine/devices/DiskDevice.h"
#include "engine/devices/Volume.h"
#include "engine/partitions/SearchLostPartitions.h"

namespace keldrin::cli {
namespace {

// Parsed values of the partitions subcommand; format is held to tsv or json by the option's
// IsMember check, and all both changes how the search treats listed partitions and adds the
// in_table column to the output.
struct PartitionsOptions {
    std::string source;
    DiskSetArguments diskSet;
    std::string format = "tsv";
    bool all = false;
};

// The bar on stderr while the search runs, when stderr is a terminal; redrawn at most every 300 ms.
// Ctrl+C ends the search, keeping what was found.
class PartitionProgress final : public IPartitionSearchCallback {
  public:
    // Whether stderr is a terminal is fixed once here, so output piped or redirected to a file
    // never gets the bar; isatty returns 1 only for a terminal.
    PartitionProgress() : terminal_(isatty(STDERR_FILENO) == 1) {}
    ~PartitionProgress() override {
        // The newline is printed only if a bar was drawn, so the next stderr message starts on its
        // own line instead of after the bar.
        if (drawn_) std::fputs("\n", stderr);
    }

    void Yield() override {}
    void Step() override { StepOnce(); }
    int IsCancelled() override { return InterruptGuard::Interrupted() ? 1 : 0; }
    // A zero or negative step from the search becomes 1, so each Step or StepOnce still moves the
    // bar forward.
    void SetStep(int64_t step) override { step_ = std::max<int64_t>(step, 1); }
    void StepOnce() override {
        position_ += step_;
        Draw(false);
    }
    // Resetting start_ makes the elapsed seconds count from when the range is set, not from
    // construction; the forced draw shows the bar at once.
    void SetRange(int64_t first, int64_t last) override {
        first_ = first;
        last_ = last;
        position_ = first;
        start_ = std::chrono::steady_clock::now();
        Draw(true);
    }
    void SetPosition(int64_t position) override {
        position_ = position;
        Draw(false);
    }
    // Only counts the finds for the bar; the partitions themselves come back through the vector
    // given to SearchLostPartitions.
    void AddFoundPartition(const FoundPartition&) override { ++found_; }

    // Reads the same flag as IsCancelled, so after the search returns it tells whether Ctrl+C
    // ended it.
    bool WasCancelled() const { return InterruptGuard::Interrupted(); }

  private:
    void Draw(bool force) {
        if (!terminal_) return;
        const auto now = std::chrono::steady_clock::now();
        // Forced draws and the first draw always go through; otherwise at most one redraw every
        // 300 ms.
        if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(300)) return;
        lastDraw_ = now;
        drawn_ = true;
        const int64_t range = last_ - first_;
        // done is clamped to [0, range], so a position before first or past last shows 0% or 100%;
        // e.g. first 0, last 1000, position 250 gives 25%.
        const int64_t done = std::clamp<int64_t>(position_ - first_, 0, std::max<int64_t>(range, 0));
        // An empty or reversed range shows 100% rather than dividing by zero.
        const int percent = range > 0 ? static_cast<int>(done * 100 / range) : 100;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
        DrawProgressLine("Partitions " + std::to_string(seconds) + " s, found " + std::to_string(found_),
                         percent);
    }

    // As a member, the guard lives exactly as long as the progress object, which RunPartitions
    // keeps only for the search.
    InterruptGuard interrupt_;
    bool terminal_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_;
    int64_t first_ = 0;
    int64_t last_ = 0;
    int64_t position_ = 0;
    int64_t step_ = 1;
    int found_ = 0;
};

// Tabs and line ends inside a label would break the columns.
std::string TsvField(std::string text) {
    // Each tab, LF or CR becomes a space, so the field keeps its length and every row keeps its
    // column count.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

void PrintTsv(const std::vector<FoundPartition>& found, bool all) {
    // The in_table header appears only with --all, matching the extra field written on each row
    // below.
    std::cout << "start\tsectors\ttype\tlabel\trecognised" << (all ? "\tin_table" : "") << "\n";
    for (const FoundPartition& f : found) {
        std::cout << f.startSector << '\t' << f.sectorCount << '\t' << FileSystemTypeText(f.fileSystemType)
                  << '\t' << TsvField(f.label) << '\t' << TsvField(f.how);
        if (all) std::cout << '\t' << (f.inTable ? "yes" : "no");
        std::cout << '\n';
    }
}

// One JSON object per line with no header or enclosing array; strings go through JsonString, while
// numbers and booleans are written bare.
void PrintJson(const std::vector<FoundPartition>& found, bool all) {
    for (const FoundPartition& f : found) {
        std::cout << "{\"start_sector\":" << f.startSector << ",\"sectors\":" << f.sectorCount
                  << ",\"type\":" << JsonString(FileSystemTypeText(f.fileSystemType))
                  << ",\"label\":" << JsonString(f.label) << ",\"recognised\":" << JsonString(f.how);
        if (all) std::cout << ",\"in_table\":" << (f.inTable ? "true" : "false");
        std::cout << "}\n";
    }
}

int RunPartitions(const PartitionsOptions& options) {
    if (!SourceGiven(options.source, options.diskSet)) return kExitUsage;
    std::string error;
    OpenedSource source = OpenSourceOrVolume(options.source, options.diskSet, error);
    if (!source.device) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUnreadable;
    }
    // Only a disk device reports its heads per cylinder; any other device, such as an opened
    // volume, is searched with the default.
    auto* disk = dynamic_cast<CDiskDevice*>(source.device.get());
    const int heads = disk ? disk->GetHeadsPerCylinder() : kDefaultHeadsPerCylinder;
    std::vector<FoundPartition> found;
    bool cancelled = false;
    {
        // The inner scope ends progress before the messages below, so its destructor closes the
        // bar's line first.
        PartitionProgress progress;
        // With --all, partitions the table lists are kept and marked (kMark); without it they are
        // left out (kDrop). A false return means nothing was searched.
        if (!SearchLostPartitions(source.device.get(), heads, &progress, found,
                                  options.all ? ListedPartitions::kMark : ListedPartitions::kDrop,
                                  SectorSizeOption())) {
            std::cerr << "keldrin-cli: the search could not start\n";
            return kExitUnreadable;
        }
        // Read while progress still exists, since the interrupt state is needed after the scope
        // ends.
        cancelled = progress.WasCancelled();
    }
    if (cancelled) std::cerr << "keldrin-cli: cancelled; what was found so far follows\n";
    if (options.format == "json")
        PrintJson(found, options.all);
    else
        PrintTsv(found, options.all);
    // Empty output is explained on stderr only when the search ran to its end; a cancelled run
    // already said why it may be short.
    if (found.empty() && !cancelled)
        std::cerr << (options.all
                          ? "keldrin-cli: no partitions found\n"
                          : "keldrin-cli: no partitions found that the partition table does not list\n");
    // A cancelled search still prints its finds but reports kExitPartly.
    return cancelled ? kExitPartly : kExitOk;
}

}  // namespace

Command AddPartitionsCommand(CLI::App& app) {
    // Shared so the run lambda keeps the options alive after this function returns, for CLI11 to
    // fill while parsing and RunPartitions to read later.
    auto options = std::make_shared<PartitionsOptions>();
    CLI::App* sub = app.add_subcommand(
        "partitions", "Search a disk for lost partitions (those its partition table does not list)");
    CLI::Option* source =
        sub->add_option("SOURCE", options->source, "Disk image file or block device (opened read-only)");
    // A dynamic volume is searched as a disk: a volume may hold a partitioned disk image.
    AddDiskSetArguments(sub, options->diskSet, source);
    sub->add_option("--format", options->format, "tsv (default) or json lines, one per partition")
        ->check(CLI::IsMember({"tsv", "json"}));
    sub->add_flag("--all", options->all, "List every partition found, marking those the table lists");
    AddSectorSizeOption(sub);
    return {sub, [options] { return RunPartitions(*options); }};
}

}  // namespace keldrin::cli
