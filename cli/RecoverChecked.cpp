#include "cli/RecoverChecked.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/DestinationCheck.h"
#include "cli/DfxmlReport.h"
#include "cli/Format.h"
#include "cli/RecoverProgress.h"
#include "cli/TreeListing.h"
#include "engine/model/TreeWalk.h"
#include "engine/output/ChecksumList.h"
#include "engine/output/RecoverFailure.h"
#include "engine/output/RecoverJobs.h"
#include "engine/output/SpaceCheck.h"

namespace keldrin::cli {
namespace {

// The checks ask the nearest folder that exists, which a relative path that is not there yet
// would not name.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.string();
}

// ", 3 not recovered: 2 no space left, 1 name too long", reasons in the order first met; empty
// without failures.
std::string FailureCounts(const std::vector<output::FileFailure>& failures) {
    if (failures.empty()) return {};
    std::map<std::string, size_t> byText;
    std::vector<std::string> order;
    for (const output::FileFailure& failure : failures) {
        const std::string text = output::FailureText(failure);
        if (byText[text]++ == 0) order.push_back(text);
    }
    std::string line = ", " + std::to_string(failures.size()) + " not recovered: ";
    for (size_t i = 0; i < order.size(); ++i)
        line += (i ? ", " : "") + std::to_string(byText[order[i]]) + " " + order[i];
    return line;
}

}  // namespace

int CheckDestinationPlace(const Destination& destination) {
    const std::string folder = AbsoluteFolder(destination.folder);
    std::vector<std::string> sources{destination.sourcePath};
    sources.insert(sources.end(), destination.moreSources.begin(), destination.moreSources.end());
    for (const std::string& source : sources) {
        if (destination.force) break;
        if (DestinationOnSource(source, folder)) {
            std::cerr
                << "keldrin-cli: " << destination.folder << " lies on the source " << source
                << ": writing there could overwrite the files being recovered (--force writes anyway)\n";
            return kExitUnreadable;
        }
        if (!destination.report.empty() &&
            DestinationOnSource(
                source, AbsoluteFolder(std::filesystem::path(destination.report).parent_path().string()))) {
            std::cerr
                << "keldrin-cli: the report " << destination.report << " lies on the source " << source
                << ": writing there could overwrite the files being recovered (--force writes anyway)\n";
            return kExitUnreadable;
        }
    }
    if (!CanMakeFolder(folder)) {
        std::cerr << "keldrin-cli: cannot make the destination folder " << destination.folder
                  << ": a part of it is not a folder\n";
        return kExitUnreadable;
    }
    return kExitOk;
}

int RecoverCheckedFiles(IStorageDevice* device, CFileSystemNode* root, const Destination& destination) {
    root->RecomputeStatistics();
    SelectionStatistics selected = root->GetStatistics();
    const uint32_t chosenFiles = selected.checkedFiles;

    // Every check before anything is made: a refused run leaves no trace, least of all on the
    // source.
    if (const int status = CheckDestinationPlace(destination); status != kExitOk) return status;
    const int64_t free = FreeBytes(AbsoluteFolder(destination.folder));
    std::vector<output::FileFailure> skipped;
    if (free >= 0 && static_cast<uint64_t>(free) < selected.checkedSize) {
        // A file larger than all the free space is left out and named rather than refusing the
        // others for it; what is left must still fit.
        skipped = output::UncheckFilesLargerThan(root, static_cast<uint64_t>(free));
        selected = root->GetStatistics();
    }
    if (free >= 0 && static_cast<uint64_t>(free) < selected.checkedSize) {
        std::cerr << "keldrin-cli: the free space is not enough: " << FormatSize(selected.checkedSize)
                  << " to recover, " << FormatSize(static_cast<uint64_t>(free)) << " free in "
                  << destination.folder << "\n";
        return kExitUnreadable;
    }
    // Files whose stored size was more than their extents or volume hold are written as far as
    // those go; the user learns which.
    std::vector<const CFileNode*> capped;
    ForEachNode(root, [&](CFileNode* node) {
        const IFileProperties* p = node->GetProperties();
        if (node != root && p && !IsFolder(p) && p->GetCheckState() == kChecked &&
            (p->GetState() & kStateSizeCapped))
            capped.push_back(node);
    });
    const auto nameFailures = [&](const std::vector<output::FileFailure>& failures) {
        // Every file not written, by its path in the listing, so that it can be found and tried again.
        for (const output::FileFailure& failure : failures)
            std::cerr << "keldrin-cli: not recovered: " << ListingPath(failure.node, root) << ": "
                      << output::FailureText(failure) << "\n";
    };
    if (selected.checkedFiles == 0) {
        nameFailures(skipped);
        std::cout << "Recovered 0 of " << chosenFiles << " files (0 bytes" << FailureCounts(skipped)
                  << ") to " << destination.folder << "\n";
        return skipped.empty() ? kExitOk : kExitPartly;
    }
    std::error_code fsError;
    std::filesystem::create_directories(destination.folder, fsError);
    if (!std::filesystem::is_directory(destination.folder, fsError)) {
        std::cerr << "keldrin-cli: cannot make the destination folder " << destination.folder;
        if (fsError) std::cerr << ": " << fsError.message();
        std::cerr << "\n";
        return kExitUnreadable;
    }

    RecoverProgress progress;
    progress.Begin(selected.checkedFiles, selected.checkedSize);
    output::RecoverTreeResult result;
    output::CChecksumList checksums(destination.folder);
    std::unique_ptr<DfxmlReport> report;
    output::IWrittenFileObserver* observer = destination.hashes ? &checksums : nullptr;
    if (!destination.report.empty()) {
        report = std::make_unique<DfxmlReport>(destination.report, destination.sourcePath, root,
                                               destination.hashes ? &checksums : nullptr);
        if (!report->Begin()) {
            std::cerr << "keldrin-cli: cannot write the report " << destination.report << ": "
                      << std::strerror(report->Error()) << "\n";
            return kExitUnreadable;
        }
        observer = report.get();
    }
    if (!output::RecoverTree(&progress, device, root, destination.folder, &result, observer)) {
        std::cerr << "keldrin-cli: the recovery could not start\n";
        return kExitUnreadable;
    }
    if (report && !report->Finish()) {
        std::cerr << "keldrin-cli: the report " << destination.report
                  << " could not be written: " << std::strerror(report->Error()) << "\n";
        report.reset();
    }
    // A list asked for and not written is a failure of the run, though every file may be whole.
    bool checksumsKept = true;
    if (destination.hashes) {
        int error = 0;
        const std::string list = checksums.Finish(result.folder, error);
        if (error != 0) {
            std::cerr << "keldrin-cli: the checksum list could not be written: " << std::strerror(error)
                      << "\n";
            checksumsKept = false;
        } else if (checksums.Unhashed() > 0) {
            std::cerr << "keldrin-cli: " << checksums.Unhashed()
                      << " file(s) written could not be read back for their checksum\n";
            checksumsKept = false;
        }
        if (!list.empty())
            std::cerr << "keldrin-cli: SHA-256 of the " << checksums.Listed() << " file(s) written: " << list
                      << "\n";
    }
    if (!result.outOfSpaceFile.empty())
        std::cerr << "keldrin-cli: the destination is full: stopped while writing " << result.outOfSpaceFile
                  << "\n";
    if (result.unreadableFiles > 0)
        std::cerr << "keldrin-cli: " << result.unreadableFiles
                  << " file(s) hold zeros where the source could not be read, the first: "
                  << result.firstUnreadableFile << "\n";
    for (const CFileNode* node : capped)
        std::cerr << "keldrin-cli: damaged size: " << ListingPath(node, root)
                  << ": its stored size is more than "
                  << "its extents or the volume hold; written up to " << node->GetProperties()->GetFileSize()
                  << " bytes\n";
    result.failures.insert(result.failures.begin(), skipped.begin(), skipped.end());
    nameFailures(result.failures);
    if (progress.WasCancelled()) {
        std::cerr << "keldrin-cli: cancelled\n";
        if (!result.cancelledFile.empty())
            std::cerr << "keldrin-cli: incomplete file kept: " << result.cancelledFile << "\n";
    }
    // The folder stays last on the line, where scripts look for it.
    std::cout << "Recovered " << progress.FilesDone() << " of " << chosenFiles << " files ("
              << progress.BytesDone() << " bytes" << FailureCounts(result.failures) << ") to "
              << result.folder << "\n";
    // A file with holes of zeros, or cut to what its extents hold, is not whole: scripts learn it from
    // the status.
    const bool whole = progress.FilesDone() == chosenFiles && result.unreadableFiles == 0 &&
                       result.failures.empty() && capped.empty() && checksumsKept &&
                       (destination.report.empty() || report);
    return whole ? kExitOk : kExitPartly;
}

}  // namespace keldrin::cli
