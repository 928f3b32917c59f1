#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/BuildProgress.h"
#include "cli/DiskSet.h"
#include "cli/RecoverChecked.h"
#include "cli/ScanCommands.h"
#include "cli/ScriptCheck.h"
#include "cli/Source.h"
#include "cli/TreeListing.h"
#include "engine/model/FileTree.h"
#include "engine/model/TreeWalk.h"
#include "engine/raw/RAWFileProperties.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawFileType.h"
#include "engine/raw/RawTreeBuilder.h"
#include "engine/raw/custom/CCustomHeaderManage.h"
#include "engine/raw/custom/CustomFileAnalyser.h"
#include "engine/search/SectorScan.h"
#include "shared/ScanSettings.h"

namespace keldrin::cli {
namespace {

struct CarveOptions {
    std::string source;
    DiskSetArguments diskSet;
    std::string out;
    std::string types;
    int64_t maxSize = 0;
    bool list = false;
    std::string format = "tsv";
    bool validOnly = false;
    bool force = false;
    bool noHashes = false;
    std::string report;
    bool checkScripts = false;
};

const char* CheckText(uint8_t check) {
    return check == kRawWhole ? "whole" : check == kRawTruncated ? "truncated" : "unchecked";
}

// Each carved file's line: check result, size, start sector and path, in tree order; as JSON lines
// with the same fields.
void PrintCarved(CFileSystemNode* root, bool json, std::ostream& out) {
    ForEachNode(root, [&](CFileNode* node) {
        const IFileProperties* p = node->GetProperties();
        if (!p || node == root || (p->GetAttributes() & kAttrFolder)) return;
        const std::unique_ptr<IDataRunList> runs = p->GetDataRunList();
        const char* check = CheckText(RawCheckOfState(p->GetState()));
        // A file joined from two pieces names the start of each.
        std::string starts;
        for (const Extent* e = runs ? runs->First() : nullptr; e; e = runs->Next())
            starts += (starts.empty() ? "" : ",") + std::to_string(e->start);
        if (json)
            out << "{\"check\": \"" << check << "\", \"size\": " << p->GetFileSize()
                << ", \"start_sectors\": [" << starts
                << "], \"path\": " << JsonString(ListingPath(node, root)) << "}\n";
        else
            out << check << '\t' << p->GetFileSize() << '\t' << (starts.empty() ? "-" : starts) << '\t'
                << ListingPath(node, root) << '\n';
    });
}

struct CheckCounts {
    uint64_t count[3] = {};
};

// The check results of the files that are checked for recovery; with validOnly, the files that
// are not whole are unchecked first.
CheckCounts CountChecked(CFileSystemNode* root, bool validOnly) {
    CheckCounts counts;
    ForEachNode(root, [&](CFileNode* node) {
        IFileProperties* p = node->GetProperties();
        if (!p || node == root || (p->GetAttributes() & kAttrFolder)) return;
        const uint8_t check = RawCheckOfState(p->GetState());
        if (validOnly && check != kRawWhole) p->SetCheckState(kUnchecked);
        if (p->GetCheckState() == kChecked) ++counts.count[check];
    });
    if (validOnly) root->RefreshChecks();
    return counts;
}

// "jpg,png" as type indices; false with the unknown extension in error.
bool ParseTypes(const std::string& text, std::vector<int>& types, std::string& error) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.empty()) continue;
        const int type = RawFileType::FindByExtension(item);
        if (type <= 0) {
            error = "unknown file type " + item;
            return false;
        }
        types.push_back(type);
    }
    if (types.empty()) error = "--types names no file type";
    return !types.empty();
}

int Recover(const CarveOptions& options, IStorageDevice* device, CFileSystemNode* root) {
    root->ToggleCheck(root, false);
    const CheckCounts counts = CountChecked(root, options.validOnly);
    Destination destination = MakeDestination(options.out, options.source, options.diskSet, options.force);
    destination.hashes = !options.noHashes;
    destination.report = options.report;
    const int status = RecoverCheckedFiles(device, root, destination);
    std::cout << "Chosen files: " << counts.count[kRawWhole] << " whole, " << counts.count[kRawTruncated]
              << " truncated, " << counts.count[kRawCheckNone] << " unchecked\n";
    return status;
}

int RunCarve(const CarveOptions& options) {
    if (options.checkScripts)
        return CheckScripts(CustomScriptFolders(), std::cout) == 0 ? kExitOk : kExitPartly;
    RawRecoverySettings& raw = GetScanSettings().raw;
    std::string error;
    // The user's types get their indices before --types is read, so that it can name them.
    RegisterCustomTypes();
    if (options.types.empty()) {
        // Every type by default: the user's own too.
        for (int type : RawFileType::CustomTypes()) raw.chosenTypes.push_back(type);
    } else {
        std::vector<int> types;
        if (!ParseTypes(options.types, types, error)) {
            std::cerr << "keldrin-cli: " << error << "\n";
            return kExitUsage;
        }
        raw.chosenTypes = types;
    }
    if (options.maxSize < 0) {
        std::cerr << "keldrin-cli: --max-size must be positive\n";
        return kExitUsage;
    }
    if (options.maxSize > 0) raw.maxFileSize = options.maxSize;
    if (options.format == "json" && !options.list) {
        std::cerr << "keldrin-cli: --format json lists the files found; give --list with it\n";
        return kExitUsage;
    }
    if (!options.list && options.out.empty()) {
        std::cerr << "keldrin-cli: --out is required unless --list is given\n";
        return kExitUsage;
    }
    if (!SourceGiven(options.source, options.diskSet)) return kExitUsage;
    // Before the scan, which reads the whole source.
    if (!options.list) {
        const int status = CheckDestinationPlace(
            MakeDestination(options.out, options.source, options.diskSet, options.force));
        if (status != kExitOk) return status;
    }
    raw.recoverRawFiles = true;
    raw.recoverRawFilesOnly = true;

    OpenedSource source = OpenSourceOrVolume(options.source, options.diskSet, error);
    if (!source.device) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUnreadable;
    }
    IStorageDevice* device = source.device.get();

    CRAWSearchController scanner;
    const AnalyserList analysers{&scanner};
    CRawFileStore store;
    ShareRawFileStore(analysers, &store);
    CandidateList results;
    switch (RunScanWithProgress(device, analysers, results)) {
        case ScanOutcome::kNotStarted:
        case ScanOutcome::kResumeRefused:  // no resume asked for
            return kExitUnreadable;
        case ScanOutcome::kCancelled:
            std::cerr << "keldrin-cli: cancelled\n";
            return kExitPartly;
        case ScanOutcome::kDone:
            break;
    }

    TreeOwner<CFileSystemNode> root;
    bool cancelled = false;
    {
        BuildProgress progress;
        ListIterator candidates = store.GetIterator();
        root = CRawTreeBuilder::BuildRawTree(device, candidates, nullptr, &progress, false);
        cancelled = progress.WasCancelled();
    }
    if (!root) {
        std::cerr << "keldrin-cli: out of memory while building the RAW file tree\n";
        return kExitUnreadable;
    }
    if (cancelled) {
        std::cerr << "keldrin-cli: cancelled\n";
        return kExitPartly;
    }
    if (options.list) {
        PrintCarved(root.get(), options.format == "json", std::cout);
        return kExitOk;
    }
    return Recover(options, device, root.get());
}

}  // namespace

Command AddCarveCommand(CLI::App& app) {
    auto options = std::make_shared<CarveOptions>();
    CLI::App* sub = app.add_subcommand("carve", "Find files by their signatures alone and copy them out");
    CLI::Option* source =
        sub->add_option("SOURCE", options->source, "Disk image file or block device (opened read-only)");
    AddDiskSetArguments(sub, options->diskSet, source);
    sub->add_option("--out", options->out, "Destination folder (a folder \"Raw Files\" is made in it)");
    sub->add_option("--types", options->types,
                    "File types to look for, by extension (jpg,png,...); all by default");
    sub->add_option("--max-size", options->maxSize,
                    "Largest size of a file whose end must be searched for, in bytes");
    sub->add_flag("--list", options->list,
                  "List the files found instead of copying them: check result (whole, truncated, "
                  "unchecked), size, start sector (of each piece, comma-separated), path");
    sub->add_option("--format", options->format, "With --list: tsv (default) or json lines, one per file")
        ->check(CLI::IsMember({"tsv", "json"}));
    sub->add_flag("--valid-only", options->validOnly, "Copy only the files whose check found them whole");
    sub->add_flag("--force", options->force, "Write even when the destination lies on the source");
    sub->add_flag("--check-scripts", options->checkScripts,
                  "Check the user's file-type scripts (*.fhs in the CustomFileScript folders) and say which "
                  "are accepted, or which line fails and why");
    sub->add_flag("--no-hashes", options->noHashes,
                  "Do not write SHA256SUMS (the checksums of the files written)");
    sub->add_option("--report", options->report,
                    "Write a DFXML report of the files written (paths, sizes, times, byte runs, SHA-256)");
    return {sub, [options] { return RunCarve(*options); }};
}

}  // namespace keldrin::cli
