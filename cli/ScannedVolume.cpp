/*
 * Builds the tree of a source from a sector scan. The scan results come either from a saved state
 * file through LoadScanState, or from a fresh scan run with every registered analyser plus the RAW
 * scanner. ChooseCandidates then picks which found file systems to build, and each built tree is
 * hung under one new root node. When no candidate is chosen, the files found by signature become
 * the root's only subtree. Every failure prints a message on stderr and returns an exit code; on
 * success out holds the root, typed kFsUnknown.
 */
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/BuildProgress.h"
#include "cli/Commands.h"
#include "cli/ScanCommands.h"
#include "cli/StateFile.h"
#include "cli/VolumeSelection.h"
#include "engine/devices/Volume.h"
#include "engine/identify/ReaderRegistry.h"
#include "engine/model/FileTree.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawTreeBuilder.h"
#include "engine/search/SectorScan.h"
#include "shared/ScanSettings.h"

namespace keldrin::cli {
namespace {

// number is the 1-based candidate number the user types, so messages name the candidate the same
// way --candidate does.
std::string Describe(int number, const CSearchedPartitionInfo& c) {
    return std::to_string(number) + " (" + FileSystemTypeText(c.fileSystemType) + " at sector " +
           std::to_string(c.partitionStartSector) + ")";
}

// The positions in results of the candidates to build; false (with the message printed) when a
// number names none.
bool ChooseCandidates(const VolumeArguments& arguments, const CandidateList& results,
                      std::vector<size_t>& out) {
    // With no --candidate given, every result whose selected flag is set is built, in result
    // order.
    if (arguments.candidates.empty()) {
        for (size_t i = 0; i < results.size(); ++i)
            if (results[i]->selected) out.push_back(i);
        return true;
    }
    for (const int number : arguments.candidates) {
        // Numbers are 1-based: with 3 results, 0 and 4 are refused and 3 maps to index 2. The
        // first bad number ends the choice and leaves out partly filled.
        if (number < 1 || static_cast<size_t>(number) > results.size()) {
            std::cerr << "keldrin-cli: --candidate " << number << ": the scan found " << results.size()
                      << " file system" << (results.size() == 1 ? "" : "s")
                      << " (keldrin-cli scan lists them)\n";
            return false;
        }
        const auto at = static_cast<size_t>(number - 1);
        // A repeated number is built once: "--candidate 2 --candidate 2" yields the single index
        // 1.
        if (std::find(out.begin(), out.end(), at) == out.end()) out.push_back(at);
    }
    return true;
}

}  // namespace

int BuildScannedVolume(const VolumeArguments& arguments, SelectedVolume& out) {
    if (!SourceGiven(arguments.source, arguments.diskSet)) return kExitUsage;
    std::string error;
    out.source = OpenSourceOrVolume(arguments.source, arguments.diskSet, error);
    if (!out.source.device) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUnreadable;
    }
    IStorageDevice* device = out.source.device.get();
    out.firstSector = 0;
    // The scan reads this shared setting, and false keeps it from limiting itself to RAW files
    // before either path below runs.
    GetScanSettings().raw.recoverRawFilesOnly = false;

    ScanResults scan;
    if (!arguments.state.empty()) {
        // LoadScanState prints its own message on failure, so its status is returned as it is.
        const int status = LoadScanState(arguments.state, *device, arguments.Name(), scan);
        if (status != kExitOk) return status;
    } else {
        // Every registered file system's analyser and the RAW scanner, whose files fill "Raw Files".
        RegisteredAnalysers registered = MakeRegisteredAnalysers();
        scan.owned = std::move(registered.owned);
        scan.analysers = std::move(registered.list);
        // Appended after the registered analysers, so the RAW scanner is the last one the scan
        // takes.
        scan.owned.push_back(std::make_unique<CRAWSearchController>());
        scan.analysers.push_back(scan.owned.back().get());
        // Hands scan.store to the analysers; store.GetCount() below reads the signature finds from
        // it.
        ShareRawFileStore(scan.analysers, scan.store.get());
        // A cancelled fresh scan ends the command instead of building from what it found so far.
        switch (RunScanWithProgress(device, scan.analysers, scan.candidates)) {
            case ScanOutcome::kNotStarted:
            case ScanOutcome::kResumeRefused:  // no resume asked for
                return kExitUnreadable;
            case ScanOutcome::kCancelled:
                std::cerr << "keldrin-cli: cancelled\n";
                return kExitUnreadable;
            case ScanOutcome::kDone:
                break;
        }
    }
    const AnalyserList& analysers = scan.analysers;
    CRawFileStore& store = *scan.store;
    const CandidateList& results = scan.candidates;
    std::vector<size_t> chosen;
    if (!ChooseCandidates(arguments, results, chosen)) return kExitUsage;

    TreeOwner<CFileSystemNode> root(CreateRootNode());
    if (!root) {
        std::cerr << "keldrin-cli: out of memory\n";
        return kExitUnreadable;
    }
    root->SetVolumeLocation(0, 1);
    std::cerr << "keldrin-cli: the scan found " << results.size() << " file system"
              << (results.size() == 1 ? "" : "s") << " and " << store.GetCount() << " files by signature\n";
    for (const size_t at : chosen) {
        const int number = static_cast<int>(at) + 1;
        BuildProgress progress;
        TreeOwner<CFileSystemNode> tree(
            BuildTreeForCandidate(analysers, results[at].get(), device, number - 1, &progress));
        // A cancel during any build stops the whole command, and the trees already built are not
        // returned.
        if (progress.WasCancelled()) {
            std::cerr << "keldrin-cli: cancelled\n";
            return kExitUnreadable;
        }
        // A candidate that yields no tree is reported and skipped; the other chosen candidates
        // still build.
        if (!tree) {
            std::cerr << "keldrin-cli: file system " << Describe(number, *results[at]) << " yields no tree\n";
            continue;
        }
        std::cerr << "keldrin-cli: built file system " << Describe(number, *results[at]) << "\n";
        root->AddChild(tree.release());
    }
    // Nothing to hang them in: the files found by their signatures stand alone.
    if (chosen.empty() && store.GetCount() > 0) {
        BuildProgress progress;
        ListIterator candidates = store.GetIterator();
        TreeOwner<CFileSystemNode> files =
            CRawTreeBuilder::BuildRawTree(device, candidates, nullptr, &progress, false);
        if (progress.WasCancelled()) {
            std::cerr << "keldrin-cli: cancelled\n";
            return kExitUnreadable;
        }
        // A RAW tree without children is not added, so it cannot count as something built.
        if (files && files->GetFirstChild()) root->AddChild(files.release());
    }
    // Also reached when candidates were chosen but none built: the signature finds are used only
    // when nothing was chosen.
    if (!root->GetFirstChild()) {
        std::cerr << "keldrin-cli: " << arguments.Name() << ": the scan found nothing to build\n";
        return kExitUnreadable;
    }
    out.tree.root = std::move(root);
    // kFsUnknown because the root can hold several file systems of different types.
    out.tree.fileSystemType = kFsUnknown;
    return kExitOk;
}

}  // namespace keldrin::cli
