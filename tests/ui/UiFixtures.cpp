/*
 * Implements the recording wizard host and the helpers the wizard tests build their inputs with.
 * Each Run method of the host does its work at once on the calling thread, counts the call, and
 * hands the work a callback that writes what it sees into the host's public fields, so a test sets
 * those fields first and reads them afterwards. ScriptedPrompts swaps the global prompt functions
 * for lambdas that record and answer from its own fields, and puts the saved ones back when
 * destroyed. The rest build a two-partition MBR image, a one-file live tree, a made-up FAT32 scan,
 * and a flat list of names below a node.
 */
#include "tests/ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/model/FileTree.h"
#include "engine/model/MyFileProperties.h"
#include "engine/model/ProgressCallbacks.h"
#include "engine/output/RecoverJobs.h"
#include "ui/app/Tips.h"

namespace keldrin::ui::testing {

// The work has finished before this returns, and the answer is always true, so a build here can
// never look cancelled.
bool RecordingHost::RunBuild(const std::function<void(IDIRBuildCallback&)>& work) {
    ++builds;
    CNullDIRBuildCallback callback;
    work(callback);
    return true;
}

void RecordingHost::RunStateSave(const std::function<void(IDIRBuildCallback&)>& work) {
    ++stateSaves;
    CNullDIRBuildCallback callback;
    work(callback);
}

void RecordingHost::RunStateRestore(const std::function<void(IDIRBuildCallback&)>& work) {
    ++stateRestores;
    CNullDIRBuildCallback callback;
    work(callback);
}

namespace {

class ScriptedScanCallback final : public IIntelligentSearchCallback {
  public:
    explicit ScriptedScanCallback(RecordingHost& host) : host_(host) {}
    // Each call counts as one block whatever position is passed, so scanBlocks is the number of
    // SetPosition calls in the last run.
    void SetPosition(int64_t) override { ++host_.scanBlocks; }
    void SetRange(int64_t, int64_t) override {}
    int IsCancelled() override {
        ++host_.scanQuestions;
        // Every query is counted, so the answer depends on how often it was asked: with
        // scanCancelAfter 2, queries one and two answer 0 and the third answers 1; a negative
        // value never cancels.
        return host_.scanCancelAfter >= 0 && host_.scanQuestions > host_.scanCancelAfter ? 1 : 0;
    }
    void BlockDone() override {}
    // The counters live only in this callback: GetCounters returns what SetCounters last stored,
    // or a default SearchCounters before that.
    void GetCounters(SearchCounters& out) override { out = counters_; }
    void SetCounters(const SearchCounters& counters) override { counters_ = counters; }

  private:
    RecordingHost& host_;
    SearchCounters counters_;
};

}  // namespace

bool RecordingHost::RunScan(const std::function<void(IIntelligentSearchCallback&)>& work) {
    ++scans;
    // Both are reset here, so they describe only the latest scan while scans keeps counting across
    // runs.
    scanQuestions = 0;
    scanBlocks = 0;
    ScriptedScanCallback callback(*this);
    work(callback);
    // The hook runs before the final query, so it can change scanCancelAfter and with it the value
    // returned.
    if (afterScan) afterScan();
    // This final query is counted as well: with scanCancelAfter 0 and work that never asks, this
    // call is the first query, 1 > 0, and the scan reports false.
    return callback.IsCancelled() == 0;
}

namespace {

class ScriptedSearchCallback final : public IPartitionSearchCallback {
  public:
    explicit ScriptedSearchCallback(RecordingHost& host) : host_(host) {}
    void Yield() override {}
    void Step() override {}
    // Reads the host at each call, so the search counts as stopped as soon as one partition has
    // been added while searchStopAtFirstFind is set.
    int IsCancelled() override { return host_.searchStopAtFirstFind && !host_.searchFound.empty() ? 1 : 0; }
    void SetStep(int64_t) override {}
    void StepOnce() override {}
    void SetRange(int64_t, int64_t) override {}
    void SetPosition(int64_t) override {}
    void AddFoundPartition(const FoundPartition& partition) override {
        host_.searchFound.push_back(partition);
    }

  private:
    RecordingHost& host_;
};

}  // namespace

bool RecordingHost::RunPartitionSearch(const std::function<void(IPartitionSearchCallback&)>& work) {
    ++searches;
    // Cleared first so the stop rule and searchFound see only this run's finds.
    searchFound.clear();
    ScriptedSearchCallback callback(*this);
    work(callback);
    // False only when searchStopAtFirstFind is set and this run found at least one partition.
    return callback.IsCancelled() == 0;
}

// Only the direct children of root are copied, each as its own tree; children with no properties
// or unchecked are skipped, and a child whose copy fails adds no name or counts. recoverCallback
// is never reset here, so recovered and cancelled carry over from earlier runs on the same host.
RecoveryRun RecordingHost::RunRecovery(CFileSystemNode* root, IStorageDevice* device,
                                       const std::string& destination) {
    RecoveryRun run;
    run.selected = root ? root->GetStatistics().checkedFiles : 0;
    for (CFileNode* child = root ? root->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        if (!child->GetProperties() || child->GetProperties()->GetCheckState() == kUnchecked) continue;
        output::RecoverTreeResult result;
        if (!output::RecoverTree(&recoverCallback, device, child, destination, &result)) continue;
        run.names.push_back(result.folder);
        // Keeps the file of the first child that had any: children A with 2 unreadable then B with
        // 1 give A's file and unreadable 3.
        if (result.unreadableFiles > 0 && run.unreadable == 0)
            run.firstUnreadable = result.firstUnreadableFile;
        run.unreadable += static_cast<uint32_t>(result.unreadableFiles);
        // A later child's non-empty name replaces an earlier one, so the last cancelled file wins.
        if (!result.cancelledFile.empty()) run.cancelledFile = result.cancelledFile;
        for (const output::FileFailure& failure : result.failures)
            run.failures.push_back(output::PathBelow(failure.node, root) + ": " +
                                   output::FailureText(failure));
    }
    run.recovered = recoverCallback.files;
    run.cancelled = recoverCallback.cancelled;
    return run;
}

// saved_ copies the current prompts before they are replaced, and the destructor assigns them
// back.
ScriptedPrompts::ScriptedPrompts() : saved_(GetPrompts()) {
    Prompts& p = GetPrompts();
    p.ask = [this](QWidget*, const QString& text) {
        asked << text;
        return onAsk(text);
    };
    p.inform = [this](QWidget*, const QString& text) { informed << text; };
    p.warn = [this](QWidget*, const QString& text) { warned << text; };
    // Reads savePath when the dialog is asked for, so a test may set it after construction.
    p.savePath = [this](QWidget*, const QString&, const QString&) { return savePath; };
    p.tip = [this](QWidget*, const QString& text) {
        // Tips are recorded in informed alongside plain messages.
        informed << text;
        return onTip(text);
    };
    // Tips ticked away by an earlier case of the same run are shown again.
    ForgetHiddenTips();
}

ScriptedPrompts::~ScriptedPrompts() {
    GetPrompts() = saved_;
}

std::filesystem::path SampleVolume(const std::filesystem::path& dir) {
    std::filesystem::path path = keldrin::testing::UnpackSample(dir);
    // A non-fatal expectation: the caller still gets the empty path and carries on.
    EXPECT_FALSE(path.empty()) << "the sample volume cannot be unpacked";
    return path;
}

std::filesystem::path TwoPartitionDisk(const std::filesystem::path& dir) {
    const std::filesystem::path volume = SampleVolume(dir);
    const uint64_t bytes = std::filesystem::file_size(volume);
    // Whole sectors only, rounded down. With a 10 MiB volume this is 20480, so the partitions
    // start at 2048 and 22528.
    const uint32_t sectors = static_cast<uint32_t>(bytes / 512);
    const std::filesystem::path disk = dir / "two-partitions.img";
    std::ifstream in(volume, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 2048 zeroed sectors ahead of the first partition; sector 0 gets the partition table at byte
    // 446 and the 0x55 0xAA signature at 510.
    std::string image(2048 * 512, '\0');
    const uint32_t starts[2] = {2048, 2048 + sectors};
    for (int i = 0; i < 2; ++i) {
        unsigned char* e = reinterpret_cast<unsigned char*>(&image[446 + 16 * i]);
        e[4] = 0x07;  // NTFS
        // Each 16-byte entry takes the start sector at offset 8 and the length at offset 12,
        // copied as four bytes in host byte order.
        std::memcpy(e + 8, &starts[i], 4);
        std::memcpy(e + 12, &sectors, 4);
    }
    image[510] = static_cast<char>(0x55);
    image[511] = static_cast<char>(0xAA);
    image += body;
    image += body;
    std::ofstream(disk, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    return disk;
}

TreeOwner<CFileSystemNode> LiveOnlyTree() {
    TreeOwner<CFileSystemNode> root(CreateFileSystemNode());
    CFileNode* file = CreateFileNode();
    MyFileRecord record;
    record.SetName("live.txt");
    // The record has only its name set.
    file->SetProperties(new CMyFileProperties(record));
    root->AddChild(file);
    return root;
}

namespace {

// Every search step succeeds and reports no results; only BuildTree does anything, which lets
// tests drive tree building for the candidates of MadeUpScan.
class TreeMakingAnalyser final : public IFileSystemSearchController {
  public:
    explicit TreeMakingAnalyser(std::vector<int64_t>* built) : built_(built) {}
    void SetDevice(IStorageDevice*) override {}
    void SetBlockSize(int64_t) override {}
    bool BeginSearch() override { return true; }
    bool EndSearch() override { return true; }
    bool AnalyzeSectors(int64_t, int64_t, SearchCounters&) override { return true; }
    void GetResults(CandidateList&) override {}
    void SetRawFileStore(CRawFileStore*) override {}
    int GetAnalyserKind() const override { return kAnalyserFat; }
    bool HandlesType(int type) const override { return type == kFsFat32; }
    CFileSystemNode* BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice*, int,
                               IDIRBuildCallback*) override {
        // The start is noted before the tree is built, in the order the builds are asked for.
        if (built_) built_->push_back(candidate->partitionStartSector);
        TreeOwner<CFileSystemNode> root(CreateFileSystemNode());
        CFileNode* file = CreateFileNode();
        MyFileRecord record;
        record.SetName(("file" + std::to_string(candidate->partitionStartSector)).c_str());
        file->SetProperties(new CMyFileProperties(record));
        root->AddChild(file);
        // Ownership passes to the caller.
        return root.release();
    }

  private:
    std::vector<int64_t>* built_;
};

}  // namespace

std::unique_ptr<ScanResults> MadeUpScan(const std::vector<double>& ranks, std::vector<int64_t>* built) {
    auto scan = std::make_unique<ScanResults>();
    scan->store = std::make_unique<CRawFileStore>();
    scan->Add(std::make_unique<TreeMakingAnalyser>(built));
    int64_t start = 0;
    for (const double rank : ranks) {
        auto candidate = std::make_unique<fat::CFATSearchedPartitionInfo>();
        candidate->fileSystemType = kFsFat32;
        candidate->partitionStartSector = start;
        candidate->partitionSectorsCount = 1000;
        candidate->rank = rank;
        candidate->selected = 1;
        candidate->flags = fat::kFoundFAT1 | fat::kUseFAT1 | fat::kFoundFAT2;
        scan->candidates.push_back(std::move(candidate));
        // Candidates follow one another: ranks {0.9, 0.5} give starts 0 and 1000, and totalSectors
        // 2000; no ranks give no candidates and 0.
        start += 1000;
    }
    scan->totalSectors = start;
    return scan;
}

std::vector<std::string> NamesBelow(const CFileNode* root) {
    std::vector<std::string> names;
    std::vector<const CFileNode*> todo{root};
    // Depth-first with an explicit stack. Siblings are pushed in order and popped last first, so a
    // later sibling's subtree is listed before an earlier sibling's children.
    while (!todo.empty()) {
        const CFileNode* node = todo.back();
        todo.pop_back();
        for (const CFileNode* child = node ? node->GetFirstChild() : nullptr; child;
             child = child->GetNextSibling()) {
            // Root's own name is never listed, and a node without properties adds no name though
            // its children are still visited; a null root gives an empty list.
            if (const IFileProperties* p = child->GetProperties()) names.emplace_back(p->GetName());
            todo.push_back(child);
        }
    }
    return names;
}

}  // namespace keldrin::ui::testing
