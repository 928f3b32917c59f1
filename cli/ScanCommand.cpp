/*
 * Runs the scan subcommand: every registered file-system analyser, plus the RAW signature scanner
 * with --raw or --save, reads the source, and the candidates found are printed as text or JSON
 * lines. With --save, the run goes through RunSavedScan with a checkpoint policy of seconds and
 * sectors, and a finished scan is written with SaveScanState. ScanProgress draws a throttled bar
 * with elapsed and estimated time when stderr is a terminal, and Ctrl+C stops the scan while
 * keeping what was found. The status is kExitPartly on cancel, otherwise the save status.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/DiskSet.h"
#include "cli/Format.h"
#include "cli/ScanCommands.h"
#include "cli/Source.h"
#include "cli/StateFile.h"
#include "cli/TreeListing.h"
#include "engine/devices/Volume.h"
#include "engine/identify/ReaderRegistry.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawFileType.h"
#include "engine/search/SectorScan.h"
#include "shared/ScanSettings.h"

namespace keldrin::cli {
namespace {

// Hours do not wrap, e.g. 3725 s gives "01:02:05" and 90000 s gives "25:00:00".
std::string Clock(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

struct ScanOptions {
    std::string source;
    DiskSetArguments diskSet;
    bool raw = false;
    std::string format = "text";
    std::string save;
    int64_t checkpointSeconds = 300;
    // The default is 8 << 30 bytes (8 GiB), the same value "8G" gives through AsSizeValue.
    uint64_t checkpointBytes = uint64_t{8} << 30;
};

// Where the candidate's evidence came from, in words; empty for a kind that keeps no flags.
std::vector<std::string> SourceWords(const CSearchedPartitionInfo& c) {
    return c.SourceLabels();
}

// sectorsPerCluster is widened to int64 before the multiply, e.g. 8 sectors per cluster gives 8 *
// kSectorSize bytes.
int64_t ClusterBytes(const CSearchedPartitionInfo& c) {
    return int64_t{c.sectorsPerCluster} * kSectorSize;
}

void PrintCandidates(const CandidateList& results) {
    std::cout << "File systems found: " << results.size() << "\n";
    int number = 0;
    for (const auto& c : results) {
        std::string words;
        for (const std::string& w : SourceWords(*c)) words += (words.empty() ? "" : ", ") + w;
        char rank[32];
        // rank is a fraction shown as a percent with two decimals, e.g. 0.8734 becomes "87.34%".
        std::snprintf(rank, sizeof rank, "%.2f%%", c->rank * 100.0);
        // A leading "* " marks the candidate flagged as selected; numbering starts at 1.
        std::cout << (c->selected ? "* " : "  ") << ++number << ". " << FileSystemTypeText(c->fileSystemType)
                  << ", start sector " << c->partitionStartSector << ", "
                  << FormatSize(static_cast<uint64_t>(c->partitionSectorsCount) * kSectorSize) << " ("
                  << c->partitionSectorsCount << " sectors), cluster " << ClusterBytes(*c)
                  << " bytes, base score " << c->baseScore << ", rank " << rank;
        if (!words.empty()) std::cout << ", " << words;
        std::cout << "\n";
    }
}

void PrintCandidatesJson(const CandidateList& results) {
    int number = 0;
    for (const auto& c : results) {
        std::cout << "{\"number\":" << ++number
                  << ",\"type\":" << JsonString(FileSystemTypeText(c->fileSystemType))
                  << ",\"start_sector\":" << c->partitionStartSector
                  << ",\"sectors\":" << c->partitionSectorsCount << ",\"cluster_bytes\":" << ClusterBytes(*c)
                  << ",\"flags\":[";
        bool first = true;
        for (const std::string& w : SourceWords(*c)) {
            std::cout << (first ? "" : ",") << JsonString(w);
            first = false;
        }
        char rank[32];
        // JSON keeps the raw fraction to six decimals, not the percent the text form shows.
        std::snprintf(rank, sizeof rank, "%.6f", c->rank);
        std::cout << "],\"base_score\":" << c->baseScore << ",\"folders_match\":" << c->foldersMatch
                  << ",\"files_match\":" << c->filesMatch << ",\"rank\":" << rank
                  << ",\"selected\":" << (c->selected ? "true" : "false") << ",\"properties\":[";
        first = true;
        // Properties are written as an array of two-string [label, value] arrays.
        for (const auto& [label, value] : c->PropertyRows()) {
            std::cout << (first ? "[" : ",[") << JsonString(label) << "," << JsonString(value) << "]";
            first = false;
        }
        std::cout << "]}\n";
    }
}

int RunScan(const ScanOptions& options) {
    if (!SourceGiven(options.source, options.diskSet)) return kExitUsage;
    std::string error;
    OpenedSource source = OpenSourceOrVolume(options.source, options.diskSet, error);
    if (!source.device) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUnreadable;
    }
    IStorageDevice* device = source.device.get();
    const std::string sourceName = SourceName(options.source, options.diskSet);
    // Scan settings are global, so this also sets what other code reads from GetScanSettings
    // during the scan.
    GetScanSettings().raw.recoverRawFilesOnly = false;

    // Every registered file system's analyser, then the RAW scanner on request.
    RegisteredAnalysers registered = MakeRegisteredAnalysers();
    AnalyserList& analysers = registered.list;
    CRAWSearchController raw;
    // A saved state holds the RAW candidates too, so that trees built from it have "Raw Files".
    if (options.raw || !options.save.empty()) analysers.push_back(&raw);
    CRawFileStore store;
    // The same store is handed to the analysers; the RAW summary below counts what it holds.
    ShareRawFileStore(analysers, &store);
    CandidateList results;
    ScanOutcome outcome;
    if (options.save.empty()) {
        outcome = RunScanWithProgress(device, analysers, results);
    } else {
        // A saved scan writes checkpoints as it goes and takes up the one its file holds.
        if (options.checkpointBytes < kSectorSize || options.checkpointSeconds <= 0) {
            std::cerr << "keldrin-cli: --checkpoint-size and --checkpoint-interval must be positive\n";
            return kExitUsage;
        }
        ScanCheckpointPolicy policy;
        policy.seconds = options.checkpointSeconds;
        // Rounded down to whole sectors, e.g. 8 GiB gives 16777216 sectors with 512-byte sectors.
        policy.sectors = static_cast<int64_t>(options.checkpointBytes / kSectorSize);
        outcome = RunSavedScan(options.save, *device, sourceName, analysers, store, results, policy);
    }
    // A scan that did not start or a refused resume ends with no output on stdout.
    if (outcome == ScanOutcome::kNotStarted || outcome == ScanOutcome::kResumeRefused) return kExitUnreadable;
    const bool cancelled = outcome == ScanOutcome::kCancelled;
    if (cancelled && options.save.empty())
        std::cerr << "keldrin-cli: cancelled; what was found so far follows\n";
    if (cancelled && !options.save.empty())
        std::cerr
            << "keldrin-cli: stopped; " << options.save
            << " keeps the scan so far: run the same command again to go on; what was found so far follows\n";
    int saveStatus = kExitOk;
    // The state is saved only for a finished scan; a stopped saved scan relies on its checkpoints,
    // as the message above tells.
    if (!options.save.empty() && !cancelled)
        saveStatus = SaveScanState(options.save, *device, sourceName, analysers, store, results);

    if (options.format == "json") {
        PrintCandidatesJson(results);
        // JSON output ends here, without the RAW summary.
        return cancelled ? kExitPartly : saveStatus;
    }
    PrintCandidates(results);
    if (options.raw) {
        // A std::map lists the RAW types in ascending type order, each with its count.
        std::map<int, int64_t> byType;
        for (ListIterator it = store.GetIterator(); !it.IsDone(); it.Next()) ++byType[it.CurrentItem()->type];
        std::cout << "RAW files found: " << store.GetCount() << "\n";
        for (const auto& [type, count] : byType)
            std::cout << "  " << RawFileType::Extension(type) << " (" << RawFileType::Description(type)
                      << "): " << count << "\n";
    }
    return cancelled ? kExitPartly : saveStatus;
}

}  // namespace

// Only readers that offer a scan analyser take part; list holds raw pointers to objects owned by
// owned, and moving the struct out keeps those pointers valid.
RegisteredAnalysers MakeRegisteredAnalysers() {
    RegisteredAnalysers analysers;
    for (const FileSystemReader* reader : RegisteredReaders()) {
        if (!reader->makeScanAnalyser) continue;
        analysers.owned.push_back(reader->makeScanAnalyser());
        analysers.list.push_back(analysers.owned.back().get());
    }
    return analysers;
}

ScanOutcome RunScanWithProgress(IStorageDevice* device, const AnalyserList& analysers, CandidateList& results,
                                const ResumableScan* how) {
    ScanProgress progress;
    switch (RunSectorScan(device, analysers, results, &progress, how ? *how : ResumableScan{})) {
        case SectorScanOutcome::kDone:
            break;
        case SectorScanOutcome::kResumeRefused:
            return ScanOutcome::kResumeRefused;
        case SectorScanOutcome::kNotStarted:
            std::cerr << "keldrin-cli: the scan could not start\n";
            return ScanOutcome::kNotStarted;
    }
    // A scan that returns kDone may still have been stopped by Ctrl+C, which the progress flag
    // tells.
    return progress.WasCancelled() ? ScanOutcome::kCancelled : ScanOutcome::kDone;
}

ScanProgress::ScanProgress()
    : terminal_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

ScanProgress::~ScanProgress() {
    if (terminal_ && drawn_) {
        // A last forced draw shows the final state before the line is closed.
        Draw(true);
        std::fputs("\n", stderr);
    }
}

void ScanProgress::SetRange(int64_t first, int64_t last) {
    first_ = first;
    last_ = last;
    // The clock restarts here, so the remaining-time estimate is based only on the scan itself.
    start_ = std::chrono::steady_clock::now();
    Draw(true);
}

void ScanProgress::SetPosition(int64_t blockIndex) {
    position_ = blockIndex;
    Draw(false);
}

int ScanProgress::IsCancelled() {
    return InterruptGuard::Interrupted() ? 1 : 0;
}

void ScanProgress::Draw(bool force) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(300)) return;
    lastDraw_ = now;
    drawn_ = true;
    const int64_t range = last_ - first_;
    // blockIndex is the block reached, so it counts itself; e.g. first 0, last 1000, block 499
    // gives 500 done and 50%.
    const int64_t done = std::max<int64_t>(position_ + 1 - first_, 0);
    // Capped at 100, since done can reach one past the range.
    const int percent = range > 0 ? static_cast<int>(std::min<int64_t>(done * 100 / range, 100)) : 100;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
    std::string text = "Scan " + Clock(elapsed);
    // Remaining time is the elapsed time scaled by what is left, e.g. 60 s for 250 of 1000 gives
    // 180 s, "00:03:00"; it is shown only once something is done and before the end.
    if (done > 0 && range > done) text += ", left " + Clock(elapsed * (range - done) / done);
    DrawProgressLine(text, percent);
}

Command AddScanCommand(CLI::App& app) {
    auto options = std::make_shared<ScanOptions>();
    CLI::App* sub =
        app.add_subcommand("scan", "Scan every sector of a source and rank the file systems found");
    CLI::Option* source =
        sub->add_option("SOURCE", options->source, "Disk image file or block device (opened read-only)");
    AddDiskSetArguments(sub, options->diskSet, source);
    sub->add_flag("--raw", options->raw, "Also look for files by their signatures and count them");
    sub->add_option("--format", options->format, "text (default) or json lines, one per candidate")
        ->check(CLI::IsMember({"text", "json"}));
    sub->add_option("--save", options->save,
                    "Write the scan's state to FILE (.rdf), for ls and recover --state FILE; while the scan "
                    "runs FILE keeps checkpoints, and a scan stopped before its end goes on from there when "
                    "run again with the same FILE");
    sub->add_option("--checkpoint-interval", options->checkpointSeconds,
                    "With --save: seconds between checkpoints (default 300)");
    sub->add_option("--checkpoint-size", options->checkpointBytes,
                    "With --save: bytes scanned between checkpoints, e.g. 512M or 8G (default 8G)")
        ->transform(CLI::AsSizeValue(false));
    // The lambda shares the options with CLI11, which fills them before the run.
    return {sub, [options] { return RunScan(*options); }};
}

}  // namespace keldrin::cli
