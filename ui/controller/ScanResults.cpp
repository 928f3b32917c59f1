/*
 * Creates the analysers that a sector scan runs, runs the scan over a device, and builds the tree
 * of RAW files found by signature. MakeScanAnalysers comes first, because it fills the analyser
 * list and the shared store that the other functions read. RunScan records the device and its
 * size, which the later builds read from.
 */
#include "ui/controller/ScanResults.h"

#include "engine/identify/ReaderRegistry.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/raw/RawTreeBuilder.h"

namespace keldrin::ui {

void ScanResults::Add(std::unique_ptr<IFileSystemSearchController> analyser) {
    if (!analyser) return;
    // The raw pointer is taken before the move. owned keeps the analyser alive, while analysers
    // only points at it.
    analysers.push_back(analyser.get());
    owned.push_back(std::move(analyser));
}

std::unique_ptr<ScanResults> MakeScanAnalysers(const RawRecoverySettings& raw) {
    auto results = std::make_unique<ScanResults>();
    results->store = std::make_unique<CRawFileStore>();
    // The registry names the file systems, so a new reader's analyser joins without a change here.
    if (!raw.recoverRawFilesOnly)
        for (const FileSystemReader* reader : RegisteredReaders())
            if (reader->makeScanAnalyser) results->Add(reader->makeScanAnalyser());
    if (raw.recoverRawFiles) results->Add(std::make_unique<CRAWSearchController>());
    // The store is shared after every analyser is added, so the RAW scanner, added last, gets it
    // too. With RAW-only on and RAW recovery off, the list stays empty.
    ShareRawFileStore(results->analysers, results->store.get());
    return results;
}

bool RunScan(ScanResults& results, IStorageDevice* device, IIntelligentSearchCallback& callback) {
    // Only kDone counts as success; any other outcome gives false.
    return RunScan(results, device, callback, ResumableScan{}) == SectorScanOutcome::kDone;
}

SectorScanOutcome RunScan(ScanResults& results, IStorageDevice* device, IIntelligentSearchCallback& callback,
                          const ResumableScan& how) {
    results.device = device;
    // A null device gives 0 sectors.
    results.totalSectors = device ? device->GetTotalSectors() : 0;
    return RunSectorScan(device, results.analysers, results.candidates, &callback, how);
}

std::unique_ptr<RecoveredTree> BuildRawFilesTree(IWizardHost& host, ScanResults& results, bool& aborted) {
    aborted = false;
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    // When the root or the store is missing, this returns null with aborted still false.
    if (!root || !results.store) return nullptr;
    root->SetVolumeLocation(0, 1);
    CFileSystemNode* top = root.get();
    aborted = !host.RunBuild([&](IDIRBuildCallback& callback) {
        ListIterator candidates = results.store->GetIterator();
        TreeOwner<CFileSystemNode> files =
            CRawTreeBuilder::BuildRawTree(results.device, candidates, nullptr, &callback, false);
        // An empty RAW tree is not attached. MakeScanned then finds no child and returns null with
        // aborted false.
        if (files && files->GetFirstChild() && top->AddChild(files.get())) files.release();
    });
    if (aborted) return nullptr;
    return RecoveredTree::MakeScanned(std::move(root));
}

}  // namespace keldrin::ui
